// Long runs of the real screen: the link lost and found again, thousands of
// screens interpreted and painted, a flood of refused bytes through the
// pipe. The process's kernel handles and GDI objects stay flat, and the
// grid ends holding what was sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "font/screen_font.h"
#include "pipe/pipe_link.h"
#include "support/canvas.h"
#include "support/process_resources.h"
#include "support/recorded_messages.h"
#include "support/test_pipe_server.h"
#include "support/test_window.h"
#include "terminal/terminal_screen.h"
#include "tests/support/pixel_snapshot.h"

namespace {

std::string CursorTo(int row, int column) {  // 1-based, as the peer writes them
  char sequence[32];
  std::snprintf(sequence, sizeof sequence, "\033[%d;%dH", row, column);
  return sequence;
}

// What the grid must hold: text placed at 0-based positions, rows lying end
// to end, kept apart from the program's own grid code.
class ExpectedGrid {
 public:
  ExpectedGrid() { std::memset(cells_, ' ', sizeof cells_); }
  void Put(int row, int column, const std::string& text) {
    std::memcpy(cells_ + row * kGridStride + column, text.data(), text.size());
  }
  // The first cell where the screen differs, as "row r, column c: 'x' not
  // 'y'", or "" when it holds the same.
  std::string Difference(const CharacterGrid& grid) const {
    for (int i = 0; i < kGridCells; ++i) {
      if (grid.cells[i] == cells_[i]) continue;
      char where[96];
      std::snprintf(where, sizeof where, "row %d, column %d: '%c' where '%c' was sent",
                    i / kGridStride, i % kGridStride, grid.cells[i], cells_[i]);
      return where;
    }
    return "";
  }
  char At(int row, int column) const { return cells_[row * kGridStride + column]; }

 private:
  char cells_[kGridCells];
};

// Compares a painting of the first `columns` columns with the expected text
// drawn row by row in the screen's font, amber on black; returns the first
// cell that differs, or "".
std::string PaintingDifference(HDC painted, const ExpectedGrid& expected, HFONT font, int columns,
                               int cellWidth, int cellHeight) {
  const int width = columns * cellWidth, height = kGridRows * cellHeight;
  MemoryCanvas reference(width, height, kBlack);
  HGDIOBJ previous = SelectObject(reference.dc, font);
  SetTextColor(reference.dc, kAmber);
  SetBkColor(reference.dc, kBlack);
  SetBkMode(reference.dc, OPAQUE);
  for (int r = 0; r < kGridRows; ++r) {
    std::string row;
    for (int c = 0; c < columns; ++c) row += expected.At(r, c);
    TextOutA(reference.dc, 0, r * cellHeight, row.data(), columns);
  }
  SelectObject(reference.dc, previous);
  PixelSnapshot want;
  PixelSnapshot got;
  if (!want.Take(reference.dc, 0, 0, width, height) || !got.Take(painted, 0, 0, width, height)) {
    return "the pixels could not be read";
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (want.Pixel(x, y) == got.Pixel(x, y)) continue;
      char where[96];
      std::snprintf(where, sizeof where, "pixel (%d, %d) of the cell at row %d, column %d", x, y,
                    y / cellHeight, x / cellWidth);
      return where;
    }
  }
  return "";
}

// The test plays the peer on the program's pipe name; the link's timer ticks
// run through the window procedure as the real timers' would.
class SoakTest : public ScreenTest {
 protected:
  void TearDown() override {
    server.CloseAbruptly();
    ScreenTest::TearDown();
  }

  // One life of the link: the peer comes, the link check connects and shows
  // the window, the peer's text is read, the peer goes (three ways), and the
  // next link check fails to reconnect and hides the window. An empty
  // result is a clean cycle, otherwise what went wrong.
  std::string LinkCycle(int cycle, ExpectedGrid* expected) {
    if (!server.Listen()) return "cannot listen";
    CheckTick();
    if (!Shown() || !screen->link->IsAlive()) return "the link check did not connect";
    char text[16];
    std::snprintf(text, sizeof text, "c%03d", cycle);
    const int row = cycle % kGridRows, column = (cycle / kGridRows) * 12;
    if (!server.Write(CursorTo(row + 1, column + 1) + text)) return "cannot write";
    expected->Put(row, column, text);
    switch (cycle % 3) {
      case 0:
        PollTick();
        UpdateWindow(TestWindow());
        server.CloseAbruptly();
        break;
      case 1:
        PollTick();
        UpdateWindow(TestWindow());
        server.Disconnect();
        break;
      default:
        // A peer that ends at once after writing: its bytes are still read.
        server.CloseAbruptly();
        PollTick();
        break;
    }
    if (screen->link->IsAlive()) return "the link outlived its peer";
    CheckTick();
    if (Shown()) return "the window stayed up after the link went";
    PumpMessages();
    return "";
  }

