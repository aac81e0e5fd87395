#pragma once
// The least bytes between two of the benchmark's frames, from the
// independent count in peer_library/tests/support/least_bytes.h.
#include "frame_loads.h"

namespace frames_bench {

// The fewest bytes that take the display from showing `from` whole, its
// cursor parked at (parkRow, parkColumn), 1-based, to showing `to` with the
// cursor parked there again.
double LeastBytesBetween(const Frame& from, const Frame& to, int parkRow, int parkColumn);

}  // namespace frames_bench
