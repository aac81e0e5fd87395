// The back buffer, painting and the cursor blink.
#include "font/screen_font.h"
#include "terminal/terminal_screen.h"

bool TerminalScreen::CreateBackBuffer() {
  if (backBuffer) return true;
  const int cellWidth = font ? font->cellWidth : 0;
  const int cellHeight = font ? font->cellHeight : 0;
  HDC windowDc = GetDC(window);
  // Made once for the full 132-column grid; 80-column mode uses its left part.
  HBITMAP bitmap =
      CreateCompatibleBitmap(windowDc, cellWidth * grid.columns, cellHeight * grid.rows);
  HDC memory = bitmap ? CreateCompatibleDC(windowDc) : nullptr;
  HGDIOBJ replaced = memory ? SelectObject(memory, bitmap) : nullptr;
  ReleaseDC(window, windowDc);
  if (!replaced) {
    if (memory) DeleteDC(memory);
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  backBuffer = memory;
  backBitmap = bitmap;
  replacedBitmap = replaced;
  return true;
}

void TerminalScreen::ReleaseBackBuffer() {
  if (!backBuffer) return;
  // A bitmap still selected into a DC cannot be deleted.
  SelectObject(backBuffer, replacedBitmap);
  DeleteDC(backBuffer);
  DeleteObject(backBitmap);
  backBuffer = nullptr;
  backBitmap = nullptr;
  replacedBitmap = nullptr;
}

void TerminalScreen::Paint(HDC hdc) {
  if (!backBuffer || !font) return;
  for (int32_t r = 0; r < grid.rows; ++r) {
    if (!grid.dirtyRows[r]) continue;
    grid.dirtyRows[r] = 0;
    font->DrawRun(backBuffer, 0, r * font->cellHeight,
                  reinterpret_cast<const char*>(grid.cells + r * kGridStride), grid.columns);
  }
  BitBlt(hdc, 0, 0, font->cellWidth * grid.columns, font->cellHeight * grid.rows, backBuffer, 0, 0,
         SRCCOPY);
}

void TerminalScreen::RequestRedraw() {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE);
}

void TerminalScreen::BlinkCursor() {
  cursorVisible = !cursorVisible;
  if (!font) return;
  RECT cell;
  GetClientRect(window, &cell);
  // 64 bits: the cursor may lie anywhere; a cell far outside is clamped to
  // somewhere equally invisible instead of wrapping into view.
  auto clamp = [](int64_t v) -> LONG {
    return static_cast<LONG>(v < -(1 << 30) ? -(1 << 30) : (v > (1 << 30) ? (1 << 30) : v));
  };
  const int64_t left = int64_t{cell.left} + int64_t{grid.cursorColumn} * font->cellWidth;
  const int64_t top = int64_t{cell.top} + int64_t{grid.cursorRow} * font->cellHeight;
  cell.left = clamp(left);
  cell.right = clamp(left + font->cellWidth);
  cell.top = clamp(top);
  cell.bottom = clamp(top + font->cellHeight);
  HDC hdc = GetDC(window);
  FillRect(hdc, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (cursorVisible) {
    // The window's DC is its own and outlives the font: put back what it
    // held, or the font could not be deleted at teardown.
    HGDIOBJ previousFont = GetCurrentObject(hdc, OBJ_FONT);
    font->DrawRun(hdc, cell.left, cell.top, "_", 1);
    SelectObject(hdc, previousFont);
  }
  ReleaseDC(window, hdc);
}
