#pragma once
// Ctrl+C, Ctrl+Break and closing the console set one event that the peer's
// wait watches; a second Ctrl+C ends the process at once, so that nothing
// the peer waits for can keep it alive.
#include <windows.h>

// Installs the handler on first use and returns the manual-reset event.
HANDLE ConsoleQuitEvent();
