#pragma once
// Program-wide state, all on the one thread.
#include <windows.h>
#include <shellapi.h>

class TerminalScreen;

extern HINSTANCE g_instance;
extern HWND g_mainWindow;
extern TerminalScreen* g_screen;  // null until its construction has returned
extern NOTIFYICONDATAA g_trayIcon;
extern bool g_userShown;     // pinned by Show: a failing link does not hide the window
extern bool g_sessionEnded;  // set by the session's end: the message loop is to end
