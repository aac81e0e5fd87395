#pragma once
// One Korvane per session: a second start hands over to the first and ends.
#include <windows.h>

// Held by the session's running Korvane from its start to the end of its
// message loop.
constexpr char kInstanceMutex[] = "Local\\Korvane.Display";

// True when this program is to be the session's Korvane: *claim then holds
// the mutex (null when it could not be made; the program runs anyway), to
// be closed when the program stops being the display. False when another
// one runs: it has been asked to show its window as Show does, or has not
// shown it within about 2 s (it may still be starting), and this program
// should end without a window.
bool ClaimTheSession(HANDLE* claim);
