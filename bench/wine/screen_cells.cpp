#include "screen_cells.h"

#include <cstdint>

namespace {
constexpr uint32_t kAmberPixel = 0xFFC000;  // RGB(255, 192, 0) as a snapshot reads it
constexpr int kUnderscoreRows = 2;
}  // namespace

ScreenCells::ScreenCells() : origin{0, 0}, cellWidth(0), cellHeight(0), screen_(GetDC(nullptr)) {}

ScreenCells::~ScreenCells() {
  ReleaseDC(nullptr, screen_);
}

bool ScreenCells::Locate(HWND window) {
  origin = {0, 0};
  if (!ClientToScreen(window, &origin)) return false;
  // The cell of the font the program asks for, measured the same way.
  HFONT font = CreateFontA(-MulDiv(6, GetDeviceCaps(screen_, LOGPIXELSY), 72), 0, 0, 0, FW_DONTCARE,
                           FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH, "Terminal");
  HGDIOBJ old = SelectObject(screen_, font);
  TEXTMETRICA metrics = {};
  const bool measured = GetTextMetricsA(screen_, &metrics) != 0;
  SelectObject(screen_, old);
  DeleteObject(font);
  cellWidth = metrics.tmAveCharWidth;
  cellHeight = metrics.tmHeight;
  return measured && cellWidth > 0 && cellHeight > kUnderscoreRows;
}

bool ScreenCells::Grab(int row, int column, int count) {
  return cells_.Take(screen_, origin.x + column * cellWidth, origin.y + row * cellHeight,
                     count * cellWidth, cellHeight);
}

bool ScreenCells::CellHasText(int index) const {
  for (int y = 0; y < cellHeight - kUnderscoreRows; ++y)
    for (int x = index * cellWidth; x < (index + 1) * cellWidth; ++x)
      if (cells_.Pixel(x, y) == kAmberPixel) return true;
  return false;
}

bool ScreenCells::CellIsBlack(int index) const {
  for (int y = 0; y < cellHeight; ++y)
    for (int x = index * cellWidth; x < (index + 1) * cellWidth; ++x)
      if (cells_.Pixel(x, y) != 0) return false;
  return true;
}
