#pragma once
// Reads character cells of the running program's window back from the
// screen, as the user would see them, to tell when amber text has arrived.
#include <windows.h>

#include "tests/support/pixel_snapshot.h"

class ScreenCells {
 public:
  ScreenCells();
  ~ScreenCells();
  ScreenCells(const ScreenCells&) = delete;
  ScreenCells& operator=(const ScreenCells&) = delete;

  // Finds the window's client area on the screen and the font's cell.
  bool Locate(HWND window);
  // Copies the screen's cells [column, column + count) of row into memory;
  // then CellHasText tells which of them show text.
  bool Grab(int row, int column, int count);
  // Amber pixels in the cell's upper part: the blinking underscore lies in
  // its bottom rows and must not count as text.
  bool CellHasText(int index) const;
  bool CellIsBlack(int index) const;

  POINT origin;  // the client area's top-left corner on the screen
  int cellWidth;
  int cellHeight;

 private:
  HDC screen_;
  PixelSnapshot cells_;
};
