#pragma once
#include <windows.h>

constexpr int kShowMessageCapacity = 512;

// A message box captioned "Korvane", owned by the main window once it
// exists; the text is formatted printf-style and cut at 511 characters.
void ShowMessage(UINT type, const char* format, ...);
