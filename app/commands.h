#pragma once
#include <windows.h>

// Runs a menu command; unknown ids do nothing.
void RunCommand(WORD command);
