#pragma once
// Reads the two stamps of the frame that the display shows, from the
// screen's pixels: the glyphs of the stamps' cells, matched exactly
// against the font's glyphs as the display itself painted them.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "frame_loads.h"
#include "screen_cells.h"
#include "tests/support/pixel_snapshot.h"

namespace frames_bench {

enum class StampRead {
  kDecoded,
  kUnknownGlyph,  // a cell that is no glyph of a stamp: being painted, or the cursor on it
  kMixed,         // digits and letters in one stamp: two frames' cells side by side
  kTorn,          // the two copies differ: the row is being rewritten
};

class StampReader {
 public:
  StampReader();
  ~StampReader();
  StampReader(const StampReader&) = delete;
  StampReader& operator=(const StampReader&) = delete;

  // Finds the window's cells on the screen; again after every connection.
  bool Locate(HWND window);
  // Takes the glyphs of kStampGlyphs from row 1, columns 1 to 20, where
  // the display shows them now. False when one is blank or two look alike.
  bool Calibrate();
  bool calibrated() const { return !glyphs_.empty(); }
  // One copy of the screen, both stamp rows at the same instant.
  StampRead Read(uint32_t* firstRow, uint32_t* lastRow);

  ScreenCells& cells() { return cells_; }

 private:
  // The cell's pixels above the cursor's rows, one byte each: amber or not.
  std::vector<uint8_t> Glyph(int row, int column) const;
  int Match(int row, int column) const;
  StampRead ReadRow(int row, uint32_t* stamp) const;

  ScreenCells cells_;
  HDC screen_;
  PixelSnapshot snapshot_;
  std::vector<std::vector<uint8_t>> glyphs_;
};

}  // namespace frames_bench
