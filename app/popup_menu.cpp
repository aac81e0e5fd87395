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

void ShowPopupMenu(HWND owner, PopupMenu which) {
  HMENU menu = BuildPopupMenu(owner, which);
  if (!menu) return;
  POINT at;
  GetCursorPos(&at);
  TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, g_mainWindow, nullptr);
  DestroyMenu(menu);
}
