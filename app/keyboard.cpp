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

// Whether the next key pressed, queued already, is F1 or F2 too: its size
// then replaces this one's at once. Sizing the window costs the window
// system round trips (some 18 ms each under Wine), and a held or hammered
// key would otherwise queue every size in between, and the keys after them.
// Nothing else can come between: the peer is read on timer ticks, which
// wait for the input queue to empty.
bool AnotherResizeQueued() {
  MSG next;
  if (!PeekMessageA(&next, g_screen->window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return false;
  return next.wParam == VK_F1 || next.wParam == VK_F2;
}

}  // namespace

bool OnKeyDown(WPARAM virtualKey) {
  if (!g_screen) return false;
  if (const char* bytes = KeySequence(virtualKey)) {
    if (MaySend()) g_screen->SendBytes(bytes, 3);
  } else if (virtualKey == 'C' && ControlHeld()) {
    g_screen->CopyToClipboard();
    return true;
  } else if (virtualKey == VK_F1 || virtualKey == VK_F2) {
    // The peek answers messages sent meanwhile: the session may have ended.
    if (AnotherResizeQueued() || !g_screen) return false;
    g_screen->SetScreenSize(virtualKey == VK_F1 ? kNarrowColumns : kWideColumns, kGridRows);
  }
  return false;
}

void OnCharacter(WPARAM character) {
  if (!g_screen || !MaySend()) return;
  const char byte = static_cast<char>(character & 0xFF);
  g_screen->SendBytes(&byte, 1);
}
