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

namespace {

// The wait answers the messages sent to this thread, and leaves the posted
// ones queued: the program holding the clipboard may be waiting on this
// window's answer (emptying the clipboard sends WM_DESTROYCLIPBOARD to its
// owner, this window since the last copy, and under Wine the emptying waits
// for the answer), and would otherwise keep it for the whole wait.
bool OpenClipboardWithin(HWND owner, bool* busy) {
  const DWORD start = GetTickCount();
  while (!OpenClipboard(owner)) {
    if (GetTickCount() - start >= kClipboardWait) {
      if (busy) *busy = true;
      return false;
    }
    Sleep(kClipboardRetryPeriod);
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return true;
}

}  // namespace

bool SetClipboardText(HWND owner, const char* text, bool* busy) {
  // Opened with an owner: after EmptyClipboard an ownerless clipboard may
  // refuse SetClipboardData.
  if (!OpenClipboardWithin(owner, busy)) return false;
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
  bool busy = false;
  if (SetClipboardText(window, text, &busy)) return true;
  // Told in the title, for a few seconds: the user who just pressed Ctrl+C
  // is looking at this window. A message box would be modal: it would take
  // the focus from the user's work and wait for a click, for a copy that
  // can simply be tried again.
  titleNotice = busy ? " - not copied: the clipboard is busy" : " - not copied";
  titleNoticeSince = GetTickCount();
  Retitle();
  return false;
}
