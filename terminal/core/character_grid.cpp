#include "terminal/core/character_grid.h"

#include <cstring>

void CharacterGrid::Reset() {
  columns = kWideColumns;
  rows = kGridRows;
  cursorColumn = 0;
  cursorRow = 0;
  sequenceLength = 0;
  std::memset(sequence, 0, sizeof sequence);
  std::memset(dirtyRows, 0, sizeof dirtyRows);
  Clear();
}

void CharacterGrid::Clear() {
  std::memset(cells, ' ', sizeof cells);
  MarkAllRows();
}

static int32_t MinusOne(int32_t value) {
  return value == INT32_MIN ? INT32_MIN : value - 1;
}

void CharacterGrid::SetCursor(int32_t column, int32_t row) {
  cursorColumn = MinusOne(column);
  cursorRow = MinusOne(row);
}

void CharacterGrid::SetSize(int32_t newColumns, int32_t newRows) {
  columns = newColumns;
  rows = newRows;
  MarkAllRows();
}

void CharacterGrid::MarkAllRows() {
  for (int32_t r = 0; r < rows && r < kGridRows; ++r) dirtyRows[r] = 1;
}

bool CharacterGrid::Put(const char* text, int32_t length) {
  // 64 bits: no cursor value can overflow the flat index.
  const int64_t index = int64_t{cursorRow} * kGridStride + cursorColumn;
  if (cursorRow < 0 || cursorRow >= rows || cursorRow >= kGridRows || index < 0 || length < 0 ||
      index + length > kGridCells) {
    return false;
  }
  std::memcpy(cells + index, text, static_cast<size_t>(length));
  cursorColumn += length;  // cannot overflow: the index was inside the grid
  dirtyRows[cursorRow] = 1;
  // The rows lie end to end, so a run may land in, or reach into, other
  // rows than the cursor's; each of them must be rendered again.
  if (length > 0) {
    const int64_t last = (index + length - 1) / kGridStride;
    for (int64_t r = index / kGridStride; r <= last; ++r) dirtyRows[r] = 1;
  }
  return true;
}
