#pragma once
// The program's one window class and window, and its message loop.
#include <windows.h>

constexpr char kWindowClass[] = "korvane";

bool RegisterMainClass(HINSTANCE instance);
void UnregisterMainClass(HINSTANCE instance);
// Hidden, titled "Korvane"; the terminal screen sizes and retitles it.
HWND CreateMainWindow(HINSTANCE instance);
// Pumps every message of the thread, whatever window it is for (input
// methods and text services make windows of their own on it), until the
// quit message, whose code it returns, or until the session has ended; also
// ends, with -1, when retrieval fails.
int RunMessageLoop();
