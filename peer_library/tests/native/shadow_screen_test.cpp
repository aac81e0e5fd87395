// The shadow screen's rules, which are the display's: nothing is drawn
// outside rows 1 to 24 and the visible columns, text is cut at the last
// visible column, 00 and 1B are stored as '?', the hidden columns keep
// their cells, and the parked cursor stays on a visible cell.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shadow_screen.h"
#include "peer_library/tests/support/replayed_display.h"

namespace {

using namespace std::string_literals;
using peer_library::kCells;
using peer_library::kNarrowColumns;
using peer_library::kRows;
using peer_library::kStride;
using peer_library::kWideColumns;
using peer_library::ScreenImage;
using peer_library::ShadowScreen;
using peer_test::Printable;

// Up to a few cells, hidden columns included, where the image is not the
// expected one.
std::string CellDifferences(const std::vector<uint8_t>& expected, const ScreenImage& image) {
  // An empty result means the two screens are equal, which is why the tests compare it with "": a
  // failure then prints the differing cells themselves.
  std::string text;
  int32_t count = 0;
  for (int32_t at = 0; at < kCells; ++at) {
    if (expected[at] == image.cells[at]) continue;
    // The count goes on past the six cells that are printed, so the last line can give the full
    // number when a whole screen differs.
    if (++count <= 6) {
      // Turns the flat index back into the 1-based row and column that the screen's calls take:
      // index 0 is row 1, column 1, and index kStride is row 2, column 1.
      text += "\n  row " + std::to_string(at / kStride + 1) + ", column " +
              std::to_string(at % kStride + 1) + ": expected " + Printable(&expected[at], 1) +
              ", holds " + Printable(&image.cells[at], 1);
    }
  }
  if (count > 6) text += "\n  ... " + std::to_string(count) + " cells in all";
  return text;
}

// The image expected after Reset or Clear, hidden columns included; the tests lay their expected
// cells over it.
std::vector<uint8_t> Blank() {
  return std::vector<uint8_t>(kCells, ' ');
}

// Writes without any clipping or replacing of its own, so the caller must pass what should be left
// after both. A text longer than the rest of the row would run on into the next row, and a
// position off the screen would index outside the vector.
void Place(std::vector<uint8_t>& cells, int32_t row, int32_t column, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    cells[(row - 1) * kStride + column - 1 + static_cast<int32_t>(i)] =
        static_cast<uint8_t>(text[i]);
  }
}

struct TextCase {
  const char* what;
  int32_t columns;
  int32_t row;
  int32_t column;
  // A std::string rather than a char pointer, so that a 00 inside the text counts towards its
  // length.
  std::string text;
  // The number of cells stored, or the error. Eight characters from column 76 at 80 columns have
  // room for 80 - 76 + 1 = 5.
  int32_t result;
  // Left empty, it says that the call must leave the whole screen blank, as every refused case
  // here expects.
  std::string stored = "";  // what lands from (row, column) on
  // The marker is -2 because -1 is itself a length under test.
  int32_t length = -2;      // -2: the text's own length
};

// The extreme positions are here for the arithmetic as much as for the range: working out column -
// 1 from INT_MIN, or row + 1 from INT_MAX, before checking the range would overflow.
const std::vector<TextCase>& TextCases() {
  static const std::vector<TextCase> cases = {
      {"text at home", 80, 1, 1, "Hello", 5, "Hello"},
      {"cut at the last of 80 columns", 80, 24, 76, "abcdefgh", 5, "abcde"},
      {"cut at the last of 132 columns", 132, 24, 130, "abcdefgh", 3, "abc"},
      {"from the last column", 80, 3, 80, "xyz", 1, "x"},
      {"past column 80 at 132 columns", 132, 2, 81, "wide", 4, "wide"},
      {"00 and 1B stored as '?'", 80, 5, 5, "a\0b\x1B"s, 4, "a?b?"},
      {"other control and high bytes stored as they are", 80, 6, 1,
       "\x01\x07\x08\x09\x0A\x0D\x7F\x80\x9B\xFF", 10, "\x01\x07\x08\x09\x0A\x0D\x7F\x80\x9B\xFF"},
      {"an empty text", 80, 1, 1, "", 0},
      {"a length shorter than the text", 80, 7, 7, "Hello", 2, "He", 2},
      {"a negative length", 80, 1, 1, "Hello", KORVANE_ERROR_ARGUMENT, "", -1},
      {"row 0", 80, 0, 1, "x", KORVANE_ERROR_RANGE},
      {"row 25", 80, 25, 1, "x", KORVANE_ERROR_RANGE},
      {"a negative row", 80, -1, 1, "x", KORVANE_ERROR_RANGE},
      {"column 0", 80, 1, 0, "x", KORVANE_ERROR_RANGE},
      {"column 81 at 80 columns", 80, 1, 81, "x", KORVANE_ERROR_RANGE},
      {"column 133 at 132 columns", 132, 1, 133, "x", KORVANE_ERROR_RANGE},
      {"the lowest column", 80, 1, INT_MIN, "x", KORVANE_ERROR_RANGE},
      {"the highest row", 80, INT_MAX, 1, "x", KORVANE_ERROR_RANGE},
  };
  return cases;
}

