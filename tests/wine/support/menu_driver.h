#pragma once
// Chooses an item of a popup menu while it is being tracked, from a thread
// timer that runs inside the menu's own modal loop: no person needed.
#include <windows.h>

#include <string>
#include <vector>

struct TrackedMenu {
  bool seen = false;
  HMENU menu = nullptr;            // the handle while it was tracked
  std::vector<std::string> items;  // labels in order; "" for a separator
  HWND foreground = nullptr;       // the foreground window while it was tracked
};

// Arms the timer: the next tracked popup menu is read into *seen and the
// item at position (0-based) is chosen. Returns the timer id to disarm.
UINT_PTR ChooseFromNextMenu(int position, TrackedMenu* seen);
void Disarm(UINT_PTR timer);

// The labels of a menu, "" for separators.
std::vector<std::string> MenuLabels(HMENU menu);
