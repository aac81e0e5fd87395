// The cat screen as the display gets it from the library, over a pipe of
// the test's own.
#include "cat_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "peer_library/tests/support/replayed_display.h"
#include "served_display.h"

namespace {

void Feed(LineStore* store, const std::string& text) {
  store->Feed(text.data(), static_cast<int>(text.size()));
}

std::string Numbered(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += "line " + std::to_string(n) + "\r\n";
  return text;
}

// What the 23 text rows must show with line number `top` in the first.
void ExpectText(const peer_test::ReplayedDisplay& display, const LineStore& store, int64_t top,
                const char* where) {
  for (int row = 0; row < kTextRows; ++row) {
    std::string wanted = top + row < store.end() ? store.Line(top + row) : "";
    wanted.resize(static_cast<size_t>(display.columns()), ' ');
    EXPECT_EQ(display.Text(row + 1), wanted) << where << ", row " << row + 1;
  }
}

// The cat screen for a display on the test's pipe.
struct Harness {
  explicit Harness(int columns) : screen(&store, columns) { EXPECT_TRUE(served.Open()); }
  // Draws and returns what the display read of it.
  std::string Show() {
    screen.Draw(served.peer());
    return served.Settle();
  }
  // Keys as the display sends them, each handed to the screen.
  void Keys(const std::string& keys) {
    served.Type(keys, [this](const korvane_event& key) { screen.OnKey(key); });
  }
  const peer_test::ReplayedDisplay& display() const { return served.display(); }