  TestPipeServer server{kPipeName};
};

TEST_F(SoakTest, TwoHundredLinkCyclesKeepHandlesAndGdiObjectsFlat) {
  ExpectedGrid expected;
  // The first lives of the link and the window make objects that the
  // system then keeps for the process.
  for (int cycle = 0; cycle < 3; ++cycle) ASSERT_EQ(LinkCycle(cycle, &expected), "");
  const ProcessResources before = CountProcessResources();
  ASSERT_GT(before.kernelHandles, 0) << "the handle list cannot be read";
  for (int cycle = 3; cycle < 203; ++cycle) {
    ASSERT_EQ(LinkCycle(cycle, &expected), "") << "cycle " << cycle;
  }
  const ProcessResources after = CountProcessResources();
  EXPECT_EQ(after.kernelHandles, before.kernelHandles);
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  EXPECT_EQ(expected.Difference(screen->grid), "");
  EXPECT_TRUE(RecordedMessages().empty());
}

TEST_F(SoakTest, TheCountersSeeOneLeakedHandleAndOneLeakedBitmapAmongLinkCycles) {
  ExpectedGrid expected;
  for (int cycle = 0; cycle < 3; ++cycle) ASSERT_EQ(LinkCycle(cycle, &expected), "");
  const ProcessResources before = CountProcessResources();
  HANDLE leakedEvent = nullptr;
  HBITMAP leakedBitmap = nullptr;
  for (int cycle = 3; cycle < 13; ++cycle) {
    ASSERT_EQ(LinkCycle(cycle, &expected), "") << "cycle " << cycle;
    if (cycle == 7) {
      leakedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      leakedBitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    }
  }
  const ProcessResources after = CountProcessResources();
  EXPECT_EQ(after.kernelHandles, before.kernelHandles + 1);
  EXPECT_EQ(after.gdiObjects, before.gdiObjects + 1);
  CloseHandle(leakedEvent);
  DeleteObject(leakedBitmap);
  const ProcessResources released = CountProcessResources();
  EXPECT_EQ(released.kernelHandles, before.kernelHandles);
  EXPECT_EQ(released.gdiObjects, before.gdiObjects);
}

// Screen s: clear, then each of the 24 rows from its first column, in the
// 132-column stride; every fifth cell blank.
std::string ScreenRow(int s, int row) {
  std::string text(kGridStride, ' ');
  for (int c = 0; c < kGridStride; ++c) {
    if (c % 5 != 4) text[c] = static_cast<char>('!' + (s * 7 + row * 13 + c) % 94);
  }
  return text;
}

std::string ScreenBytes(int s, ExpectedGrid* expected) {
  std::string bytes = "\033[2J";
  // Now and then a change of width, which refits the window.
  if (s % 1000 == 500) bytes += "\033[?3l";
  if (s % 1000 == 0) bytes += "\033[?3h";
  for (int row = 0; row < kGridRows; ++row) {
    const std::string text = ScreenRow(s, row);
    bytes += CursorTo(row + 1, 1) + text;
    if (expected) expected->Put(row, 0, text);
  }
  return bytes;
}

TEST_F(SoakTest, TenThousandScreensInterpretedAndPaintedKeepResourcesFlat) {
  constexpr int kScreens = 10000;
  const int cellWidth = screen->font->cellWidth, cellHeight = screen->font->cellHeight;
  MemoryCanvas window(kWideColumns * cellWidth, kGridRows * cellHeight, kBlack);
  auto interpretAndPaint = [&](int s, ExpectedGrid* expected) {
    const std::string bytes = ScreenBytes(s, expected);
    const bool changed = screen->Interpret(reinterpret_cast<const uint8_t*>(bytes.data()),
                                           static_cast<int32_t>(bytes.size()));
    screen->Paint(window.dc);
    return changed;
  };
  // The first screens make the objects GDI keeps for the process.
  for (int s = 0; s < 2; ++s) ASSERT_TRUE(interpretAndPaint(s, nullptr));
  const ProcessResources before = CountProcessResources();
  ExpectedGrid expected;
  for (int s = 2; s < kScreens; ++s) {
    ASSERT_TRUE(interpretAndPaint(s, s == kScreens - 1 ? &expected : nullptr)) << "screen " << s;
  }
  const ProcessResources after = CountProcessResources();
  EXPECT_EQ(after.kernelHandles, before.kernelHandles);
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
  EXPECT_EQ(expected.Difference(screen->grid), "");
  EXPECT_EQ(screen->grid.columns, 80) << "the last change of width was to 80 columns";
  EXPECT_EQ(
      PaintingDifference(window.dc, expected, screen->font->handle, 80, cellWidth, cellHeight), "");
  EXPECT_TRUE(RecordedMessages().empty());
}

