#include "app/program.h"

#include <new>

#include "app/globals.h"
#include "app/main_window.h"
#include "app/show_message.h"
#include "terminal/terminal_screen.h"

int RunKorvane(HINSTANCE instance) {
  g_instance = instance;
  if (!RegisterMainClass(instance)) {
    ShowMessage(MB_ICONERROR, "failed to register window class");
    return 0;
  }
  HWND window = CreateMainWindow(instance);
  if (!window) {
    ShowMessage(MB_ICONERROR, "failed to create window");
    UnregisterMainClass(instance);
    return 0;
  }
  g_mainWindow = window;
  TerminalScreen* screen = new (std::nothrow) TerminalScreen(window);
  g_screen = screen;
  // Without a screen there is nothing to show; end instead of idling unseen.
  const int code = screen ? RunMessageLoop(window) : 0;
  // Unset first: the teardown hides the window, and its handlers must not
  // reach a screen that is half gone.
  g_screen = nullptr;
  delete screen;
  DestroyWindow(window);
  g_mainWindow = nullptr;
  UnregisterMainClass(instance);
  return code < 0 ? 1 : code;
}
