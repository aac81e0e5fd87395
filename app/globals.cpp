/*
 * Holds the program-wide state, null, zero or false until startup and handlers set it.
 */
#include "app/globals.h"

HINSTANCE g_instance = nullptr;
HWND g_mainWindow = nullptr;
TerminalScreen* g_screen = nullptr;
NOTIFYICONDATAA g_trayIcon = {};
bool g_userShown = false;
bool g_sessionEnded = false;
