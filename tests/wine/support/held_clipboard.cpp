/*
 * Starts a helper program that holds the clipboard and tells, through a named event, when it has
 * it. Waits here run in slices of 20 ms with messages pumped between them, both for the helper's
 * start and for its exit.
 */
#include "support/held_clipboard.h"

#include "support/test_window.h"

namespace {

DWORD WaitAnswering(DWORD count, HANDLE* handles, DWORD timeoutMs) {
  const DWORD until = GetTickCount() + timeoutMs;
  for (;;) {
    const DWORD got = MsgWaitForMultipleObjects(count, handles, FALSE, 20, QS_ALLINPUT);
    // With two handles, 0 and 1 name the signalled one; 2 means messages are waiting and, like a
    // slice that ran out, goes on to the pump.
    if (got < WAIT_OBJECT_0 + count) return got;
    if (static_cast<LONG>(until - GetTickCount()) <= 0) return WAIT_TIMEOUT;
    PumpMessages();
  }
}

}  // namespace

ClipboardHolder::ClipboardHolder(const std::string& arguments) {
  static int made = 0;
  const std::string name = "korvane-clipboard-holder-" + std::to_string(GetCurrentProcessId()) +
                           "-" + std::to_string(++made);
  ready_ = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  if (!ready_ || !process_.Start(CLIPBOARD_HOLDER_EXE, name + " " + arguments)) return;
  HANDLE either[2] = {ready_, process_.handle()};
  // The process is waited on too, so a helper that ends early stops the wait with index 1 and
  // holds stays false.
  holds = WaitAnswering(2, either, 10000) == WAIT_OBJECT_0;
}

ClipboardHolder::~ClipboardHolder() {
  if (ready_) CloseHandle(ready_);
}

int ClipboardHolder::WaitExit(DWORD timeoutMs) {
  DWORD code = STILL_ACTIVE;
  HANDLE process = process_.handle();
  if (!process || WaitAnswering(1, &process, timeoutMs) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process, &code)) {
    return -1;
  }
  return static_cast<int>(code);
}

bool ClipboardOpensAtOnce() {
  if (!OpenClipboard(TestWindow())) return false;
  CloseClipboard();
  return true;
}
