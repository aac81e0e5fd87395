/*
 * Holds the screen in memory: drawing calls change image_, and callers read it back through
 * image() or Cell(). Calls that take a position check it against the current width before changing
 * anything, and drawing is then cut at the visible edges. SetColumns and SetCursor share
 * askedParkColumn_, so narrowing does not lose the cursor's column.
 */
#include "shadow_screen.h"

#include <cstring>

namespace peer_library {

uint8_t StoredByte(uint8_t byte) {
  return byte == 0x00 || byte == 0x1B ? '?' : byte;
}

void ShadowScreen::Reset() {
  std::memset(image_.cells, kBlank, sizeof image_.cells);
  image_.columns = kNarrowColumns;
  image_.parkRow = 1;
  image_.parkColumn = 1;
  askedParkColumn_ = 1;
}

// Cells are left alone. A park set at column 100 becomes 80 at width 80, and 100 again at width
// 132.
int32_t ShadowScreen::SetColumns(int32_t columns) {
  if (columns != kNarrowColumns && columns != kWideColumns) return KORVANE_ERROR_ARGUMENT;
  image_.columns = columns;
  // A parked cursor must stay on a visible cell; the column asked for
  // comes back once it is visible again.
  image_.parkColumn = askedParkColumn_ < columns ? askedParkColumn_ : columns;
  return KORVANE_OK;
}

void ShadowScreen::Clear() {
  std::memset(image_.cells, kBlank, sizeof image_.cells);
}

bool ShadowScreen::Visible(int32_t row, int32_t column) const {
  return row >= 1 && row <= kRows && column >= 1 && column <= image_.columns;
}

int32_t ShadowScreen::PutText(int32_t row, int32_t column, const uint8_t* text, int32_t length) {
  if (!Visible(row, column)) return KORVANE_ERROR_RANGE;
  if (text == nullptr || length < 0) return KORVANE_ERROR_ARGUMENT;
  // At column 78 of 80 the room is 3, so a text of 5 bytes stores 3 and returns 3.
  const int32_t room = image_.columns - column + 1;
  const int32_t count = length < room ? length : room;
  uint8_t* cell = &image_.cells[(row - 1) * kStride + column - 1];
  for (int32_t i = 0; i < count; ++i) cell[i] = StoredByte(text[i]);
  return count;
}

int32_t ShadowScreen::Fill(int32_t row, int32_t column, int32_t rows, int32_t columns,
                           int32_t character) {
  if (!Visible(row, column)) return KORVANE_ERROR_RANGE;
  if (rows < 0 || columns < 0 || character < 0 || character > 255) return KORVANE_ERROR_ARGUMENT;
  // Both sizes are cut before they are multiplied, so huge requests cannot overflow: the result is
  // at most 24 * 132 = 3168.
  const int32_t width =
      columns < image_.columns - column + 1 ? columns : image_.columns - column + 1;
  const int32_t height = rows < kRows - row + 1 ? rows : kRows - row + 1;
  const uint8_t byte = StoredByte(static_cast<uint8_t>(character));
  for (int32_t r = 0; r < height; ++r) {
    // Rows lie kStride cells apart even at 80 columns, so each needs its own memset.
    std::memset(&image_.cells[(row - 1 + r) * kStride + column - 1], byte,
                static_cast<size_t>(width));
  }
  return width * height;
}

int32_t ShadowScreen::SetCursor(int32_t row, int32_t column) {
  if (!Visible(row, column)) return KORVANE_ERROR_RANGE;
  image_.parkRow = row;
  image_.parkColumn = column;
  askedParkColumn_ = column;
  return KORVANE_OK;
}

int32_t ShadowScreen::Cell(int32_t row, int32_t column) const {
  if (!Visible(row, column)) return KORVANE_ERROR_RANGE;
  return image_.At(row, column);
}

}  // namespace peer_library