TEST(ShadowScreen, PutText) {
  for (const TextCase& c : TextCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + Printable(c.text) + " at row " +
                 std::to_string(c.row) + ", column " + std::to_string(c.column) + ", " +
                 std::to_string(c.columns) + " columns");
    // A new screen for each case, so that cells or a width left by one case cannot hide a fault in
    // the next.
    ShadowScreen shadow;
    shadow.Reset();
    ASSERT_EQ(shadow.SetColumns(c.columns), KORVANE_OK);
    // A heap copy of exactly the text, so that a read past it is caught;
    // never null, even when empty.
    const std::unique_ptr<uint8_t[]> text(new uint8_t[c.text.size()]);
    std::memcpy(text.get(), c.text.data(), c.text.size());
    // A case with its own length still gets a buffer holding the full text: "Hello" with length 2
    // must store "He" and leave the other three characters alone.
    const int32_t length = c.length == -2 ? static_cast<int32_t>(c.text.size()) : c.length;
    EXPECT_EQ(shadow.PutText(c.row, c.column, text.get(), length), c.result);
    std::vector<uint8_t> expected = Blank();
    if (!c.stored.empty()) Place(expected, c.row, c.column, c.stored);
    // Compares the whole image, not just the target row, so that text which wraps shows up, and so
    // does text which runs into the hidden columns. At 80 columns, the "f" of "abcdefgh" put at
    // column 76 would land in hidden column 81.
    EXPECT_EQ(CellDifferences(expected, shadow.image()), "");
  }
}

TEST(ShadowScreen, PutTextWithoutText) {
  ShadowScreen shadow;
  shadow.Reset();
  EXPECT_EQ(shadow.PutText(1, 1, nullptr, 3), KORVANE_ERROR_ARGUMENT);
  // Both the position and the pointer are wrong here, which fixes the order of the checks: the
  // range error is the one reported.
  EXPECT_EQ(shadow.PutText(0, 1, nullptr, 3), KORVANE_ERROR_RANGE);
  EXPECT_EQ(CellDifferences(Blank(), shadow.image()), "");
}

struct FillCase {
  const char* what;
  int32_t columns;
  int32_t row;
  int32_t column;
  int32_t rows;
  int32_t width;
  // Wider than a byte, so that 256 and -1 can be passed as they are and must be refused rather
  // than cut down to a byte.
  int32_t character;
  // The number of cells filled after cutting, or the error. Five rows and five columns from row
  // 23, column 78 at 80 columns leave rows 23 to 24 and columns 78 to 80, so 2 x 3 = 6.
  int32_t result;
  // The cells expected to hold stored: a rectangle (no cells when empty).
  int32_t filledRows = 0;
  int32_t filledColumns = 0;
  // Kept apart from character because the two differ where a byte is replaced: 00 and 1B are
  // expected back as '?'.
  uint8_t stored = 0;
};

