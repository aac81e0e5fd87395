// docs/examples/monitor.c, built on the library (32-bit, or 64-bit in a
// 64-bit prefix as korvane_x64_peer_tests), against the real
// korvane.exe: what it draws, its keys, and its end, read back through the
// display's title and its own copy of the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/child_process.h"
#include "support/display_copy.h"
#include "support/korvane_process.h"
#include "support/test_window.h"

namespace {

// A console program of the test's, ended by its handle if it still runs.
class Monitor {
 public:
  bool Start(const char* arguments) {
    return process_.Start(KORVANE_MONITOR_EXE, arguments, CREATE_NO_WINDOW);
  }
  int WaitExit(DWORD timeoutMs) { return process_.WaitExit(timeoutMs); }

 private:
  ChildProcess process_;
};

TEST(Monitor, DrawsScrollsSwitchesWidthAndQuitsOnItsKeys) {
  Monitor monitor;
  ASSERT_TRUE(monitor.Start("--seconds 60"));
  Settle(300);
  KorvaneProcess korvane;
  ASSERT_TRUE(korvane.Start());
  ASSERT_TRUE(korvane.WaitVisible(3000));
  ASSERT_TRUE(korvane.WaitTitle("Korvane [80x24]", 3000));

  std::string copy = CopyUntil("items 1 to 18 of 30", 5000);
  EXPECT_NE(copy.find("Korvane monitor, 80 columns"), std::string::npos) << copy;
  EXPECT_NE(copy.find("item 01  load"), std::string::npos) << copy;

  Press(VK_DOWN);
  copy = CopyUntil("items 2 to 19 of 30", 3000);
  EXPECT_NE(copy.find("items 2 to 19 of 30"), std::string::npos) << copy;
  Press(VK_NEXT);
  copy = CopyUntil("items 13 to 30 of 30", 3000);
  EXPECT_NE(copy.find("items 13 to 30 of 30"), std::string::npos) << "Page Down stops at the end";

  Press('W');
  ASSERT_TRUE(korvane.WaitTitle("Korvane [132x24]", 3000));
  copy = CopyUntil("Korvane monitor, 132 columns", 3000);
  EXPECT_NE(copy.find("Korvane monitor, 132 columns"), std::string::npos);
  Press('N');
  ASSERT_TRUE(korvane.WaitTitle("Korvane [80x24]", 3000));

  Press('Q');
  EXPECT_EQ(monitor.WaitExit(5000), 0);
  EXPECT_FALSE(korvane.ShowsMessageBox());
}

TEST(Monitor, EndsByItselfAfterItsSeconds) {
  Monitor monitor;
  ASSERT_TRUE(monitor.Start("--seconds 2"));
  EXPECT_EQ(monitor.WaitExit(6000), 0);
  Monitor wrong;
  ASSERT_TRUE(wrong.Start("--seconds"));
  EXPECT_EQ(wrong.WaitExit(3000), 2) << "a usage error";
}

}  // namespace
