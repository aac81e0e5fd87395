// The demo's screen as the display gets it from the library, over a pipe
// of the test's own.
#include "demo_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "peer_library/tests/support/replayed_display.h"
#include "served_display.h"

namespace {

constexpr ClockTime kNoon = {12, 34, 56};
const char kPipe[] = "\\\\.\\pipe\\korvane";

void ExpectFrame(const peer_test::ReplayedDisplay& display, int columns, const char* where) {
  ASSERT_EQ(display.columns(), columns) << where;
  for (int row : {1, KORVANE_ROWS}) {
    EXPECT_EQ(display.At(row, 1), '+') << where << ", row " << row;
    EXPECT_EQ(display.At(row, columns), '+') << where << ", row " << row;
  }
  EXPECT_EQ(display.Text(KORVANE_ROWS), "+" + std::string(columns - 2, '-') + "+") << where;
  for (int row = 2; row < KORVANE_ROWS; ++row) {
    EXPECT_EQ(display.At(row, 1), '|') << where << ", row " << row;
    EXPECT_EQ(display.At(row, columns), '|') << where << ", row " << row;
  }
  // The title sits in the top edge, which is dashes elsewhere.
  const std::string top = display.Text(1);
  const std::string title = " Korvane peer demo: " + std::to_string(columns) + " x 24 ";
  const size_t at = top.find(title);
  ASSERT_NE(at, std::string::npos) << where << ": " << top;
  EXPECT_EQ(top.substr(1, at - 1), std::string(at - 1, '-')) << where;
  EXPECT_EQ(top.substr(at + title.size(), columns - 1 - at - title.size()),
            std::string(columns - 1 - at - title.size(), '-'))
      << where;
}

std::string Field(const peer_test::ReplayedDisplay& display, int row, int width) {
  return display.Text(row).substr(kValueColumn - 1, static_cast<size_t>(width));
}

// The demo drawn once, as at the start, for a display on the test's pipe.
struct Harness {
  explicit Harness(int columns) : demo(columns, kPipe) {}
  bool Start() {
    if (!served.Open()) return false;
    demo.Draw(served.peer(), kNoon);
    first = served.Settle();
    return true;
  }
  // What the display read after the keys.
  std::string Press(const std::string& keys) {
    return served.Type(keys,
                       [this](const korvane_event& key) { demo.OnKey(served.peer(), key, kNoon); });
  }
  const peer_test::ReplayedDisplay& display() const { return served.display(); }

