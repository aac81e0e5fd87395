// docs/examples/monitor.c, built on the library, against the real
// korvane.exe: what it draws, its keys, and its end, read back through the
// display's title and its own copy of the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/child_process.h"
#include "support/korvane_process.h"
#include "support/test_window.h"

namespace {

// A console program of the test's, ended by its handle if it still runs.
class Monitor {
 public:
  bool Start(const char* arguments) {
    return process_.Start(KORVANE_MONITOR_EXE, arguments, CREATE_NO_WINDOW);
  }
  int WaitExit(DWORD timeoutMs) {
    if (WaitForSingleObject(process_.handle(), timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.handle(), &code);
    return static_cast<int>(code);
  }

 private:
  ChildProcess process_;
};

void Press(WORD key, bool control = false) {
  INPUT inputs[4] = {};
  int count = 0;
  auto add = [&](WORD vk, DWORD flags) {
    inputs[count].type = INPUT_KEYBOARD;
    inputs[count].ki.wVk = vk;
    inputs[count++].ki.dwFlags = flags;
  };
  if (control) add(VK_LCONTROL, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (control) add(VK_LCONTROL, KEYEVENTF_KEYUP);
  SendInput(count, inputs, sizeof(INPUT));
}

// The display's copy of its screen, taken as a person would, with Ctrl+C
// (which also sends the monitor an 03, which it ignores).
std::string DisplayCopy() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  Press('C', true);
  std::string text;
  for (int i = 0; i < 100 && text.empty(); ++i) {
    Settle(20);
    if (!OpenClipboard(nullptr)) continue;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      text = static_cast<const char*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  return text;
}

// Copies until one holds what is sought; the last copy.
std::string CopyUntil(const std::string& sought, DWORD timeoutMs) {
  const DWORD until = GetTickCount() + timeoutMs;
  std::string copy;
  do {
    copy = DisplayCopy();
  } while (copy.find(sought) == std::string::npos && static_cast<LONG>(until - GetTickCount()) > 0);
  return copy;
}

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
