#pragma once
#include <windows.h>

// Puts a copy of text on the clipboard as CF_TEXT, the clipboard opened for
// owner. True only when the clipboard took it.
bool SetClipboardText(HWND owner, const char* text);
// The movable global block, text and its terminating zero, that
// SetClipboardText hands over; null when it cannot be made.
HGLOBAL CopyToClipboardBlock(const char* text);
