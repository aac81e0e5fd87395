// The real korvane.exe ending with the session right after keys were typed
// into it, and the library presenting to it afterwards: every key it sent
// reaches the peer before the disconnection.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "korvane_peer.h"
#include "support/korvane_process.h"
#include "support/test_window.h"

namespace {

// Runs the library, presenting a new frame each round, until the display has
// gone or the time is out; the reports as text: a character as itself, the
// Down key as <v>, a disconnection as {D}.
std::string PresentUntilGone(korvane_peer* peer, DWORD timeoutMs) {
  std::string reports;
  const DWORD until = GetTickCount() + timeoutMs;
  for (int frame = 0; static_cast<LONG>(until - GetTickCount()) > 0; ++frame) {
    korvane_fill(peer, 1, 1, KORVANE_ROWS, KORVANE_NARROW_COLUMNS, 'a' + frame % 26);
    korvane_present(peer);
    korvane_event event;
    EXPECT_EQ(korvane_wait(peer, 10, 0, nullptr, &event), KORVANE_OK);
    if (event.type == KORVANE_EVENT_DISCONNECTED) return reports + "{D}";
    if (event.type == KORVANE_EVENT_KEY) {
      reports += event.key == KORVANE_KEY_CHARACTER
                     ? std::string(1, static_cast<char>(event.character))
                 : event.key == KORVANE_KEY_DOWN ? std::string("<v>")
                                                 : std::string("<?>");
    }
    Settle(0);
  }
  return reports;
}

TEST(LibraryDisplayEnd, KeysTypedJustBeforeTheSessionEndsAllArriveInOrder) {
  korvane_peer* peer = nullptr;
  ASSERT_EQ(korvane_open(nullptr, &peer, nullptr), KORVANE_OK);
  korvane_put_text(peer, 1, 1, "typing, then the session ends", -1);
  korvane_present(peer);
  KorvaneProcess korvane;
  ASSERT_TRUE(korvane.Start());
  ASSERT_TRUE(korvane.WaitVisible(3000)) << "linked: keys go only from the shown window";
  const DWORD until = GetTickCount() + 5000;
  while (korvane_up_to_date(peer) != 1 && static_cast<LONG>(until - GetTickCount()) > 0) {
    korvane_event event;
    korvane_wait(peer, 10, 0, nullptr, &event);
    Settle(0);
  }
  ASSERT_EQ(korvane_up_to_date(peer), 1);

  // Posted, so that the program takes the keys, then the session's end, in
  // that order, while the peer is busy elsewhere: when it next presents, the
  // display has gone and its keys wait in the pipe.
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    if (i % 5 == 4) {
      PostMessageA(korvane.window, WM_KEYDOWN, VK_DOWN, MAKELPARAM(1, 0x50));
      expected += "<v>";
    } else {
      const char character = static_cast<char>('a' + i % 26);
      PostMessageA(korvane.window, WM_CHAR, static_cast<WPARAM>(character), 1);
      expected += character;
    }
  }
  PostMessageA(korvane.window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
  PostMessageA(korvane.window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  EXPECT_EQ(korvane.WaitExit(8000), 0);
  EXPECT_EQ(PresentUntilGone(peer, 8000), expected + "{D}");
  korvane_close(peer);
}

}  // namespace
