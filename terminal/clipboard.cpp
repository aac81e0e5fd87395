// Copying the visible screen to the clipboard as CF_TEXT.
#include "terminal/clipboard.h"

#include <cstring>

#include "terminal/screen_text.h"
#include "terminal/terminal_screen.h"

bool SetClipboardText(HWND owner, const char* text) {
  // Opened with an owner: after EmptyClipboard an ownerless clipboard may
  // refuse SetClipboardData.
  if (!OpenClipboard(owner)) return false;
  const size_t size = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, size);
  if (!block) {
    CloseClipboard();
    return false;
  }
  void* memory = GlobalLock(block);
  if (!memory) {
    GlobalFree(block);
    CloseClipboard();
    return false;
  }
  std::memcpy(memory, text, size);
  GlobalUnlock(block);
  EmptyClipboard();
  const bool taken = SetClipboardData(CF_TEXT, block) != nullptr;
  if (!taken) GlobalFree(block);  // still ours unless the clipboard took it
  CloseClipboard();
  return taken;
}

bool TerminalScreen::CopyToClipboard() {
  char text[kScreenTextCapacity];
  BuildScreenText(grid, text);
  return SetClipboardText(window, text);
}
