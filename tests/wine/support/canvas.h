#pragma once
// A memory bitmap to paint into and read back, and pixel counting helpers.
#include <windows.h>

class MemoryCanvas {
 public:
  MemoryCanvas(int width, int height, COLORREF fill);
  ~MemoryCanvas();
  MemoryCanvas(const MemoryCanvas&) = delete;
  MemoryCanvas& operator=(const MemoryCanvas&) = delete;

  HDC dc;

 private:
  HBITMAP bitmap_;
  HGDIOBJ replaced_;
};

// Pixels of the given colour in [x0, x1) x [y0, y1) of dc.
int CountPixels(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1);
// Pixels of cell (column, row) of a grid of cellWidth x cellHeight cells.
int CountCellPixels(HDC dc, COLORREF colour, int column, int row, int cellWidth, int cellHeight);
