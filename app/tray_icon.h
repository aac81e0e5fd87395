#pragma once
#include <windows.h>

constexpr UINT kTrayIconId = 0;

// Fills g_trayIcon for the window being created and adds it to the
// notification area; called again when the notification area restarts.
void AddTrayIcon(HWND window);
// Does nothing once the icon is removed.
void RemoveTrayIcon();
