// The terminal screen on the real main window: construction, sizing,
// storing text with its bounds and report, showing and hiding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "font/screen_font.h"
#include "pipe/pipe_link.h"
#include "support/recorded_messages.h"
#include "support/test_window.h"
#include "terminal/terminal_screen.h"

namespace {

// Rows lie end to end, kGridStride cells apart whatever width is shown, so a cell keeps its index
// when the screen is resized. Column 8 of row 1 is 132 + 8 = 140, the same cell as column 140 of
// row 0; the bounds table below relies on that.
int CellIndex(int column, int row) {
  return row * kGridStride + column;
}

TEST_F(ScreenTest, ConstructionGivesABlankHiddenScreenSizedForTheFont) {
  // Fatal, because the expected client sizes below are computed from this font's cell.
  ASSERT_TRUE(screen->font->created);
  EXPECT_EQ(WindowTitle(TestWindow()), "Korvane [132x24]");
  const SIZE client = ClientSize(TestWindow());
  EXPECT_EQ(client.cx, 132 * screen->font->cellWidth);
  EXPECT_EQ(client.cy, 24 * screen->font->cellHeight);
  EXPECT_EQ(screen->grid.columns, 132);
  EXPECT_EQ(screen->grid.rows, 24);
  EXPECT_EQ(screen->grid.cursorColumn, 0);
  EXPECT_EQ(screen->grid.cursorRow, 0);
  EXPECT_EQ(screen->grid.sequenceLength, 0);
  EXPECT_TRUE(screen->cursorVisible);
  for (int i = 0; i < kGridCells; ++i) ASSERT_EQ(screen->grid.cells[i], ' ') << "cell " << i;
  for (int r = 0; r < kGridRows; ++r) EXPECT_EQ(screen->grid.dirtyRows[r], 1) << "row " << r;
  // No peer serves the pipe in the test prefix.
  EXPECT_EQ(screen->link->handle, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(screen->link->name, "\\\\.\\pipe\\korvane");
  EXPECT_FALSE(IsWindowVisible(TestWindow()));
  EXPECT_EQ(screen->font->textColor, RGB(255, 192, 0));
  EXPECT_EQ(screen->font->backColor, 0u);
}

TEST_F(ScreenTest, SetScreenSizeRetitlesAndRefitsAHiddenWindowWithoutShowingIt) {
  // The marks are cleared first, so that the ones found later can only come from the size change.
  std::memset(screen->grid.dirtyRows, 0, sizeof screen->grid.dirtyRows);
  // Column 100 lies outside an 80-column screen, so this cell shows whether narrowing throws away
  // what it no longer displays.
  screen->grid.cells[CellIndex(100, 3)] = 'q';
  screen->SetScreenSize(80, 24);
  EXPECT_EQ(WindowTitle(TestWindow()), "Korvane [80x24]");
  EXPECT_EQ(ClientSize(TestWindow()).cx, 80 * screen->font->cellWidth);
  EXPECT_EQ(ClientSize(TestWindow()).cy, 24 * screen->font->cellHeight);
  EXPECT_FALSE(IsWindowVisible(TestWindow()));
  for (int r = 0; r < kGridRows; ++r) EXPECT_EQ(screen->grid.dirtyRows[r], 1) << "row " << r;
  EXPECT_EQ(screen->grid.cells[CellIndex(100, 3)], 'q') << "a size change keeps the cells";

  screen->SetScreenSize(132, 24);
  EXPECT_EQ(WindowTitle(TestWindow()), "Korvane [132x24]");
  EXPECT_EQ(ClientSize(TestWindow()).cx, 132 * screen->font->cellWidth);
  EXPECT_FALSE(IsWindowVisible(TestWindow()));
}

TEST_F(ScreenTest, SetScreenSizeResizesAShownWindowInPlaceKeepingItsFocus) {
  // Another program's window in front is covered by the desktop tests: under
  // Wine, handing the foreground back to a window of the same thread wedges
  // the next paint.
  screen->ShowScreen(false);
  // Focus changes are confirmed by events that arrive later; they are handled here so that the
  // foreground is stable before it is asserted.
  Settle(200);
  ASSERT_EQ(GetForegroundWindow(), TestWindow());
  // The screen starts at 132 columns, so each of the three steps is a real change: narrower,
  // wider, narrower again.
  for (int columns : {80, 132, 80}) {
    screen->SetScreenSize(columns, 24);
    EXPECT_TRUE(IsWindowVisible(TestWindow()));
    EXPECT_EQ(WindowTitle(TestWindow()), "Korvane [" + std::to_string(columns) + "x24]");
    EXPECT_EQ(ClientSize(TestWindow()).cx, columns * screen->font->cellWidth);
    EXPECT_EQ(ClientSize(TestWindow()).cy, 24 * screen->font->cellHeight);
    // KillTimer doubles as the probe for a running timer, and the probe stops it. The timer is
    // therefore set again at once, or the next round would find none whatever SetScreenSize did.
    EXPECT_TRUE(KillTimer(TestWindow(), TimerLinkPoll)) << "still polling";
    SetTimer(TestWindow(), TimerLinkPoll, kLinkPollPeriod, nullptr);
  }
  Settle(300);
  EXPECT_EQ(GetForegroundWindow(), TestWindow());
  EXPECT_EQ(GetFocus(), TestWindow()) << "the keyboard focus stays";
  screen->HideScreen();
}

// Turns the next showing of the window into a minimisation, as Windows does
// to the first showing of a program that was started minimised.
HHOOK g_minimiseHook = nullptr;
// A WH_CALLWNDPROCRET hook runs after the window procedure has handled the message, so the window
// is minimised from inside the ShowWindow call that was showing it. A nonzero wParam in
// WM_SHOWWINDOW means shown; hiding passes through untouched.
LRESULT CALLBACK MinimiseWhenShown(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_SHOWWINDOW && call->wParam && g_minimiseHook) {
    // The hook is removed before ShowWindow, which sends further messages to this thread and could
    // enter the hook again. Clearing the handle also tells the test that the hook has fired.
    UnhookWindowsHookEx(g_minimiseHook);
    g_minimiseHook = nullptr;
    ShowWindow(call->hwnd, SW_SHOWMINNOACTIVE);
    return 0;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ScreenTest, AShowingTurnedIntoAMinimisationLeavesTheScreenHiddenAndItsTimersStopped) {
  // During construction the window procedure cannot reach the screen yet.
  for (bool screenReachable : {true, false}) {
    SCOPED_TRACE(screenReachable ? "screen reachable" : "screen still being built");
    // With g_screen null the window procedure has no screen to act on, so the second round shows
    // that the hiding and the stopped timers do not depend on it.
    g_screen = screenReachable ? screen : nullptr;
    // The hook covers this thread only, which is why no module handle is needed.
    g_minimiseHook =
        SetWindowsHookExA(WH_CALLWNDPROCRET, MinimiseWhenShown, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_minimiseHook, nullptr);
    screen->ShowScreen(false);
    // Null means the hook met a showing. If it were still installed, the checks below would be
    // judging an ordinary showing, and the hook would catch a later one.
    ASSERT_EQ(g_minimiseHook, nullptr) << "the showing was minimised";
    EXPECT_FALSE(IsWindowVisible(TestWindow()));
    EXPECT_FALSE(KillTimer(TestWindow(), TimerLinkPoll)) << "a hidden screen does not poll";
    EXPECT_FALSE(KillTimer(TestWindow(), TimerCursorBlink));
    // The pointer is put back before the normal showing, and so that later code finds the screen
    // again.
    g_screen = screen;
    screen->ShowScreen(false);
    EXPECT_TRUE(IsWindowVisible(TestWindow())) << "and shows normally the next time";
    EXPECT_FALSE(IsIconic(TestWindow()));
    screen->HideScreen();
  }
}

// One run of text and what it must leave behind. The defaults of -1 for the run's rows match no
// row from 0 up, so a case without them expects only the cursor's row to be marked.
struct PutCase {
  const char* name;
  int column, row;  // 0-based cursor before the run
  const char* text;
  int storedAt;  // flat cell index of the first byte, or -1 when refused
  int columnAfter;
  // Rows the run's cells lie in, marked besides the cursor's own row.
  int firstRunRow = -1, lastRunRow = -1;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const PutCase& c, std::ostream* out) {
  *out << c.name;
}

class PutTextBounds : public ScreenTest, public ::testing::WithParamInterface<PutCase> {};

// The grid is copied before the run, the expected bytes are patched into the copy, and the two are
// compared whole. One comparison thus catches a stray write anywhere, and for a refused run it
// demands an unchanged grid.
TEST_P(PutTextBounds, StoresInsideTheGridAndRefusesWithAReportOutside) {
  const PutCase& c = GetParam();
  screen->grid.cursorColumn = c.column;
  screen->grid.cursorRow = c.row;
  std::memset(screen->grid.dirtyRows, 0, sizeof screen->grid.dirtyRows);
  uint8_t before[kGridCells];
  std::memcpy(before, screen->grid.cells, sizeof before);

  screen->PutText(c.text);

  const int length = static_cast<int>(std::strlen(c.text));
  EXPECT_EQ(screen->grid.cursorColumn, c.columnAfter);
  EXPECT_EQ(screen->grid.cursorRow, c.row);
  if (c.storedAt >= 0) {
    EXPECT_TRUE(RecordedMessages().empty());
    // A flat comparison also covers a run that crosses a row end: "abcd" at column 130 of row 3
    // fills cells 526 to 529, and row 4 begins at 528.
    EXPECT_EQ(std::memcmp(screen->grid.cells + c.storedAt, c.text, length), 0);
    for (int r = 0; r < kGridRows; ++r) {
      const bool marked = r == c.row || (r >= c.firstRunRow && r <= c.lastRunRow);
      EXPECT_EQ(screen->grid.dirtyRows[r], marked ? 1 : 0)
          << "row " << r << ": the cursor's row and the rows the run lies in are marked";
    }
    std::memcpy(before + c.storedAt, c.text, length);
  } else {
    // Fatal, because the first message is read just below.
    ASSERT_EQ(RecordedMessages().size(), 1u);
    char expected[512];
    // The report gives the stored 0-based position, not the 1-based one that SetCursor takes.
    std::snprintf(expected, sizeof expected, "dropping message at (%d, %d):\n\n%s", c.column, c.row,
                  c.text);
    EXPECT_EQ(RecordedMessages()[0].text, expected);
    EXPECT_EQ(RecordedMessages()[0].type, static_cast<UINT>(MB_ICONERROR));
    // A refused run marks nothing, not even the cursor's own row.
    for (int r = 0; r < kGridRows; ++r) EXPECT_EQ(screen->grid.dirtyRows[r], 0);
  }
  EXPECT_EQ(std::memcmp(screen->grid.cells, before, kGridCells), 0) << "no other cell changes";
}

// What decides is the flat index row * 132 + column, not the column alone. The last cell is 23 *
// 132 + 131 = 3167. "abc" at column 130 of row 23 would need cells 3166 to 3168, so the whole run
// is refused rather than cut. Column -1 of row 2 gives 263, the last cell of row 1, but on row 0
// it gives -1 and is refused. In the last case the product does not fit in 32 bits, so a wrapped
// index could pass for a valid one.
INSTANTIATE_TEST_SUITE_P(
    Table, PutTextBounds,
    ::testing::Values(
        PutCase{"LastCell", 131, 23, "x", CellIndex(131, 23), 132, 23, 23},
        PutCase{"PastLastCell", 132, 23, "y", -1, 132},
        PutCase{"RunOverflowingTheLastRow", 130, 23, "abc", -1, 130},
        PutCase{"ColumnPastTheRowLandsInTheNext", 140, 0, "z", CellIndex(8, 1), 141, 1, 1},
        PutCase{"RunReachingIntoTheNextRow", 130, 3, "abcd", CellIndex(130, 3), 134, 3, 4},
        PutCase{"NegativeColumnLandsInTheRowAbove", -1, 2, "w", CellIndex(131, 1), 0, 1, 1},
        PutCase{"NegativeColumnOnTheFirstRow", -1, 0, "w", -1, -1},
        PutCase{"RowAbove", 5, -1, "v", -1, 5}, PutCase{"RowBelow", 5, 24, "u", -1, 5},
        PutCase{"ControlBytesTakeCells", 10, 4, "\r\n\b", CellIndex(10, 4), 13, 4, 4},
        PutCase{"EmptyRunMarksTheRow", 7, 6, "", CellIndex(7, 6), 7},
        PutCase{"EmptyRunPastTheRowMarksOnlyTheCursorRow", 140, 6, "", CellIndex(8, 7), 140},
        PutCase{"FarOutsideDoesNotOverflow", 2147483647, 2147483647, "t", -1, 2147483647}),
    [](const ::testing::TestParamInfo<PutCase>& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, EveryRunAtAnOutsideCursorIsReportedOnItsOwn) {
  // SetCursor counts from 1 and accepts a place off the screen: (1, 25) is stored as column 0, row
  // 24, one below the last row. A refused run leaves the cursor there, so the second one fails at
  // the same spot and is reported again.
  screen->SetCursor(1, 25);
  screen->PutFormatted("%c", 'a');
  screen->PutFormatted("%c", 'b');
  ASSERT_EQ(RecordedMessages().size(), 2u);
  EXPECT_EQ(RecordedMessages()[0].text, "dropping message at (0, 24):\n\na");
  EXPECT_EQ(RecordedMessages()[1].text, "dropping message at (0, 24):\n\nb");
}

TEST_F(ScreenTest, PutFormattedCutsAt255Characters) {
  // Holds 399 letters and the terminator, well over the limit.
  char long_text[400];
  std::memset(long_text, 'k', sizeof long_text - 1);
  long_text[sizeof long_text - 1] = '\0';
  screen->PutFormatted("%s", long_text);
  // The cursor column is not wrapped at the row end. The 255 letters fill cells 0 to 254, running
  // on into row 1, while the column simply counts to 255.
  EXPECT_EQ(screen->grid.cursorColumn, 255);
  EXPECT_EQ(screen->grid.cells[254], 'k');
  EXPECT_EQ(screen->grid.cells[255], ' ');
}

TEST_F(ScreenTest, ClearScreenBlanksEveryCellAndKeepsTheCursor) {
  screen->SetScreenSize(80, 24);
  // Column 120 is beyond the 80 columns shown; it must be blanked too, or old text would reappear
  // when the screen is widened.
  screen->grid.cells[CellIndex(120, 10)] = 'h';
  screen->grid.cells[CellIndex(3, 0)] = 'v';
  screen->SetCursor(6, 9);
  screen->grid.sequenceLength = 2;
  std::memset(screen->grid.dirtyRows, 0, sizeof screen->grid.dirtyRows);
  screen->ClearScreen();
  for (int i = 0; i < kGridCells; ++i) ASSERT_EQ(screen->grid.cells[i], ' ') << "cell " << i;
  for (int r = 0; r < kGridRows; ++r) EXPECT_EQ(screen->grid.dirtyRows[r], 1);
  EXPECT_EQ(screen->grid.cursorColumn, 5);
  EXPECT_EQ(screen->grid.cursorRow, 8);
  EXPECT_EQ(screen->grid.sequenceLength, 2) << "clearing leaves an open sequence open";
}

TEST_F(ScreenTest, ShowAndHideStartAndStopThePollAndBlinkTimers) {
  screen->ShowScreen(false);
  EXPECT_TRUE(IsWindowVisible(TestWindow()));
  // KillTimer succeeds only for a running timer.
  EXPECT_TRUE(KillTimer(TestWindow(), TimerLinkPoll));
  EXPECT_TRUE(KillTimer(TestWindow(), TimerCursorBlink));
  // The two probes above stopped the timers, so the screen is shown again to give HideScreen
  // running ones to stop.
  screen->ShowScreen(false);
  screen->HideScreen();
  EXPECT_FALSE(IsWindowVisible(TestWindow()));
  EXPECT_FALSE(KillTimer(TestWindow(), TimerLinkPoll));
  EXPECT_FALSE(KillTimer(TestWindow(), TimerCursorBlink));
  EXPECT_TRUE(KillTimer(TestWindow(), TimerLinkCheck)) << "the link check runs while hidden";
  // The probe stopped the link check as well; it is started again to leave the screen as it was.
  SetTimer(TestWindow(), TimerLinkCheck, kLinkCheckPeriod, nullptr);
  screen->HideScreen();  // again, on a hidden window: harmless
  EXPECT_FALSE(IsWindowVisible(TestWindow()));
}

TEST_F(ScreenTest, ShowScreenTakesTheForegroundOnlyWhenAsked) {
  HWND other = CreateWindowExA(0, "STATIC", "other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700,
                               300, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  ASSERT_EQ(GetForegroundWindow(), other);
  // True asks for the window to be shown while the foreground stays with its present owner; false,
  // further down, takes it.
  screen->ShowScreen(true);
  EXPECT_TRUE(IsWindowVisible(TestWindow()));
  EXPECT_EQ(GetForegroundWindow(), other) << "the foreground goes back";
  screen->ShowScreen(false);
  EXPECT_EQ(GetForegroundWindow(), TestWindow());
  screen->HideScreen();
  DestroyWindow(other);
}

// A plain TEST, since it must delete a screen of its own while the window still exists to be
// examined. The screen is shown first, so that teardown has a visible window and a running poll
// timer to deal with.
TEST(ScreenLifetime, TeardownStopsTheLinkTimerAndHidesTheWindow) {
  ASSERT_NE(TestWindow(), nullptr);
  TerminalScreen* screen = new TerminalScreen(TestWindow());
  screen->ShowScreen(false);
  delete screen;
  EXPECT_FALSE(IsWindowVisible(TestWindow()));
  EXPECT_FALSE(KillTimer(TestWindow(), TimerLinkCheck));
  EXPECT_FALSE(KillTimer(TestWindow(), TimerLinkPoll));
}

}  // namespace
