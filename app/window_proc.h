#pragma once
#include <windows.h>

constexpr UINT WM_TRAYNOTIFY = WM_USER + 5;

// Menu commands: the low word of a WM_COMMAND's first parameter.
enum : WORD {
  CmdShow = 1000,
  CmdHide = 1001,
  CmdClose = 1002,
  CmdAbout = 1003,
};

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
