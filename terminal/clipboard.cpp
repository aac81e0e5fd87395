// Copying the visible screen to the clipboard as CF_TEXT.
#include "terminal/clipboard.h"

#include <cstring>

#include "terminal/core/copied_text.h"
#include "terminal/terminal_screen.h"

HGLOBAL CopyToClipboardBlock(const char* text) {
  // The clipboard takes only movable blocks.
  const size_t size = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!block) return nullptr;
  void* memory = GlobalLock(block);
  if (!memory) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(memory, text, size);
  GlobalUnlock(block);
  return block;
}

bool SetClipboardText(HWND owner, const char* text) {
  // Opened with an owner: after EmptyClipboard an ownerless clipboard may
  // refuse SetClipboardData.
  if (!OpenClipboard(owner)) return false;
  HGLOBAL block = CopyToClipboardBlock(text);
  if (!block) {
    CloseClipboard();
    return false;
  }
  EmptyClipboard();
  const bool taken = SetClipboardData(CF_TEXT, block) != nullptr;
  // Still ours unless the clipboard took it. cppcheck counts the block as
  // freed by SetClipboardData, which holds only when that succeeds.
  // cppcheck-suppress doubleFree
  if (!taken) GlobalFree(block);
  CloseClipboard();
  return taken;
}

bool TerminalScreen::CopyToClipboard() {
  char text[kCopiedTextCapacity];
  BuildCopiedText(grid, text);
  return SetClipboardText(window, text);
}
