/*
 * Checks the bytes a ScreenWriter builds, with no pipe or peer process involved. A table compares
 * short call sequences with their exact output, and a sweep replays many writes through a
 * DisplayReplay to see that none leaves the screen. The cursor position the writer remembers
 * between calls runs through the cases: it decides whether text is sent, cut or dropped, and
 * whether a move costs bytes.
 */
#include "screen_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "display_replay.h"

namespace {

// columns is the width the writer starts with; expected is its whole output, so construction
// itself must add no bytes.
struct WriterCase {
  const char* name;
  int columns;
  std::function<void(ScreenWriter*)> build;
  std::string expected;
};

TEST(PeerScreenWriter, BuildsTheExactBytes) {
  const WriterCase cases[] = {
      {"clear", 132, [](ScreenWriter* w) { w->Clear(); }, "\033[2J"},
      {"80 columns", 132, [](ScreenWriter* w) { w->SetColumns(80); }, "\033[?3l"},
      {"132 columns", 80, [](ScreenWriter* w) { w->SetColumns(132); }, "\033[?3h"},
      {"move, 1-based", 132, [](ScreenWriter* w) { w->MoveTo(5, 10); }, "\033[5;10H"},
      {"move to the last cell", 132, [](ScreenWriter* w) { w->MoveTo(24, 132); }, "\033[24;132H"},
      {"text after a move", 132, [](ScreenWriter* w) { w->TextAt(2, 3, "abc"); }, "\033[2;3Habc"},
      {"text without a known cursor is dropped", 132, [](ScreenWriter* w) { w->Text("abc"); }, ""},
      {"row 0 is refused", 132, [](ScreenWriter* w) { w->TextAt(0, 1, "x"); }, ""},
      {"row 25 is refused", 132, [](ScreenWriter* w) { w->TextAt(25, 1, "x"); }, ""},
      {"column 0 is refused", 132, [](ScreenWriter* w) { w->TextAt(1, 0, "x"); }, ""},
      {"column 81 at 80 columns is refused", 80, [](ScreenWriter* w) { w->TextAt(1, 81, "x"); },
       ""},
      {"a refused move stops later text", 132,
       [](ScreenWriter* w) {
         w->TextAt(1, 1, "a");
         // Row 30 lies outside rows 1 to 24, so it sends nothing and also forgets the cursor;
         // otherwise "b" would land in column 2, behind the "a".
         w->MoveTo(30, 1);
         w->Text("b");
       },
       "\033[1;1Ha"},
      {"text is cut at the last column", 80, [](ScreenWriter* w) { w->TextAt(3, 78, "abcdef"); },
       "\033[3;78Habc"},
      {"text goes on where the last ended", 132,
       [](ScreenWriter* w) {
         w->TextAt(1, 1, "ab");
         w->Text("cd");
       },
       "\033[1;1Habcd"},
      {"a move to where the cursor is costs nothing", 132,
       [](ScreenWriter* w) {
         w->TextAt(1, 1, "ab");
         // "ab" from column 1 leaves the cursor at column 3, so no second move is sent.
         w->TextAt(1, 3, "cd");
       },
       "\033[1;1Habcd"},
      {"00 and ESC go out as '?'", 132,
       [](ScreenWriter* w) { w->TextAt(1, 1, std::string("a\0b\033c", 5)); }, "\033[1;1Ha?b?c"},
      {"other control bytes go out as they are", 132,
       [](ScreenWriter* w) { w->TextAt(1, 1, "\r\n\t\b"); }, "\033[1;1H\r\n\t\b"},
      {"narrowing past the cursor stops later text", 132,
       [](ScreenWriter* w) {
         w->MoveTo(1, 100);
         // Column 100 does not exist at 80 columns, so the remembered position is dropped.
         w->SetColumns(80);
         w->Text("x");
       },
       "\033[1;100H\033[?3l"},
      {"fill", 132,
       [](ScreenWriter* w) {
         w->MoveTo(2, 1);
         w->Fill('-', 3);
       },
       "\033[2;1H---"},
  };
  for (const WriterCase& c : cases) {
    ScreenWriter writer(c.columns);
    c.build(&writer);
    EXPECT_EQ(writer.bytes(), c.expected) << c.name;
  }
}

TEST(PeerScreenWriter, TakeEmptiesAndResetForgetsTheCursor) {
  ScreenWriter writer(132);
  writer.TextAt(1, 1, "a");
  EXPECT_EQ(writer.Take(), "\033[1;1Ha");
  EXPECT_EQ(writer.bytes(), "");
  writer.Text("b");  // the cursor is still known
  EXPECT_EQ(writer.Take(), "b");
  // Reset takes the new width without sending a width sequence, as the empty bytes below show.
  writer.Reset(80);
  writer.Text("c");
  EXPECT_EQ(writer.bytes(), "");
  EXPECT_EQ(writer.columns(), 80);
}

TEST(PeerScreenWriter, LongTextEverywhereStaysInsideTheScreen) {
  for (int columns : {80, 132}) {
    ScreenWriter writer(columns);
    // The replaying display is given no width directly, so the bytes must carry it.
    writer.SetColumns(columns);
    const std::string longText(300, 'x');
    for (int row = -1; row <= 26; ++row) {
      // Column 81 is refused at 80 columns but valid at 132; 133 is refused at both.
      for (int column : {-1, 0, 1, 2, 40, 79, 80, 81, 131, 132, 133}) {
        writer.TextAt(row, column, longText);
      }
    }
    DisplayReplay display;
    display.Feed(writer.bytes());
    EXPECT_EQ(display.FaultText(), "") << columns;
    // Guards against a fault check that passes because nothing was drawn.
    EXPECT_GT(display.storedBytes, 0);
    EXPECT_EQ(display.Row(24), std::string(columns, 'x'));
  }
}

}  // namespace
