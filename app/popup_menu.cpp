#include "app/popup_menu.h"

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

void ShowPopupMenu(HWND owner, PopupMenu which) {
  HMENU menu = BuildPopupMenu(owner, which);
  if (!menu) return;
  POINT at;
  GetCursorPos(&at);
  // Windows closes a menu on a click outside it only when its owner is the
  // foreground window, and it needs a message after the tracking to finish
  // the menu's mode properly.
  SetForegroundWindow(owner);
  TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, owner, nullptr);
  PostMessageA(owner, WM_NULL, 0, 0);
  DestroyMenu(menu);
}
