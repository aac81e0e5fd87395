#pragma once
// The display's copy of its screen, taken as a person would: Ctrl+C typed
// through the system's input, then the clipboard read back. A peer on the
// other end gets the 03 as a key.
#include <windows.h>

#include <string>

// One key pressed and released, with Control held if asked.
void Press(WORD key, bool control = false);
// The copy, or empty when none came within about two seconds.
std::string DisplayCopy();
// Copies until one holds what is sought; the last copy.
std::string CopyUntil(const std::string& sought, DWORD timeoutMs);
