#include "console_quit.h"

namespace {

HANDLE g_quitEvent = nullptr;
volatile LONG g_quitRequests = 0;

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (InterlockedIncrement(&g_quitRequests) > 1) ExitProcess(1);
      SetEvent(g_quitEvent);
      // Give the main thread a moment to close the pipe before a close
      // event ends the process.
      if (type == CTRL_CLOSE_EVENT) Sleep(500);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

HANDLE ConsoleQuitEvent() {
  if (!g_quitEvent) {
    g_quitEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  }
  return g_quitEvent;
}
