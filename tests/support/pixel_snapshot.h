#pragma once
// Pixels copied out of a device context into a 32-bit top-down DIB
// section, to be read back one by one as 0xRRGGBB: how the Wine tests and
// the Wine benchmark look at what was painted.
#include <windows.h>

#include <cstdint>

class PixelSnapshot {
 public:
  PixelSnapshot();
  ~PixelSnapshot();
  PixelSnapshot(const PixelSnapshot&) = delete;
  PixelSnapshot& operator=(const PixelSnapshot&) = delete;

  // Copies width x height pixels of source from (x, y) on. The bitmap is
  // made again only when the size changes, so that taking snapshots in a
  // loop costs no GDI objects. False when nothing could be copied.
  bool Take(HDC source, int x, int y, int width, int height);
  // The pixel at (x, y) of the last snapshot, as 0xRRGGBB.
  uint32_t Pixel(int x, int y) const { return bits_[y * width_ + x] & 0xFFFFFF; }

 private:
  bool Reserve(int width, int height);

  HDC memory_;
  HBITMAP bitmap_;
  HGDIOBJ replaced_;
  const uint32_t* bits_;
  int width_;
  int height_;
};
