#include "app/keyboard.h"

#include "app/globals.h"
#include "terminal/terminal_screen.h"

namespace {

bool ControlHeld() {
  return (GetKeyState(VK_LCONTROL) & 0x8000) != 0 || (GetKeyState(VK_RCONTROL) & 0x8000) != 0;
}

const char* KeySequence(WPARAM virtualKey) {
  switch (virtualKey) {
    case VK_PRIOR:
      return "\033[5";  // no final tilde: the peer expects three bytes
    case VK_NEXT:
      return "\033[6";
    case VK_LEFT:
      return "\033[D";
    case VK_UP:
      return "\033[A";
    case VK_RIGHT:
      return "\033[C";
    case VK_DOWN:
      return "\033[B";
    default:
      return nullptr;
  }
}

// A hidden window can still be left with the keyboard focus (a tracked tray
// menu makes it the foreground window); what is typed then is not meant for
// the peer.
bool MaySend() {
  return IsWindowVisible(g_screen->window) != 0;
}

}  // namespace

bool OnKeyDown(WPARAM virtualKey) {
  if (!g_screen) return false;
  if (const char* bytes = KeySequence(virtualKey)) {
    if (MaySend()) g_screen->SendBytes(bytes, 3);
  } else if (virtualKey == 'C' && ControlHeld()) {
    g_screen->CopyToClipboard();
    return true;
  } else if (virtualKey == VK_F1) {
    g_screen->SetScreenSize(kNarrowColumns, kGridRows);
  } else if (virtualKey == VK_F2) {
    g_screen->SetScreenSize(kWideColumns, kGridRows);
  }
  return false;
}

void OnCharacter(WPARAM character) {
  if (!g_screen || !MaySend()) return;
  const char byte = static_cast<char>(character & 0xFF);
  g_screen->SendBytes(&byte, 1);
}
