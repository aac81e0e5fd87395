#pragma once
#include <windows.h>

// Runs a menu command; unknown ids do nothing.
void RunCommand(WORD command);

// The session ends (log-off, shutdown, or an installer's Restart Manager
// closing the program): ends it as Close does, whatever menu or message box
// is open (they are closed). The system may end the process as soon as the
// message that asked returns, so the tray icon and the link go now; the
// rest of the teardown follows the loop's end. Safe to run again.
void EndWithTheSession();