// With INT_MAX rows and columns, an end worked out as row + rows would overflow, so the size has
// to be cut without forming that sum; the result is 24 x 80 = 1920. A size of zero is a valid call
// that fills nothing, while a negative one is an error.
const std::vector<FillCase>& FillCases() {
  static const std::vector<FillCase> cases = {
      {"a block", 80, 2, 3, 2, 4, 'x', 8, 2, 4, 'x'},
      {"cut at the bottom and at column 80", 80, 23, 78, 5, 5, '#', 6, 2, 3, '#'},
      {"cut at column 132", 132, 23, 130, 5, 5, '#', 6, 2, 3, '#'},
      {"the whole screen from the largest sizes", 80, 1, 1, INT_MAX, INT_MAX, '.', 1920, 24, 80,
       '.'},
      {"the whole wide screen", 132, 1, 1, 24, 132, '=', 3168, 24, 132, '='},
      {"no rows", 80, 1, 1, 0, 5, 'x', 0},
      {"no columns", 80, 1, 1, 5, 0, 'x', 0},
      {"00 stored as '?'", 80, 4, 4, 1, 2, 0x00, 2, 1, 2, '?'},
      {"1B stored as '?'", 80, 4, 4, 2, 1, 0x1B, 2, 2, 1, '?'},
      {"FF stored as it is", 80, 4, 4, 1, 1, 0xFF, 1, 1, 1, 0xFF},
      {"a character above 255", 80, 1, 1, 1, 1, 256, KORVANE_ERROR_ARGUMENT},
      {"a negative character", 80, 1, 1, 1, 1, -1, KORVANE_ERROR_ARGUMENT},
      {"negative rows", 80, 1, 1, -1, 1, 'x', KORVANE_ERROR_ARGUMENT},
      {"negative columns", 80, 1, 1, 1, -1, 'x', KORVANE_ERROR_ARGUMENT},
      {"from row 0", 80, 0, 1, 2, 2, 'x', KORVANE_ERROR_RANGE},
      {"from row 25", 80, 25, 1, 2, 2, 'x', KORVANE_ERROR_RANGE},
      {"from column 0", 80, 1, 0, 2, 2, 'x', KORVANE_ERROR_RANGE},
      {"from column 81 at 80 columns", 80, 1, 81, 2, 2, 'x', KORVANE_ERROR_RANGE},
      {"from column 133 at 132 columns", 132, 1, 133, 2, 2, 'x', KORVANE_ERROR_RANGE},
  };
  return cases;
}

TEST(ShadowScreen, Fill) {
  for (const FillCase& c : FillCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + std::to_string(c.rows) + " x " +
                 std::to_string(c.width) + " of " + std::to_string(c.character) + " from row " +
                 std::to_string(c.row) + ", column " + std::to_string(c.column) + ", " +
                 std::to_string(c.columns) + " columns");
    ShadowScreen shadow;
    shadow.Reset();
    ASSERT_EQ(shadow.SetColumns(c.columns), KORVANE_OK);
    EXPECT_EQ(shadow.Fill(c.row, c.column, c.rows, c.width, c.character), c.result);
    std::vector<uint8_t> expected = Blank();
    // One Place for each row, since the rectangle is not contiguous in the cells. With filledRows
    // at 0 the expected screen stays blank.
    for (int32_t r = 0; r < c.filledRows; ++r) {
      Place(expected, c.row + r, c.column,
            std::string(static_cast<size_t>(c.filledColumns), static_cast<char>(c.stored)));
    }
    EXPECT_EQ(CellDifferences(expected, shadow.image()), "");
  }
}

TEST(ShadowScreen, ColumnsKeepTheHiddenCells) {
  ShadowScreen shadow;
  shadow.Reset();
  ASSERT_EQ(shadow.SetColumns(kWideColumns), KORVANE_OK);
  const std::string text = "kept while hidden";
  // The 17 characters take columns 100 to 116, all of them beyond column 80, so narrowing hides
  // the whole text.
  ASSERT_EQ(shadow.PutText(4, 100, reinterpret_cast<const uint8_t*>(text.data()),
                           static_cast<int32_t>(text.size())),
            static_cast<int32_t>(text.size()));
  std::vector<uint8_t> expected = Blank();
  Place(expected, 4, 100, text);

  ASSERT_EQ(shadow.SetColumns(kNarrowColumns), KORVANE_OK);
  EXPECT_EQ(shadow.image().columns, kNarrowColumns);
  // The cell is refused by Cell although the image still holds it, as the comparison below shows:
  // narrowing changes what can be reached, not what is stored.
  EXPECT_EQ(shadow.Cell(4, 100), KORVANE_ERROR_RANGE);
  EXPECT_EQ(shadow.Cell(4, 80), ' ');
  EXPECT_EQ(CellDifferences(expected, shadow.image()), "") << "hidden cells lost at 80 columns";

  ASSERT_EQ(shadow.SetColumns(kWideColumns), KORVANE_OK);
  EXPECT_EQ(shadow.Cell(4, 100), 'k');
  EXPECT_EQ(CellDifferences(expected, shadow.image()), "") << "cells lost back at 132 columns";
}

