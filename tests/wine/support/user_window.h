#pragma once
// A window of the test's own, standing for the window the user works in.
#include <windows.h>

class UserWindow {
 public:
  UserWindow();
  ~UserWindow();
  UserWindow(const UserWindow&) = delete;
  UserWindow& operator=(const UserWindow&) = delete;

  // Makes it the foreground window with the keyboard focus; true when it is.
  bool TakeForeground();

  HWND window;
};
