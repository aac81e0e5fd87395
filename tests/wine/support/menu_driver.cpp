/*
 * Waits for a popup menu with a 30 ms thread timer, records its state and picks an item by posting
 * keys to it. Arming stores the position and the result's address in globals, as the timer
 * callback has no argument for them; one choice can therefore be armed at a time.
 */
#include "support/menu_driver.h"

namespace {

constexpr UINT kGetMenuHandle = 0x01E1;  // MN_GETHMENU

int g_position = 0;
TrackedMenu* g_seen = nullptr;

BOOL CALLBACK FindMenuWindow(HWND window, LPARAM found) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) != "#32768" || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void CALLBACK Choose(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND menuWindow = nullptr;
  EnumWindows(FindMenuWindow, reinterpret_cast<LPARAM>(&menuWindow));
  // With no menu up yet the timer stays armed and tries again at its next tick.
  if (!menuWindow || !g_seen) return;
  KillTimer(nullptr, timer);
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, kGetMenuHandle, 0, 0));
  g_seen->seen = true;
  g_seen->menu = menu;
  g_seen->items = MenuLabels(menu);
  g_seen->foreground = GetForegroundWindow();
  // Keys go to the menu's loop; Down from no selection lands on item 0,
  // and separators are skipped.
  int steps = 0;
  for (int i = 0; i <= g_position; ++i) {
    // A separator's id is 0. For item, separator, item, position 2 gives two steps.
    if (GetMenuItemID(menu, i) != 0) ++steps;
  }
  for (int i = 0; i < steps; ++i) PostMessageA(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
}

}  // namespace

UINT_PTR ChooseFromNextMenu(int position, TrackedMenu* seen) {
  g_position = position;
  g_seen = seen;
  // The caller must keep *seen alive until the choice is made or disarmed.
  return SetTimer(nullptr, 0, 30, Choose);
}

void Disarm(UINT_PTR timer) {
  KillTimer(nullptr, timer);
  // A tick already queued outlives KillTimer; the null makes Choose ignore it.
  g_seen = nullptr;
}

std::vector<std::string> MenuLabels(HMENU menu) {
  std::vector<std::string> labels;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char label[64] = {};
    if (!(GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR)) {
      GetMenuStringA(menu, i, label, sizeof label, MF_BYPOSITION);
    }
    labels.push_back(label);
  }
  return labels;
}
