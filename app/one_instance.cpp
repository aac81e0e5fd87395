#include "app/one_instance.h"

#include "app/main_window.h"
#include "app/show_message.h"
#include "app/window_proc.h"

namespace {
// How long a first Korvane that has no window yet, or does not show it, is
// tried again; each try waits at most kAnswerMs for its answer.
constexpr DWORD kHandOverMs = 2000;
constexpr DWORD kRetryMs = 50;
constexpr DWORD kAnswerMs = 500;

// Reaches the running Korvane: a start by the user asks it to show its
// window, and is done once it shows; one by the session asks nothing that
// changes what the user sees, and is done once it answers.
bool ReachTheFirst(bool bySession) {
  HWND first = FindWindowA(kWindowClass, nullptr);
  if (!first) return false;
  DWORD_PTR result = 0;
  if (bySession) {
    return SendMessageTimeoutA(first, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0;
  }
  DWORD processId = 0;
  GetWindowThreadProcessId(first, &processId);
  // The user started this program, so it may take the foreground; the
  // window they asked for is the first's, which needs that right passed on.
  AllowSetForegroundWindow(processId);
  const LRESULT answered =
      SendMessageTimeoutA(first, WM_COMMAND, CmdShow, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result);
  return answered != 0 && IsWindowVisible(first) != 0;
}

}  // namespace

bool StartedBySession(const char* arguments) {
  if (!arguments) return false;
  for (const char* at = arguments; *at;) {
    while (*at == ' ' || *at == '\t') ++at;
    int i = 0;
    while (kSessionStartMark[i] != 0 && static_cast<wchar_t>(at[i]) == kSessionStartMark[i]) ++i;
    if (kSessionStartMark[i] == 0 && (at[i] == 0 || at[i] == ' ' || at[i] == '\t')) return true;
    while (*at && *at != ' ' && *at != '\t') ++at;
  }
  return false;
}

bool ClaimTheSession(HANDLE* claim, bool bySession) {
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
    if (ReachTheFirst(bySession)) return false;
    if (static_cast<LONG>(until - GetTickCount()) <= 0) {
      // Ending in silence would leave the user with no Korvane to use, and
      // no new one either until the other is ended.
      if (!bySession) ShowMessage(MB_ICONERROR, "Korvane is already running but does not answer.");
      return false;
    }
    Sleep(kRetryMs);
  }
}