  DemoScreen demo;
  ServedDisplay served;
  std::string first;  // the bytes of the first screen
};

TEST(PeerDemoScreen, DrawsAFrameAndStaysInsideTheScreen) {
  for (int columns : {80, 132}) {
    const std::string where = std::to_string(columns) + " columns";
    Harness h(columns);
    ASSERT_TRUE(h.Start()) << where;
    const peer_test::ReplayedDisplay& display = h.display();
    EXPECT_EQ(h.first.substr(0, 9),
              std::string(columns == 80 ? "\033[?3l" : "\033[?3h") + "\033[2J");
    EXPECT_EQ(display.FaultText(), "") << where;
    EXPECT_FALSE(display.sequenceOpen()) << where;
    EXPECT_EQ(display.clears(), 1);
    ExpectFrame(display, columns, where.c_str());
    EXPECT_EQ(Field(display, kClockRow, 8), "12:34:56") << where;
    EXPECT_NE(display.Text(3).find("korvane-peer over \\\\.\\pipe\\korvane"), std::string::npos);
    EXPECT_EQ(Field(display, kKeyCountRow, 2), "0 ");
    // The ruler shows each column's units digit.
    for (int column = 2; column < columns; ++column) {
      EXPECT_EQ(display.At(KORVANE_ROWS - 1, column), '0' + column % 10) << column;
    }
    // The cursor waits just after the clock.
    EXPECT_EQ(display.cursorRow(), kClockRow) << where;
    EXPECT_EQ(display.cursorColumn(), kParkColumn) << where;
    // It stays small enough to draw in about half a second.
    EXPECT_LT(h.first.size(), 4800u) << where;
  }
}

TEST(PeerDemoScreen, ShowsEveryStorableByteInItsTable) {
  Harness h(80);
  ASSERT_TRUE(h.Start());
  const peer_test::ReplayedDisplay& display = h.display();
  // Rows 12 to 19 hold 32 bytes each, byte i of a row in column 7 + 2i.
  for (int byte = 0; byte < 256; ++byte) {
    const int row = 12 + byte / 32;
    const int column = 7 + 2 * (byte % 32);
    const uint8_t wanted = byte == 0 || byte == 0x1B ? 0x20 : static_cast<uint8_t>(byte);
    EXPECT_EQ(display.At(row, column), wanted) << "byte " << byte;
  }
  EXPECT_EQ(display.Text(12).substr(2, 3), "00 ");
  EXPECT_EQ(display.Text(19).substr(2, 3), "E0 ");
}

TEST(PeerDemoScreen, TicksTheClockInPlace) {
  Harness h(132);
  ASSERT_TRUE(h.Start());
  h.demo.DrawClock(h.served.peer(), {9, 5, 7});
  // Only the clock's cells, which end where the cursor waits.
  EXPECT_EQ(h.served.Settle(), "\033[4;17H09:05:07");
  const peer_test::ReplayedDisplay& display = h.display();
  EXPECT_EQ(Field(display, kClockRow, 8), "09:05:07");
  EXPECT_EQ(display.cursorRow(), kClockRow);
  EXPECT_EQ(display.cursorColumn(), kParkColumn);
  EXPECT_EQ(display.FaultText(), "");
  ExpectFrame(display, 132, "after a tick");
}

TEST(PeerDemoScreen, EchoesTheLastKeyWithItsBytes) {
  Harness h(80);
  ASSERT_TRUE(h.Start());
  const peer_test::ReplayedDisplay& display = h.display();
  struct {
    std::string keys;
    const char* shown;
    const char* count;
  } steps[] = {
      {"\x1b[A", "1B 5B 41  Up", "1 "}, {"a", "61  'a'", "2 "},
      {"\x1b[5\r", "0D  Enter", "4 "},  // two keys in one write: the last shows
      {"\x1b", "1B  Escape", "5 "},     {"\x1b[6", "1B 5B 36  Page Down", "6 "},
      {"\x01", "01  Ctrl+A", "7 "},
  };
  for (const auto& step : steps) {
    h.Press(step.keys);
    // The field is blanked past the text, so a longer old one leaves nothing.
    std::string wanted = step.shown;
    wanted.resize(40, ' ');
    EXPECT_EQ(Field(display, kKeyRow, 40), wanted) << step.keys;
    EXPECT_EQ(Field(display, kKeyCountRow, 2), step.count) << step.keys;
    ExpectFrame(display, 80, step.shown);
  }
  EXPECT_EQ(h.demo.keyCount(), 7);
  EXPECT_EQ(display.FaultText(), "");
  EXPECT_EQ(display.clears(), 1);  // echoing never redraws the screen
}

TEST(PeerDemoScreen, SwitchesBetween80And132Columns) {
  Harness h(132);
  ASSERT_TRUE(h.Start());
  const peer_test::ReplayedDisplay& display = h.display();
  // 'r', and a key for the width the peer already has, send the whole
  // screen too: the display's width may have changed with F1 or F2.
  struct {
    const char* key;
    int columns;
    const char* mode;
    const char* shown;
  } steps[] = {{"8", 80, "\033[?3l", "38  '8'"}, {"1", 132, "\033[?3h", "31  '1'"},
               {"8", 80, "\033[?3l", "38  '8'"}, {"r", 80, "\033[?3l", "72  'r'"},
               {"8", 80, "\033[?3l", "38  '8'"}, {"1", 132, "\033[?3h", "31  '1'"}};
  int64_t clears = display.clears();
  for (const auto& step : steps) {
    const std::string bytes = h.Press(step.key);
    EXPECT_EQ(bytes.substr(0, 9), std::string(step.mode) + "\033[2J") << step.key;
    EXPECT_EQ(display.clears(), ++clears);
    EXPECT_EQ(h.demo.columns(), step.columns);
    ExpectFrame(display, step.columns, step.key);
    EXPECT_EQ(Field(display, kKeyRow, 8), std::string(step.shown) + " ") << step.key;
  }
  EXPECT_EQ(display.FaultText(), "");
  // After going back to 132 the columns past 80 hold nothing stale: the
  // clear blanked the hidden cells too.
  EXPECT_EQ(display.Text(5).substr(80), std::string(51, ' ') + "|");
}

}  // namespace
