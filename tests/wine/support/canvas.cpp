/*
 * Draws off screen in the display's own colour format, and counts pixels by exact colour match.
 */
#include "support/canvas.h"

MemoryCanvas::MemoryCanvas(int width, int height, COLORREF fill) {
  HDC screen = GetDC(nullptr);
  dc = CreateCompatibleDC(screen);
  // Made for the screen, as a new memory DC is monochrome and would give a monochrome bitmap.
  bitmap_ = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  replaced_ = SelectObject(dc, bitmap_);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT all = {0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

MemoryCanvas::~MemoryCanvas() {
  // GDI does not delete a bitmap while a DC has it selected.
  SelectObject(dc, replaced_);
  DeleteDC(dc);
  DeleteObject(bitmap_);
}

int CountPixels(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += GetPixel(dc, x, y) == colour;
  return n;
}

int CountCellPixels(HDC dc, COLORREF colour, int column, int row, int cellWidth, int cellHeight) {
  return CountPixels(dc, colour, column * cellWidth, row * cellHeight, (column + 1) * cellWidth,
                     (row + 1) * cellHeight);
}
