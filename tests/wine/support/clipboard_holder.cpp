// Another program holding the clipboard open, as clipboard managers and
// remote-desktop clients do for moments:
//   korvane_clipboard_holder EVENT HOLD_MS [EMPTY_AT_MS]
// opens the clipboard, sets the test's named event EVENT, keeps the
// clipboard open for HOLD_MS from the opening, closes it and exits 0. With
// EMPTY_AT_MS it empties the clipboard that long after the opening, as a
// program does that copies: that sends the clipboard's owner
// WM_DESTROYCLIPBOARD and waits for its answer. Exit 1: the event or the
// clipboard could not be opened; 2: bad arguments.
#include <windows.h>

#include <cstdlib>

namespace {

void SleepUntil(DWORD start, DWORD milliseconds) {
  const DWORD passed = GetTickCount() - start;
  if (passed < milliseconds) Sleep(milliseconds - passed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  const DWORD hold = std::strtoul(argv[2], nullptr, 10);
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  // Opened for no window: the test needs the clipboard held, not owned.
  if (!ready || !OpenClipboard(nullptr)) return 1;
  const DWORD opened = GetTickCount();
  SetEvent(ready);
  CloseHandle(ready);
  if (argc == 4) {
    SleepUntil(opened, std::strtoul(argv[3], nullptr, 10));
    EmptyClipboard();
  }
  SleepUntil(opened, hold);
  CloseClipboard();
  return 0;
}
