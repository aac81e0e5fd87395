#pragma once
// The program's one window class and window, and its message loop.
#include <windows.h>

constexpr char kWindowClass[] = "korvane";

bool RegisterMainClass(HINSTANCE instance);
void UnregisterMainClass(HINSTANCE instance);
// Hidden, titled "Korvane"; the terminal screen sizes and retitles it.
HWND CreateMainWindow(HINSTANCE instance);
// Pumps the window's messages until the quit message, whose code it
// returns; also ends, with -1, when retrieval fails.
int RunMessageLoop(HWND window);
