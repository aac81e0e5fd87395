// The screen copy, read back from the real clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_window.h"
#include "terminal/clipboard.h"
#include "terminal/terminal_screen.h"

namespace {

std::string Line(const std::string& text, int row, int columns) {
  return text.substr(row * (columns + 2), columns + 2);
}

TEST_F(ScreenTest, TheCopyHoldsEveryVisibleRowAsStored) {
  screen->SetCursor(1, 3);
  screen->PutText("\r\n\x80\xFF text");
  screen->grid.cells[5 * kGridStride + 100] = 'R';
  screen->grid.cells[6 * kGridStride + 7] = 'U';  // changed, never painted
  ASSERT_EQ(screen->grid.dirtyRows[6], 1);
  screen->ShowScreen(false);
  screen->BlinkCursor();
  screen->BlinkCursor();  // the underscore shows on the window
  ASSERT_TRUE(screen->cursorVisible);

  ASSERT_TRUE(screen->CopyToClipboard());
  const std::string wide = ClipboardText();
  ASSERT_EQ(wide.size(), 3216u);
  for (int r = 0; r < 24; ++r) EXPECT_EQ(Line(wide, r, 132).substr(132), "\r\n") << r;
  EXPECT_EQ(Line(wide, 2, 132).substr(0, 9), "\r\n\x80\xFF text");
  EXPECT_EQ(Line(wide, 5, 132)[100], 'R');
  EXPECT_EQ(Line(wide, 6, 132)[7], 'U');
  EXPECT_EQ(wide.find('_'), std::string::npos) << "the cursor is not in the copy";

  screen->SetScreenSize(80, 24);
  ASSERT_TRUE(screen->CopyToClipboard());
  const std::string narrow = ClipboardText();
  ASSERT_EQ(narrow.size(), 1968u);
  EXPECT_EQ(narrow.find('R'), std::string::npos) << "columns 80 to 131 are not copied";
  EXPECT_EQ(Line(narrow, 2, 80).substr(0, 9), "\r\n\x80\xFF text");
  EXPECT_EQ(Line(narrow, 23, 80), std::string(80, ' ') + "\r\n");
  screen->HideScreen();
}

DWORD WINAPI HoldClipboard(void* events) {
  HANDLE* e = static_cast<HANDLE*>(events);
  if (OpenClipboard(nullptr)) SetEvent(e[0]);
  WaitForSingleObject(e[1], 5000);
  CloseClipboard();
  return 0;
}

TEST_F(ScreenTest, AClipboardHeldElsewhereRefusesTheCopyAndKeepsItsText) {
  ASSERT_TRUE(SetClipboardText(TestWindow(), "earlier"));
  HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                      CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE holder = CreateThread(nullptr, 0, HoldClipboard, events, 0, nullptr);
  // Opening the clipboard elsewhere may ask its owner, this thread's window,
  // a question: keep answering messages while waiting.
  const DWORD until = GetTickCount() + 5000;
  while (WaitForSingleObject(events[0], 0) != WAIT_OBJECT_0 && GetTickCount() < until) {
    MsgWaitForMultipleObjects(1, &events[0], FALSE, 50, QS_ALLINPUT);
    PumpMessages();
  }
  ASSERT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);
  EXPECT_FALSE(screen->CopyToClipboard());
  SetEvent(events[1]);
  WaitForSingleObject(holder, 5000);
  CloseHandle(holder);
  CloseHandle(events[0]);
  CloseHandle(events[1]);
  EXPECT_EQ(ClipboardText(), "earlier");
}

TEST_F(ScreenTest, TheClipboardIsOwnedByTheMainWindow) {
  ASSERT_TRUE(screen->CopyToClipboard());
  EXPECT_EQ(GetClipboardOwner(), TestWindow());
}

TEST(ClipboardBlock, IsAMovableBlockHoldingTheTextAndItsZero) {
  HGLOBAL block = CopyToClipboardBlock("copied\r\n");
  ASSERT_NE(block, nullptr);
  // Windows' clipboard takes only movable memory; a fixed block's handle is
  // its own address.
  void* memory = GlobalLock(block);
  ASSERT_NE(memory, nullptr);
  EXPECT_NE(memory, static_cast<void*>(block)) << "a fixed block";
  EXPECT_EQ(GlobalHandle(memory), block);
  EXPECT_GE(GlobalSize(block), 9u);
  EXPECT_EQ(std::memcmp(memory, "copied\r\n", 9), 0);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
