#include "app/popup_menu.h"

#include "app/globals.h"
#include "app/window_proc.h"

HMENU BuildPopupMenu(HWND owner, PopupMenu which) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const bool offerShow = which == PopupMenu::kTray && !IsWindowVisible(owner);
  AppendMenuA(menu, MF_STRING, offerShow ? CmdShow : CmdHide, offerShow ? "Show" : "Hide");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, CmdAbout, "About");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, CmdClose, "Close");
  return menu;
}

namespace {

// Under X a change of foreground is confirmed by focus events that come a
// little later; arriving while the menu is tracked, they would cancel it.
// Looking at the queue lets Wine handle them now; posted messages stay.
void LetFocusSettle() {
  const DWORD until = GetTickCount() + 150;
  while (static_cast<LONG>(until - GetTickCount()) > 0) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

}  // namespace

void ShowPopupMenu(HWND owner, PopupMenu which) {
  HMENU menu = BuildPopupMenu(owner, which);
  if (!menu) return;
  POINT at;
  GetCursorPos(&at);
  // Windows closes a menu on a click outside it only when its owner is the
  // foreground window, and it needs a message after the tracking to finish
  // the menu's mode properly. Asked again while it is the foreground window
  // already, Wine resets the input focus, and the focus events that follow
  // can cancel the menu at once.
  if (GetForegroundWindow() != owner) {
    SetForegroundWindow(owner);
    LetFocusSettle();
  }
  // The wait answers sent messages: the session may have ended in it, and
  // a menu opened now would hold the program up until it is closed.
  if (!g_sessionEnded) {
    TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, owner, nullptr);
    PostMessageA(owner, WM_NULL, 0, 0);
  }
  DestroyMenu(menu);
}
