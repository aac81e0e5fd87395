#pragma once
#include <windows.h>

// The whole life of the program: class, hidden window, terminal screen,
// message loop, and the teardown in reverse. Returns the exit code.
int RunKorvane(HINSTANCE instance);
