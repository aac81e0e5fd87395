#pragma once
// The keyboard rows of the window procedure. Nothing is sent to the peer
// while the window is hidden.
#include <windows.h>

// Key-down: sends the cursor and page keys, switches the size on F1 and F2,
// copies the screen on Ctrl+C. True when the message is fully handled (no
// default processing).
bool OnKeyDown(WPARAM virtualKey);
// A translated character: sent to the peer as its one byte.
void OnCharacter(WPARAM character);
