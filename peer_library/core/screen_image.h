#pragma once
// A screen as the library sees it: the display's 24 rows of 132 stored
// cells, how many columns are visible, and where the cursor is to be
// parked. Rows and columns count from 1, as in the public header.
#include <cstdint>

#include "korvane_peer.h"

namespace peer_library {

constexpr int32_t kRows = KORVANE_ROWS;
constexpr int32_t kNarrowColumns = KORVANE_NARROW_COLUMNS;
constexpr int32_t kWideColumns = KORVANE_WIDE_COLUMNS;
constexpr int32_t kStride = kWideColumns;  // stored cells per row, whatever the visible width
constexpr int32_t kCells = kRows * kStride;
constexpr uint8_t kBlank = ' ';

struct ScreenImage {
  uint8_t cells[kCells];
  int32_t columns;  // kNarrowColumns or kWideColumns
  int32_t parkRow;
  int32_t parkColumn;

  uint8_t At(int32_t row, int32_t column) const { return cells[(row - 1) * kStride + column - 1]; }
};

}  // namespace peer_library
