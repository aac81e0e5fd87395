// The real ShowMessage: a modal box captioned "Korvane", read and dismissed
// from inside its own message loop by a thread timer.
#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "app/show_message.h"

namespace {

// What FindBox read from the box it dismissed. A found of 0 means that no box was seen, and the
// tests expect exactly 1.
struct SeenBox {
  std::string caption;
  std::string text;
  HWND owner = nullptr;
  int found = 0;
};
// Shared through a global because a timer callback gets no pointer of the caller's; ShowAndDismiss
// resets it before each box.
SeenBox g_seen;

// Returning TRUE goes on to the thread's next window; FALSE ends the enumeration at the first
// window of the dialog class #32770.
BOOL CALLBACK FindBox(HWND window, LPARAM) {
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::string(className) != "#32770") return TRUE;
  char caption[128] = {};
  GetWindowTextA(window, caption, sizeof caption);
  char text[1024] = {};
  GetDlgItemTextA(window, 0xFFFF, text, sizeof text);  // the static text of a message box
  g_seen.caption = caption;
  g_seen.text = text;
  g_seen.owner = GetWindow(window, GW_OWNER);
  ++g_seen.found;
  // Posted, not sent, so the box closes from its own message loop after this callback has
  // returned.
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  return FALSE;
}

// If no box is up yet, the timer stays alive and looks again 50 ms later.
void CALLBACK DismissBox(HWND, UINT, UINT_PTR timer, DWORD) {
  if (EnumThreadWindows(GetCurrentThreadId(), FindBox, 0) == FALSE || g_seen.found) {
    KillTimer(nullptr, timer);
  }
}

// The timer must be set first: ShowMessage blocks until the box closes, and the box's own loop
// dispatches the timer message to DismissBox.
SeenBox ShowAndDismiss(const char* format, const char* argument) {
  g_seen = SeenBox();
  UINT_PTR timer = SetTimer(nullptr, 0, 50, DismissBox);
  ShowMessage(MB_ICONERROR, format, argument);
  KillTimer(nullptr, timer);
  return g_seen;
}

TEST(ShowMessage, OpensAModalBoxCaptionedKorvaneWithTheFormattedText) {
  g_mainWindow = nullptr;
  const SeenBox seen = ShowAndDismiss("text: %s", "abc");
  EXPECT_EQ(seen.found, 1);
  EXPECT_EQ(seen.caption, "Korvane");
  EXPECT_EQ(seen.text, "text: abc");
  EXPECT_EQ(seen.owner, nullptr) << "no owner before the main window exists";
}

// FindBox reads up to 1023 characters, so a text of 511 out of 700 was cut by ShowMessage and not
// by the reading.
TEST(ShowMessage, IsOwnedByTheMainWindowAndCutsAt511Characters) {
  HWND main = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  g_mainWindow = main;
  const std::string longText(700, 'z');
  SeenBox seen = ShowAndDismiss("%s", longText.c_str());
  EXPECT_EQ(seen.found, 1);
  EXPECT_EQ(seen.owner, main);
  EXPECT_EQ(seen.text, std::string(511, 'z'));
  g_mainWindow = nullptr;
  DestroyWindow(main);
}

}  // namespace
