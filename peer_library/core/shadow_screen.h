#pragma once
// The screen the caller draws into. Its rules are the display's: a cell is
// stored only inside the 24 rows and the visible columns, and every cell
// holds a byte that the display stores as one cell (never 00, never 1B).
// Each operation returns a count of cells or a KORVANE_ERROR_ status.
#include <cstdint>

#include "screen_image.h"

namespace peer_library {

class ShadowScreen {
 public:
  // Blank, 80 columns, the cursor parked at row 1, column 1.
  void Reset();

  int32_t SetColumns(int32_t columns);
  void Clear();
  int32_t PutText(int32_t row, int32_t column, const uint8_t* text, int32_t length);
  int32_t Fill(int32_t row, int32_t column, int32_t rows, int32_t columns, int32_t character);
  int32_t SetCursor(int32_t row, int32_t column);
  // The byte at a visible cell, or KORVANE_ERROR_RANGE.
  int32_t Cell(int32_t row, int32_t column) const;

  const ScreenImage& image() const { return image_; }

 private:
  bool Visible(int32_t row, int32_t column) const;

  ScreenImage image_ = {};
  // The park's column as set, which may lie in the hidden columns while
  // the screen is narrow: the image parks at the last visible one.
  int32_t askedParkColumn_ = 1;
};

// What a byte of text is stored as: 00 and 1B, which the display would not
// store as one cell, become '?'.
uint8_t StoredByte(uint8_t byte);

}  // namespace peer_library
