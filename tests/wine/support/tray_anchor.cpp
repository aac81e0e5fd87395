// Holds one notification-area icon for the whole test run. Wine hides its
// tray window whenever the last icon goes, and without a window manager
// that hide stalls the next program's Shell_NotifyIcon for two seconds;
// with this icon present the tray never empties.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
  HWND window = CreateWindowExA(0, "STATIC", "korvane test tray anchor", 0, 0, 0, 1, 1,
                                HWND_MESSAGE, nullptr, nullptr, nullptr);
  NOTIFYICONDATAA icon = {};
  icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
  icon.hWnd = window;
  icon.uID = 77;
  icon.uFlags = NIF_ICON | NIF_TIP;
  icon.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
  std::snprintf(icon.szTip, sizeof icon.szTip, "anchor");
  if (!window || !Shell_NotifyIconA(NIM_ADD, &icon)) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
