#pragma once
#include <windows.h>

// The link-check and poll timer ticks, with the rule that hides the window
// when a tick fails and the user has not pinned it.
void OnLinkTimer(WPARAM timerId);
