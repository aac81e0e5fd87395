/*
 * Copies a rectangle of a device context into a 32-bit bitmap whose pixels lie in memory at bits_.
 * Take has Reserve provide a bitmap of the requested size, reused while the size stays the same,
 * and then blits into it.
 */
#include "tests/support/pixel_snapshot.h"

PixelSnapshot::PixelSnapshot()
    : memory_(CreateCompatibleDC(nullptr)),
      bitmap_(nullptr),
      replaced_(nullptr),
      bits_(nullptr),
      width_(0),
      height_(0) {}

PixelSnapshot::~PixelSnapshot() {
  if (bitmap_) {
    SelectObject(memory_, replaced_);
    DeleteObject(bitmap_);
  }
  DeleteDC(memory_);
}

bool PixelSnapshot::Reserve(int width, int height) {
  if (bitmap_ && width == width_ && height == height_) return true;
  if (bitmap_) {
    // GDI doesn't delete a bitmap that is still selected into a device context, so the former one
    // goes back first.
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

bool PixelSnapshot::Take(HDC source, int x, int y, int width, int height) {
  if (!Reserve(width, height)) return false;
  const BOOL copied = BitBlt(memory_, 0, 0, width, height, source, x, y, SRCCOPY);
  // GDI may batch calls; the flush completes the copy before the pixels are read directly.
  GdiFlush();
  return copied != 0;
}