// Cursor positions outside the grid, as the peer writes them, and where the
// report says the cursor was (0-based column, row).
struct OutsidePosition {
  const char* sequence;
  int column;
  int row;
};
constexpr OutsidePosition kOutside[] = {
    {"\033[30;1H", 0, 29},      // below the last row
    {"\033[0;5H", 4, -1},       // above the first
    {"\033[24;133H", 132, 23},  // just past the last cell
    {"\033[1;0H", -1, 0},       // just before the first
    {"\033[-5;-7H", -8, -6},    // far outside, both negative
};

TEST_F(SoakTest, AThousandRefusedBytesOpenOneReportAtATimeAndEveryShownByteArrivesInOrder) {
  constexpr int kSegments = 40;
  constexpr int kRefusedPerSegment = 25;  // 1,000 in all
  ASSERT_TRUE(server.Listen());
  ASSERT_TRUE(screen->link->Connect());
  screen->ShowScreen(false);  // the poll timer now ticks

  // Each segment: refused bytes at a position outside the grid, then text
  // inside it that overlaps the text of the segment eight before, so that
  // the grid ends as sent only if the text arrived in order.
  std::string stream;
  std::vector<std::string> reports;
  ExpectedGrid expected;
  for (int k = 0; k < kSegments; ++k) {
    const OutsidePosition& outside = kOutside[k % (sizeof kOutside / sizeof kOutside[0])];
    stream += outside.sequence;
    for (int i = 0; i < kRefusedPerSegment; ++i) {
      const char byte = static_cast<char>('a' + (k + i) % 26);
      stream += byte;
      char report[64];
      std::snprintf(report, sizeof report, "dropping message at (%d, %d):\n\n%c", outside.column,
                    outside.row, byte);
      reports.push_back(report);
    }
    char text[16];
    std::snprintf(text, sizeof text, "seg%02d", k);
    const int row = k % 8, column = (k / 8) * 3;
    stream += CursorTo(row + 1, column + 1) + text;
    expected.Put(row, column, text);
  }
  ASSERT_TRUE(server.Write(stream));

  // Each report runs what the real box's loop would: a poll tick of its own
  // and whatever waits in the queue, timer ticks included.
  int depth = 0, deepest = 0;
  SetWhileMessageOpen([&] {
    ++depth;
    deepest = depth > deepest ? depth : deepest;
    PollTick();
    PumpMessages();
    --depth;
  });
  const DWORD start = GetTickCount();
  while (!expected.Difference(screen->grid).empty() && GetTickCount() - start < 10000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    PumpMessages();
  }
  SetWhileMessageOpen(nullptr);

  EXPECT_EQ(expected.Difference(screen->grid), "") << "after " << GetTickCount() - start << " ms";
  EXPECT_EQ(deepest, 1);
  ASSERT_EQ(RecordedMessages().size(), reports.size());
  for (size_t i = 0; i < reports.size(); ++i) {
    ASSERT_EQ(RecordedMessages()[i].text, reports[i]) << "report " << i;
    ASSERT_EQ(RecordedMessages()[i].type, static_cast<UINT>(MB_ICONERROR)) << "report " << i;
  }
  EXPECT_EQ(screen->grid.sequenceLength, 0);

  const int cellWidth = screen->font->cellWidth, cellHeight = screen->font->cellHeight;
  MemoryCanvas window(kWideColumns * cellWidth, kGridRows * cellHeight, kBlack);
  screen->Paint(window.dc);
  EXPECT_EQ(PaintingDifference(window.dc, expected, screen->font->handle, kWideColumns, cellWidth,
                               cellHeight),
            "");
}

}  // namespace
