#include "support/user_window.h"

#include "support/test_window.h"

namespace {
constexpr char kClass[] = "korvane-test-user";

ATOM RegisterUserClass() {
  WNDCLASSA info = {};
  info.lpfnWndProc = DefWindowProcA;
  info.hInstance = GetModuleHandleA(nullptr);
  info.lpszClassName = kClass;
  info.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  return RegisterClassA(&info);
}
}  // namespace

UserWindow::UserWindow() {
  static const ATOM registered = RegisterUserClass();
  (void)registered;
  // Placed away from the top-left corner, where the program's window opens.
  window = CreateWindowExA(0, kClass, "user's window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 600,
                           300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  Settle(200);
}

UserWindow::~UserWindow() {
  if (window) DestroyWindow(window);
}

bool UserWindow::TakeForeground() {
  SetForegroundWindow(window);
  SetFocus(window);
  // Under X the focus change is confirmed by events that come a little
  // later; handle them now, or they would undo a later change.
  Settle(200);
  return GetForegroundWindow() == window && GetFocus() == window;
}