TEST(ShadowScreen, OnlyTwoWidths) {
  // The values between 80 and 132 show that the width must be one of the two, not merely within
  // their range.
  for (const int32_t columns : {0, 79, 81, 100, 131, 133, -80, INT_MIN}) {
    ShadowScreen shadow;
    shadow.Reset();
    EXPECT_EQ(shadow.SetColumns(columns), KORVANE_ERROR_ARGUMENT) << columns << " columns";
    EXPECT_EQ(shadow.image().columns, kNarrowColumns) << "after asking for " << columns;
  }
}

struct CursorCase {
  int32_t columns;
  int32_t row;
  int32_t column;
  int32_t result;
};

TEST(ShadowScreen, CursorOnlyOnAVisibleCell) {
  static const CursorCase cases[] = {
      {80, 1, 1, KORVANE_OK},
      {80, 24, 80, KORVANE_OK},
      {80, 24, 81, KORVANE_ERROR_RANGE},
      {80, 0, 5, KORVANE_ERROR_RANGE},
      {80, 25, 1, KORVANE_ERROR_RANGE},
      {80, 5, 0, KORVANE_ERROR_RANGE},
      {80, -3, -3, KORVANE_ERROR_RANGE},
      {132, 24, 132, KORVANE_OK},
      {132, 12, 100, KORVANE_OK},
      {132, 1, 133, KORVANE_ERROR_RANGE},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + ", column " + std::to_string(c.column) + ", " +
                 std::to_string(c.columns) + " columns");
    ShadowScreen shadow;
    shadow.Reset();
    ASSERT_EQ(shadow.SetColumns(c.columns), KORVANE_OK);
    // Parks first at a cell that is neither the home position nor any case's target, so that a
    // refused move shows as 3, 3 left in place. Both halves must stay: for row 24, column 81, the
    // valid row must not be taken over alone.
    ASSERT_EQ(shadow.SetCursor(3, 3), KORVANE_OK);
    EXPECT_EQ(shadow.SetCursor(c.row, c.column), c.result);
    const bool moved = c.result == KORVANE_OK;
    EXPECT_EQ(shadow.image().parkRow, moved ? c.row : 3);
    EXPECT_EQ(shadow.image().parkColumn, moved ? c.column : 3);
    EXPECT_EQ(CellDifferences(Blank(), shadow.image()), "") << "the cursor drew something";
  }
}

