/*
 * Types keys through SendInput and reads the clipboard back. One round empties the clipboard if it
 * opens, sends Ctrl+C and polls for text; CopyUntil repeats rounds until the text fits or the time
 * is up.
 */
#include "support/display_copy.h"

#include "support/test_window.h"

void Press(WORD key, bool control) {
  INPUT inputs[4] = {};
  int count = 0;
  auto add = [&](WORD vk, DWORD flags) {
    inputs[count].type = INPUT_KEYBOARD;
    inputs[count].ki.wVk = vk;
    inputs[count++].ki.dwFlags = flags;
  };
  if (control) add(VK_LCONTROL, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  // Control goes up last, so the key's whole stroke falls within it.
  if (control) add(VK_LCONTROL, KEYEVENTF_KEYUP);
  SendInput(count, inputs, sizeof(INPUT));
}

std::string DisplayCopy() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  Press('C', true);
  std::string text;
  for (int i = 0; i < 100 && text.empty(); ++i) {
    // Runs this thread's messages, so a window of its own can handle the keys.
    Settle(20);
    if (!OpenClipboard(nullptr)) continue;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  return text;
}

std::string CopyUntil(const std::string& sought, DWORD timeoutMs) {
  const DWORD until = GetTickCount() + timeoutMs;
  std::string copy;
  do {
    copy = DisplayCopy();
  } while (copy.find(sought) == std::string::npos && static_cast<LONG>(until - GetTickCount()) > 0);
  return copy;
}