  LineStore store;
  CatScreen screen;
  ServedDisplay served;
};

TEST(PeerCatScreen, ShowsShortInputFromTheTopWithAStatusRow) {
  Harness h(132);
  Feed(&h.store, "first\r\n\tsecond\r\nthird");
  const std::string bytes = h.Show();
  EXPECT_EQ(bytes.substr(0, 9), "\033[?3h\033[2J");
  EXPECT_EQ(h.display().FaultText(), "");
  EXPECT_FALSE(h.display().sequenceOpen());
  EXPECT_EQ(h.display().Text(1).substr(0, 6), "first ");
  EXPECT_EQ(h.display().Text(2).substr(0, 15), "        second ");
  EXPECT_EQ(h.display().Text(3).substr(0, 6), "third ");
  ExpectText(h.display(), h.store, 0, "short input");
  EXPECT_EQ(h.display().Text(24).find("-- lines 1-3 of 3 --"), 0u) << h.display().Text(24);
  EXPECT_EQ(h.display().Text(24).find("end of input"), std::string::npos);
  h.screen.SetInputEnded(true);
  h.Show();
  EXPECT_EQ(h.display().Text(24).find("-- lines 1-3 of 3, end of input --"), 0u);
  // The cursor waits just after the status, off the rows of text.
  const std::string status = h.display().Text(24);
  EXPECT_EQ(h.display().cursorRow(), 24);
  EXPECT_EQ(h.display().cursorColumn(), static_cast<int>(status.find_last_not_of(' ')) + 2);
}

TEST(PeerCatScreen, FollowsTheEndOfLongInput) {
  Harness h(132);
  Feed(&h.store, Numbered(1, 100));
  h.Show();
  EXPECT_EQ(h.display().FaultText(), "");
  EXPECT_TRUE(h.screen.following());
  EXPECT_EQ(h.display().Text(1).substr(0, 8), "line 78 ");
  EXPECT_EQ(h.display().Text(23).substr(0, 9), "line 100 ");
  EXPECT_EQ(h.display().Text(24).find("-- lines 78-100 of 100 --"), 0u);
  Feed(&h.store, Numbered(101, 101));
  h.Show();
  ExpectText(h.display(), h.store, 78, "after one more line");
}

TEST(PeerCatScreen, SendsOnlyWhatChanged) {
  Harness h(132);
  Feed(&h.store, Numbered(1, 5));
  h.Show();
  EXPECT_FALSE(h.screen.Changed());
  EXPECT_EQ(h.Show(), "");

  // One more line on a screen that is not full: that row and the count.
  Feed(&h.store, "a sixth line\r\n");
  EXPECT_TRUE(h.screen.Changed());
  const std::string bytes = h.Show();
  // Then the cursor goes back to its place after the status.
  EXPECT_EQ(bytes, "\033[6;1Ha sixth line\033[24;12H6 of 6\033[24;63H");
  ExpectText(h.display(), h.store, 0, "sixth line");

  // A scroll that brings a short line where a long one was blanks the rest.
  Harness g(80);
  Feed(&g.store, std::string(70, 'L') + "\r\n" + Numbered(1, 22));
  g.Show();
  EXPECT_EQ(g.display().Text(1), std::string(70, 'L') + std::string(10, ' '));
  Feed(&g.store, "x\r\n");
  g.Show();
  EXPECT_EQ(g.display().FaultText(), "");
  EXPECT_EQ(g.display().Text(1), "line 1" + std::string(74, ' '));
  ExpectText(g.display(), g.store, 1, "after the scroll");
}

TEST(PeerCatScreen, ScrollsBackAndFollowsAgain) {
  Harness h(80);
  Feed(&h.store, Numbered(1, 100));
  h.Show();
  struct {
    std::string keys;
    int64_t top;
    bool following;
  } steps[] = {
      {"\x1b[5", 77 - 22, false},  // Page Up: 22 lines, one stays on screen
      {"\x1b[A\x1b[A", 53, false},
      {"\x1b[B", 54, false},
      {"\x1b[6", 76, false},
      {"\x1b[B", 77, true},  // the last page: following again
      {"\x1b[B", 77, true},
      {"g", 0, false},
      {"\x1b[5\x1b[A", 0, false},
      {"\x1b[C\x1b[Dxq", 0, false},  // keys that do not scroll
      {"G", 77, true},
  };
  for (const auto& step : steps) {
    h.Keys(step.keys);
    EXPECT_EQ(h.screen.top(), step.top) << step.keys;
    EXPECT_EQ(h.screen.following(), step.following) << step.keys;
    h.Show();
    ExpectText(h.display(), h.store, step.top, step.keys.c_str());
  }
  EXPECT_EQ(h.display().FaultText(), "");

  // Scrolled back, new input leaves the view where it is.
  h.Keys("\x1b[5");
  h.Show();
  Feed(&h.store, Numbered(101, 120));
  h.Show();
  EXPECT_EQ(h.screen.top(), 55);
  ExpectText(h.display(), h.store, 55, "scrolled back");
  EXPECT_EQ(h.display().Text(24).find("-- lines 56-78 of 120 --"), 0u);
  h.Keys("G");
  h.Show();
  ExpectText(h.display(), h.store, 97, "following again");
}

TEST(PeerCatScreen, NarrowAndWideScreensStayInsideTheGrid) {
  for (int columns : {80, 132}) {
    Harness h(columns);
    // Lines of every length up to past the widest screen, fed in odd
    // chunks, with scrolling in between.
    std::string text;
    for (int n = 0; n < 300; ++n)
      text += std::string(static_cast<size_t>(n % 150), 'a' + n % 26) + "\r\n";
    h.Show();
    for (size_t at = 0; at < text.size(); at += 997) {
      const std::string chunk = text.substr(at, 997);
      Feed(&h.store, chunk);
      if (at % 3 == 0) h.Keys("\x1b[5");
      if (at % 5 == 0) h.Keys("G");
      h.Show();
      ExpectText(h.display(), h.store, h.screen.top(), "while feeding");
      EXPECT_EQ(h.display().cursorRow(), 24);
    }
    EXPECT_EQ(h.display().FaultText(), "") << columns;
    EXPECT_FALSE(h.display().sequenceOpen());
    EXPECT_EQ(h.display().columns(), columns);
  }
}

}  // namespace
