#pragma once
// The least bytes that carry a change from what a display holds to a
// target, worked out on their own terms, without the frame encoder: the
// yardstick that the encoder's tests and the benchmark hold it to.
//
// The bytes are cursor moves, ESC [ row ; column H (four bytes and the
// digits), and cells, each stored at the cursor, which then moves one
// column right. A cell is written only in a visible column, and one that
// is not to change is written with what it holds. The cursor ends on the
// target's park. A display that is not known, or shows the other width,
// first takes its width and a clear (9 bytes), and the rest is counted from
// the blank screen the clear leaves, the cursor where it stood.
//
// Plain C++, no test framework: the benchmark links it too.
#include <cstdint>

#include "frame_encoder.h"  // DisplayModel, of which only the fields are read
#include "screen_image.h"

namespace peer_test {

// Room for the bytes of any change.
constexpr int32_t kLeastBytesRoom = 4096;

// The least number of bytes. When bytes is not null, one string of bytes
// of that length that makes the change is written there (room for
// kLeastBytesRoom). -1 for a target that no shadow screen would hold (a
// width other than 80 or 132, the park off the screen), and -1 when the
// string does not come to the count worked out, which would be a fault
// here.
int32_t LeastBytes(const peer_library::DisplayModel& display,
                   const peer_library::ScreenImage& target, uint8_t* bytes);

// The length of ESC [ row ; column H, counted here on its own.
int32_t MoveLength(int32_t row, int32_t column);

}  // namespace peer_test
