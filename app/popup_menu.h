#pragma once
#include <windows.h>

enum class PopupMenu { kWindow, kTray };

// Builds the five-item menu afresh, tracks it at the mouse cursor and
// releases it; a chosen item arrives as WM_COMMAND.
void ShowPopupMenu(HWND owner, PopupMenu which);
// The menu as shown, for callers that want to inspect it; the caller
// destroys it.
HMENU BuildPopupMenu(HWND owner, PopupMenu which);
