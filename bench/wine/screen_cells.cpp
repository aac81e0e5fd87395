#include "screen_cells.h"

namespace {
constexpr uint32_t kAmberPixel = 0xFFC000;  // as 32-bit DIB bits hold RGB(255, 192, 0)
constexpr int kUnderscoreRows = 2;
}  // namespace

ScreenCells::ScreenCells()
    : origin{0, 0},
      cellWidth(0),
      cellHeight(0),
      screen_(GetDC(nullptr)),
      memory_(CreateCompatibleDC(screen_)),
      bitmap_(nullptr),
      replaced_(nullptr),
      bits_(nullptr),
      width_(0),
      height_(0) {}

ScreenCells::~ScreenCells() {
  if (bitmap_) {
    SelectObject(memory_, replaced_);
    DeleteObject(bitmap_);
  }
  DeleteDC(memory_);
  ReleaseDC(nullptr, screen_);
}

bool ScreenCells::Locate(HWND window) {
  origin = {0, 0};
  if (!ClientToScreen(window, &origin)) return false;
  // The cell of the font the program asks for, measured the same way.
  HFONT font = CreateFontA(-MulDiv(6, GetDeviceCaps(screen_, LOGPIXELSY), 72), 0, 0, 0, FW_DONTCARE,
                           FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH, "Terminal");
  HGDIOBJ old = SelectObject(memory_, font);
  TEXTMETRICA metrics = {};
  const bool measured = GetTextMetricsA(memory_, &metrics) != 0;
  SelectObject(memory_, old);
  DeleteObject(font);
  cellWidth = metrics.tmAveCharWidth;
  cellHeight = metrics.tmHeight;
  return measured && cellWidth > 0 && cellHeight > kUnderscoreRows;
}

bool ScreenCells::Reserve(int width, int height) {
  if (bitmap_ && width == width_ && height == height_) return true;
  if (bitmap_) {
    SelectObject(memory_, replaced_);
    DeleteObject(bitmap_);
    bitmap_ = nullptr;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_) return false;
  replaced_ = SelectObject(memory_, bitmap_);
  bits_ = static_cast<const uint32_t*>(bits);
  width_ = width;
  height_ = height;
  return true;
}

bool ScreenCells::Grab(int row, int column, int count) {
  if (!Reserve(count * cellWidth, cellHeight)) return false;
  const BOOL copied = BitBlt(memory_, 0, 0, width_, height_, screen_, origin.x + column * cellWidth,
                             origin.y + row * cellHeight, SRCCOPY);
  GdiFlush();
  return copied != 0;
}

uint32_t ScreenCells::Pixel(int x, int y) const {
  return bits_[y * width_ + x] & 0xFFFFFF;
}

bool ScreenCells::CellHasText(int index) const {
  for (int y = 0; y < cellHeight - kUnderscoreRows; ++y)
    for (int x = index * cellWidth; x < (index + 1) * cellWidth; ++x)
      if (Pixel(x, y) == kAmberPixel) return true;
  return false;
}

bool ScreenCells::CellIsBlack(int index) const {
  for (int y = 0; y < cellHeight; ++y)
    for (int x = index * cellWidth; x < (index + 1) * cellWidth; ++x)
      if (Pixel(x, y) != 0) return false;
  return true;
}
