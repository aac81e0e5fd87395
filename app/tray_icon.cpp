/*
 * Adds and removes the notification-area icon through g_trayIcon, whose hWnd also tells whether
 * there is an icon left to remove.
 */
#include "app/tray_icon.h"

#include "app/globals.h"
#include "app/window_proc.h"
#include "res/resource.h"
#include "terminal/core/bounded_format.h"

void AddTrayIcon(HWND window) {
  g_trayIcon = {};
  g_trayIcon.cbSize = NOTIFYICONDATAA_V1_SIZE;  // 88: the first layout, with a 64-byte tip
  g_trayIcon.hWnd = window;
  g_trayIcon.uID = kTrayIconId;
  g_trayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  g_trayIcon.uCallbackMessage = WM_TRAYNOTIFY;
  g_trayIcon.hIcon = LoadIconA(g_instance, MAKEINTRESOURCEA(IDI_SMALL));
  FormatText(g_trayIcon.szTip, sizeof g_trayIcon.szTip, "%s", "Korvane");
  Shell_NotifyIconA(NIM_ADD, &g_trayIcon);
}

void RemoveTrayIcon() {
  if (!g_trayIcon.hWnd) return;  // removed already: the session's end took it
  // The shell finds the icon by hWnd and uID, so hWnd is cleared only after the delete.
  Shell_NotifyIconA(NIM_DELETE, &g_trayIcon);
  g_trayIcon.hWnd = nullptr;
}
