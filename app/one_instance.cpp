#include "app/one_instance.h"

#include "app/main_window.h"
#include "app/window_proc.h"

namespace {
// How long a first Korvane that has no window yet, or does not show it, is
// tried again; each try waits at most kAnswerMs for its answer.
constexpr DWORD kHandOverMs = 2000;
constexpr DWORD kRetryMs = 50;
constexpr DWORD kAnswerMs = 500;

// Asks the running Korvane to show its window; true once it shows.
bool ShowTheFirst() {
  HWND first = FindWindowA(kWindowClass, nullptr);
  if (!first) return false;
  DWORD processId = 0;
  GetWindowThreadProcessId(first, &processId);
  // The user started this program, so it may take the foreground; the
  // window they asked for is the first's, which needs that right passed on.
  AllowSetForegroundWindow(processId);
  DWORD_PTR result = 0;
  const LRESULT answered =
      SendMessageTimeoutA(first, WM_COMMAND, CmdShow, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result);
  return answered != 0 && IsWindowVisible(first) != 0;
}

}  // namespace

bool ClaimTheSession(HANDLE* claim) {
  const DWORD until = GetTickCount() + kHandOverMs;
  for (;;) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kInstanceMutex);
    const DWORD error = GetLastError();
    // Denied: a Korvane of the same user at a higher integrity level made it.
    const bool another = mutex ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
    if (!another) {
      *claim = mutex;
      return true;
    }
    // Not kept while waiting: a first that is ending must be able to take
    // the name with it, so that this program can become the display.
    if (mutex) CloseHandle(mutex);
    if (ShowTheFirst() || static_cast<LONG>(until - GetTickCount()) <= 0) return false;
    Sleep(kRetryMs);
  }
}
