#pragma once
#include <windows.h>

// The whole life of the program: class, hidden window, terminal screen,
// message loop, and the teardown in reverse. bySession: the start is the
// session's, not the user's (StartedBySession). Returns the exit code.
int RunKorvane(HINSTANCE instance, bool bySession = false);
