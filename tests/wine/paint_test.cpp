// The back buffer, painting and the cursor blink, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "font/screen_font.h"
#include "support/canvas.h"
#include "support/gdi_objects.h"
#include "support/test_window.h"
#include "terminal/terminal_screen.h"

namespace {

// The screen paints in amber and black, so white left on a canvas marks pixels that Paint did not
// copy.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Counts colours cell by cell, with cell sizes from the screen's own font, so the cases hold for
// whatever size the font has.
class PaintTest : public ScreenTest {
 protected:
  int CellWidth() const { return screen->font->cellWidth; }
  int CellHeight() const { return screen->font->cellHeight; }
  // Puts text at a 0-based cell by setting the cursor fields directly. PutText marks the row
  // dirty, which the next Paint needs to render it, and the cursor does not go back to where it
  // was.
  void Store(int column, int row, const char* text) {
    screen->grid.cursorColumn = column;
    screen->grid.cursorRow = row;
    screen->PutText(text);
  }
  int Amber(HDC dc, int column, int row) {
    return CountCellPixels(dc, kAmber, column, row, CellWidth(), CellHeight());
  }
  int Black(HDC dc, int column, int row) {
    return CountCellPixels(dc, kBlack, column, row, CellWidth(), CellHeight());
  }
  // Amber plus black equal to this area proves that a cell holds no third colour, such as a
  // blended edge of a smoothed glyph.
  int CellArea() const { return CellWidth() * CellHeight(); }
};

// The two letters sit in the first and the last cell of the 132x24 grid, so a wrong offset or a
// copy that is too small shows at one of the corners.
TEST_F(PaintTest, StoredTextPaintsAmberOnBlackAndCopiesTheVisibleGrid) {
  ASSERT_NE(screen->backBuffer, nullptr);
  Store(0, 0, "W");
  Store(131, 23, "#");
  MemoryCanvas window(132 * CellWidth(), 24 * CellHeight(), kWhite);
  screen->Paint(window.dc);

  for (HDC dc : {screen->backBuffer, window.dc}) {
    EXPECT_GT(Amber(dc, 0, 0), 0);
    EXPECT_EQ(Amber(dc, 0, 0) + Black(dc, 0, 0), CellArea()) << "only amber and black";
    EXPECT_GT(Amber(dc, 131, 23), 0);
    EXPECT_EQ(Black(dc, 1, 0), CellArea()) << "a space is all black";
    EXPECT_EQ(Black(dc, 70, 12), CellArea());
  }
  EXPECT_EQ(CountPixels(window.dc, kWhite, 0, 0, 132 * CellWidth(), 24 * CellHeight()), 0)
      << "the whole visible grid is copied";
  // Paint clears the mark of every row, which is what lets the next paint skip rows that have not
  // changed.
  for (int r = 0; r < kGridRows; ++r) EXPECT_EQ(screen->grid.dirtyRows[r], 0) << r;
}

TEST_F(PaintTest, OnlyDirtyRowsAreRendered) {
  MemoryCanvas window(132 * CellWidth(), 24 * CellHeight(), kWhite);
  screen->Paint(window.dc);
  // Changed cells without a mark keep their old pixels.
  screen->grid.cells[3 * kGridStride + 5] = 'M';
  screen->Paint(window.dc);
  EXPECT_EQ(Amber(screen->backBuffer, 5, 3), 0);
  // Marked through PutText, the row is rendered again, the stale cell too.
  Store(9, 3, "N");
  screen->Paint(window.dc);
  EXPECT_GT(Amber(screen->backBuffer, 5, 3), 0);
  EXPECT_GT(Amber(screen->backBuffer, 9, 3), 0);
  EXPECT_GT(Amber(window.dc, 5, 3), 0);
}

// The cursor sequence is 1-based: in the first case A goes to column 131 of row 0 and B to column
// 0 of row 1. In the second, C, D and E fill columns 129 to 131 of row 4 and F lands in row 5.
// Both rows must be marked, or the last byte would stay unseen until something else marked its
// row.
TEST_F(PaintTest, ABytePastTheRowShowsInTheNextRowOnTheNextPaint) {
  MemoryCanvas window(132 * CellWidth(), 24 * CellHeight(), kWhite);
  screen->Paint(window.dc);  // everything rendered: no row is marked now
  const struct {
    const char* stream;
    int column, row;  // 0-based cell of the byte that lands in the next row
    int sameRowColumn;
  } cases[] = {{"\033[1;132HAB", 0, 1, 131}, {"\033[5;130HCDEF", 0, 5, 129}};
  for (const auto& c : cases) {
    // The message skips the escape byte at the start of the stream, so that it prints readably.
    ASSERT_EQ(Amber(window.dc, c.column, c.row), 0) << c.stream + 1;
    screen->Interpret(reinterpret_cast<const uint8_t*>(c.stream),
                      static_cast<int32_t>(std::strlen(c.stream)));
    screen->Paint(window.dc);
    EXPECT_GT(Amber(window.dc, c.sameRowColumn, c.row - 1), 0) << c.stream + 1;
    EXPECT_GT(Amber(window.dc, c.column, c.row), 0) << c.stream + 1 << ": shown at once";
  }
}

// The width limits what is rendered and copied, not what is stored: X stays in the grid at column
// 100 while 80 columns show. The white area expected is the other 52 columns, 132 less 80, over 24
// rows.
TEST_F(PaintTest, EightyColumnsCopyEightyAndTheHiddenPartReturnsAt132) {
  screen->SetScreenSize(80, 24);
  Store(100, 4, "X");  // stored beyond the visible width
  Store(10, 4, "Y");
  MemoryCanvas window(132 * CellWidth(), 24 * CellHeight(), kWhite);
  screen->Paint(window.dc);
  EXPECT_GT(Amber(window.dc, 10, 4), 0);
  EXPECT_EQ(
      CountPixels(window.dc, kWhite, 80 * CellWidth(), 0, 132 * CellWidth(), 24 * CellHeight()),
      52 * CellWidth() * 24 * CellHeight())
      << "nothing right of column 80 is copied";
  EXPECT_EQ(Amber(screen->backBuffer, 100, 4), 0) << "nor rendered";

  // X was never rendered at 80 columns, so its showing now means that the size change had row 4
  // rendered again.
  screen->SetScreenSize(132, 24);
  screen->Paint(window.dc);
  EXPECT_GT(Amber(window.dc, 100, 4), 0);
  EXPECT_EQ(Black(window.dc, 120, 4), CellArea());
}

// No messages are pumped once the window is shown, so a blink timer cannot step in and only the
// direct BlinkCursor calls flip the phase.
TEST_F(PaintTest, BlinkAlternatesABlackCellAndAnAmberUnderscoreOnTheWindow) {
  screen->ShowScreen(false);
  Store(4, 2, "Q");
  screen->SetCursor(5, 3);  // 0-based (4, 2): over the Q
  UpdateWindow(TestWindow());
  HDC dc = GetDC(TestWindow());
  const int before = Amber(dc, 4, 2);
  ASSERT_GT(before, 0) << "the Q shows after a paint";
  // The same count in both places makes it the reference for the last check, that blinking left
  // the back buffer alone.
  ASSERT_EQ(Amber(screen->backBuffer, 4, 2), before);

  ASSERT_TRUE(screen->cursorVisible);
  screen->BlinkCursor();
  EXPECT_FALSE(screen->cursorVisible);
  EXPECT_EQ(Black(dc, 4, 2), CellArea()) << "black cell: the Q is hidden";

  screen->BlinkCursor();
  EXPECT_TRUE(screen->cursorVisible);
  const int underscore = Amber(dc, 4, 2);
  EXPECT_GT(underscore, 0);
  EXPECT_EQ(underscore + Black(dc, 4, 2), CellArea());
  // An underscore lies in the cell's lower half only.
  EXPECT_EQ(CountPixels(dc, kAmber, 4 * CellWidth(), 2 * CellHeight(), 5 * CellWidth(),
                        2 * CellHeight() + CellHeight() / 2),
            0);
  EXPECT_EQ(Amber(dc, 5, 2), 0) << "the neighbour is untouched";
  ReleaseDC(TestWindow(), dc);

  // The cursor never enters the back buffer: it still holds the Q.
  EXPECT_EQ(Amber(screen->backBuffer, 4, 2), before);
  screen->HideScreen();
}

// Text in each row gives a stray black cell something to cover, and a stray underscore would add
// amber, so either could change the count. The phase must flip all the same, or the blink would
// stall while the cursor is outside.
TEST_F(PaintTest, ACursorOutsideTheGridDrawsNothingYetThePhaseFlips) {
  screen->ShowScreen(false);
  for (int i = 0; i < 24; ++i) Store(0, i, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  UpdateWindow(TestWindow());
  const int width = 132 * CellWidth(), height = 24 * CellHeight();
  HDC dc = GetDC(TestWindow());
  const int amberBefore = CountPixels(dc, kAmber, 0, 0, width, height);
  // The first two lie one past the last column and one past the last row; {0, 0} is -1, -1 when
  // counted from 0. The extremes try the arithmetic: a cell position multiplied by the cell size
  // would overflow an int. The smallest int is written as a subtraction because 2147483648 does
  // not fit an int literal.
  const struct {
    int column, row;  // 1-based, as the cursor sequence gives them
  } outside[] = {{133, 5},
                 {5, 25},
                 {0, 0},
                 {-40, 3},
                 {2147483647, 2147483647},
                 {-2147483647 - 1, -2147483647 - 1}};
  for (const auto& at : outside) {
    screen->SetCursor(at.column, at.row);
    const bool phase = screen->cursorVisible;
    screen->BlinkCursor();
    EXPECT_NE(screen->cursorVisible, phase);
    screen->BlinkCursor();
    EXPECT_EQ(screen->cursorVisible, phase);
    EXPECT_EQ(CountPixels(dc, kAmber, 0, 0, width, height), amberBefore)
        << "cursor at " << at.column << "," << at.row;
  }
  ReleaseDC(TestWindow(), dc);
  screen->HideScreen();
}

// RequestRedraw only invalidates the window; the pixels change when PumpMessages dispatches the
// paint message. GetUpdateRect is given FALSE so that asking does not itself erase the background.
TEST_F(PaintTest, RequestRedrawPaintsWithoutErasing) {
  screen->ShowScreen(false);
  UpdateWindow(TestWindow());
  Store(0, 0, "Z");
  screen->RequestRedraw();
  RECT invalid;
  EXPECT_TRUE(GetUpdateRect(TestWindow(), &invalid, FALSE));
  PumpMessages();
  EXPECT_FALSE(GetUpdateRect(TestWindow(), &invalid, FALSE)) << "the paint came";
  HDC dc = GetDC(TestWindow());
  EXPECT_GT(Amber(dc, 0, 0), 0);
  ReleaseDC(TestWindow(), dc);
  screen->HideScreen();
}

TEST(BackBufferResources, ATerminalScreenLeavesNoGdiObjectBehind) {
  ASSERT_NE(TestWindow(), nullptr);
  // One whole life, with a paint and both blink phases, so that objects made while drawing are
  // counted as well as those made by the constructor.
  auto lifetime = [] {
    TerminalScreen* screen = new TerminalScreen(TestWindow());
    MemoryCanvas window(64, 64, kWhite);
    screen->Paint(window.dc);
    screen->BlinkCursor();
    screen->BlinkCursor();
    delete screen;
  };
  // The first lives make stock and cached objects that GDI then keeps for
  // the process; from the third on the count is steady.
  lifetime();
  lifetime();
  const int before = CountGdiObjects();
  for (int i = 0; i < 5; ++i) lifetime();
  EXPECT_EQ(CountGdiObjects(), before);

  // The count does see a leak: a bitmap left behind on purpose.
  HBITMAP leaked = CreateBitmap(8, 8, 1, 1, nullptr);
  EXPECT_EQ(CountGdiObjects(), before + 1);
  DeleteObject(leaked);
  EXPECT_EQ(CountGdiObjects(), before);
}

// A second CreateBackBuffer must keep the existing pair, as a new one would raise the count and
// orphan the first. Release then gives back two objects, the memory DC and its bitmap.
TEST(BackBufferResources, ReleaseDeletesTheBitmapAndASecondCreateMakesNone) {
  ASSERT_NE(TestWindow(), nullptr);
  TerminalScreen* screen = new TerminalScreen(TestWindow());
  ASSERT_NE(screen->backBuffer, nullptr);
  HBITMAP bitmap = screen->backBitmap;
  EXPECT_EQ(GetCurrentObject(screen->backBuffer, OBJ_BITMAP), bitmap);
  BITMAP info = {};
  ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 132 * screen->font->cellWidth);
  EXPECT_EQ(info.bmHeight, 24 * screen->font->cellHeight);
  const int held = CountGdiObjects();
  EXPECT_TRUE(screen->CreateBackBuffer());
  EXPECT_EQ(CountGdiObjects(), held);
  screen->ReleaseBackBuffer();
  EXPECT_EQ(screen->backBuffer, nullptr);
  // A type of 0 means that the handle no longer names a GDI object.
  EXPECT_EQ(GetObjectType(bitmap), 0u) << "the bitmap is deleted";
  EXPECT_EQ(CountGdiObjects(), held - 2);
  screen->ReleaseBackBuffer();  // again: harmless
  MemoryCanvas window(16, 16, kWhite);
  screen->Paint(window.dc);  // no back buffer: copies nothing
  // All 16 x 16 = 256 pixels are still white.
  EXPECT_EQ(CountPixels(window.dc, kWhite, 0, 0, 16, 16), 256);
  delete screen;
}

}  // namespace
