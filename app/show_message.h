#pragma once
#include <windows.h>

constexpr int kShowMessageCapacity = 512;

// A message box captioned "Korvane", owned by the main window once it
// exists; the text is formatted printf-style and cut at 511 characters.
void ShowMessage(UINT type, const char* format, ...);

// Shows text, formatted already, in the box: the part of ShowMessage that
// app/message_box.cpp gives the program and that the unit tests replace with
// a recording of their own, so that a report opens no modal box there.
void ShowMessageText(UINT type, const char* text);