// The column asked for outlives the narrowing: 120 shows as 80 while narrow and comes back as 120
// at 132 columns, unless a new park is set in between.
TEST(ShadowScreen, NarrowingKeepsTheParkVisibleAndWideningBringsItsColumnBack) {
  struct Case {
    const char* name;
    int32_t column;      // set at 132 columns
    int32_t narrow;      // where it parks at 80
    int32_t reparkAt80;  // 0, or a park set while narrow
    int32_t wideAgain;   // where it parks back at 132
  };
  // In the last case the park already shows at column 80 when it is set to 80. That call must
  // still replace the remembered 120, or widening would bring 120 back.
  static const Case cases[] = {
      {"in the hidden columns", 120, 80, 0, 120},  {"the first hidden column", 81, 80, 0, 81},
      {"the last column", 132, 80, 0, 132},        {"the last narrow column", 80, 80, 0, 80},
      {"a visible column", 50, 50, 0, 50},         {"set again while narrow", 120, 80, 30, 30},
      {"set at 80 while narrow", 120, 80, 80, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShadowScreen shadow;
    shadow.Reset();
    ASSERT_EQ(shadow.SetColumns(kWideColumns), KORVANE_OK);
    ASSERT_EQ(shadow.SetCursor(7, c.column), KORVANE_OK);
    ASSERT_EQ(shadow.SetColumns(kNarrowColumns), KORVANE_OK);
    EXPECT_EQ(shadow.image().parkRow, 7);
    EXPECT_EQ(shadow.image().parkColumn, c.narrow);
    // Setting the width it has moves nothing.
    ASSERT_EQ(shadow.SetColumns(kNarrowColumns), KORVANE_OK);
    EXPECT_EQ(shadow.image().parkColumn, c.narrow);
    if (c.reparkAt80 != 0) ASSERT_EQ(shadow.SetCursor(7, c.reparkAt80), KORVANE_OK);
    ASSERT_EQ(shadow.SetColumns(kWideColumns), KORVANE_OK);
    EXPECT_EQ(shadow.image().parkRow, 7);
    EXPECT_EQ(shadow.image().parkColumn, c.wideAgain);
  }
}

TEST(ShadowScreen, ResetForgetsTheParkAskedFor) {
  ShadowScreen shadow;
  shadow.Reset();
  ASSERT_EQ(shadow.SetColumns(kWideColumns), KORVANE_OK);
  ASSERT_EQ(shadow.SetCursor(7, 120), KORVANE_OK);
  ASSERT_EQ(shadow.SetColumns(kNarrowColumns), KORVANE_OK);
  // Reset must drop the remembered column 120 along with the visible park; otherwise the widening
  // that follows would move the park away from column 1.
  shadow.Reset();
  ASSERT_EQ(shadow.SetColumns(kWideColumns), KORVANE_OK);
  EXPECT_EQ(shadow.image().parkRow, 1);
  EXPECT_EQ(shadow.image().parkColumn, 1);
}

TEST(ShadowScreen, CellReadsOnlyVisibleCells) {
  ShadowScreen shadow;
  shadow.Reset();
  const uint8_t text[] = {'q'};
  ASSERT_EQ(shadow.PutText(24, 80, text, 1), 1);
  EXPECT_EQ(shadow.Cell(24, 80), 'q');
  EXPECT_EQ(shadow.Cell(1, 1), ' ');
  // Only the first element names std::pair; it fixes the list's element type, and the other braces
  // convert to it. Column 81 is out of range because Reset leaves the screen at 80 columns.
  for (const auto& [row, column] : {std::pair{0, 1}, {25, 1}, {1, 0}, {1, 81}, {-1, -1}}) {
    EXPECT_EQ(shadow.Cell(row, column), KORVANE_ERROR_RANGE)
        << "row " << row << ", column " << column;
  }
}

TEST(ShadowScreen, ClearBlanksHiddenCellsToo) {
  ShadowScreen shadow;
  shadow.Reset();
  ASSERT_EQ(shadow.SetColumns(kWideColumns), KORVANE_OK);
  ASSERT_EQ(shadow.Fill(1, 1, kRows, kWideColumns, 'z'), kRows * kWideColumns);
  ASSERT_EQ(shadow.SetCursor(9, 50), KORVANE_OK);
  // Narrowed before the clear, so that columns 81 to 132 hold 'z' while hidden and the clear has
  // to reach them. Column 50 is visible at both widths, so a park that moves can only be the
  // clear's doing.
  ASSERT_EQ(shadow.SetColumns(kNarrowColumns), KORVANE_OK);
  shadow.Clear();
  EXPECT_EQ(CellDifferences(Blank(), shadow.image()), "");
  EXPECT_EQ(shadow.image().columns, kNarrowColumns) << "a clear changed the width";
  EXPECT_EQ(shadow.image().parkRow, 9) << "a clear moved the park";
  EXPECT_EQ(shadow.image().parkColumn, 50) << "a clear moved the park";
}

TEST(ShadowScreen, ResetStartsOver) {
  ShadowScreen shadow;
  shadow.Reset();
  ASSERT_EQ(shadow.SetColumns(kWideColumns), KORVANE_OK);
  ASSERT_EQ(shadow.Fill(1, 1, kRows, kWideColumns, 'z'), kRows * kWideColumns);
  // By now the cells, the width and the park all differ from their starting values, so each check
  // after the Reset can fail on its own. Unlike Clear, Reset puts back the width and the park too.
  ASSERT_EQ(shadow.SetCursor(20, 120), KORVANE_OK);
  shadow.Reset();
  EXPECT_EQ(CellDifferences(Blank(), shadow.image()), "");
  EXPECT_EQ(shadow.image().columns, kNarrowColumns);
  EXPECT_EQ(shadow.image().parkRow, 1);
  EXPECT_EQ(shadow.image().parkColumn, 1);
}

}  // namespace
