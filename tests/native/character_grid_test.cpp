// The grid's arithmetic at the edges of the 32-bit range, under the sanitizers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "terminal/core/character_grid.h"

namespace {

// SetCursor takes one-based numbers and stores them less one, so 1 becomes 0 and 0 becomes -1.
// Positions outside the grid are stored as they are, not clamped to it; refusing them is left to
// Put.
TEST(CharacterGrid, SetCursorStoresZeroBasedWithoutOverflow) {
  const struct {
    int32_t column, row, expectColumn, expectRow;
  } cases[] = {
      {1, 1, 0, 0},
      {0, 0, -1, -1},
      {-3, 4, -4, 3},
      {INT32_MAX, INT32_MAX, INT32_MAX - 1, INT32_MAX - 1},
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},  // saturates
      {INT32_MIN + 1, 5, INT32_MIN, 4},
  };
  CharacterGrid grid;
  grid.Reset();
  for (const auto& c : cases) {
    grid.SetCursor(c.column, c.row);
    EXPECT_EQ(grid.cursorColumn, c.expectColumn) << c.column;
    EXPECT_EQ(grid.cursorRow, c.expectRow) << c.row;
  }
}

TEST(CharacterGrid, PutRefusesExtremeCursorsWithoutOverflow) {
  // Column 3168 with row -1 would land on cell -132 + 3168 = 3036, inside the grid, yet a refusal
  // is expected. A row out of range must therefore be refused whatever the column makes of the
  // sum.
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, kGridCells, INT32_MAX - 1, INT32_MAX};
  CharacterGrid grid;
  grid.Reset();
  for (int32_t column : extremes) {
    for (int32_t row : extremes) {
      grid.cursorColumn = column;
      grid.cursorRow = row;
      EXPECT_FALSE(grid.Put("x", 1)) << column << "," << row;
      EXPECT_EQ(grid.cursorColumn, column);
    }
  }
  // Row 23 and a column that reaches back into row 0 exactly.
  grid.cursorRow = 23;
  grid.cursorColumn = -23 * kGridStride;
  EXPECT_TRUE(grid.Put("y", 1));
  EXPECT_EQ(grid.cells[0], 'y');
  // Set again because the accepted byte moved the cursor. One column less gives cell -1.
  grid.cursorColumn = -23 * kGridStride - 1;
  EXPECT_FALSE(grid.Put("y", 1));
}

TEST(CharacterGrid, ResetGivesABlankFullWidthGridWithEveryRowMarked) {
  CharacterGrid grid;
  // Filled with junk first, so that a field Reset forgets to set shows up.
  std::memset(&grid, 0x5A, sizeof grid);
  grid.Reset();
  EXPECT_EQ(grid.columns, 132);
  EXPECT_EQ(grid.rows, 24);
  EXPECT_EQ(grid.cursorColumn, 0);
  EXPECT_EQ(grid.cursorRow, 0);
  EXPECT_EQ(grid.sequenceLength, 0);
  for (int i = 0; i < kGridCells; ++i) ASSERT_EQ(grid.cells[i], ' ');
  for (int r = 0; r < kGridRows; ++r) EXPECT_EQ(grid.dirtyRows[r], 1);
}

}  // namespace
