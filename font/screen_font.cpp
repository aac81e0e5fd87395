#include "font/screen_font.h"

#include <cstring>

ScreenFont::ScreenFont(const char* face, int size)
    : created(false),
      pointSize(size),
      cellWidth(0),
      cellHeight(0),
      handle(nullptr),
      textColor(0),
      backColor(kTransparentBack) {
  Create(face);
}

bool ScreenFont::Create(const char* face) {
  if (created) return true;
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  // Negative: match the character height, not the cell height.
  const int height = -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
  handle = CreateFontA(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH,
                       face);
  if (handle) {
    HGDIOBJ previous = SelectObject(screen, handle);
    TEXTMETRICA metrics;
    if (GetTextMetricsA(screen, &metrics)) {
      cellWidth = metrics.tmAveCharWidth;
      cellHeight = metrics.tmHeight;
      created = true;
    } else {
      DeleteObject(handle);
      handle = nullptr;
    }
    SelectObject(screen, previous);
  }
  ReleaseDC(desktop, screen);
  return created;
}

void ScreenFont::Release() {
  if (!created) return;
  if (handle) DeleteObject(handle);
  handle = nullptr;
  created = false;
}

void ScreenFont::DrawRun(HDC hdc, int x, int y, const char* text, int length) {
  if (length == 0) length = static_cast<int>(std::strlen(text));
  if (handle) SelectObject(hdc, handle);
  SetTextColor(hdc, textColor);
  if (backColor == kTransparentBack) {
    SetBkMode(hdc, TRANSPARENT);
  } else {
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, backColor);
  }
  TextOutA(hdc, x, y, text, length);
}
