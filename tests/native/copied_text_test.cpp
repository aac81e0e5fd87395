// The copied text built from the grid.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "terminal/core/copied_text.h"

namespace {

// The returned length leaves out the terminating zero, and the string is built from that length,
// not up to the first zero.
std::string Text(const CharacterGrid& grid) {
  char out[kCopiedTextCapacity];
  const int32_t length = BuildCopiedText(grid, out);
  EXPECT_EQ(out[length], '\0');
  return std::string(out, length);
}

TEST(CopiedText, OneLineOfColumnsBytesAndCrLfPerRow) {
  CharacterGrid grid;
  grid.Reset();
  // CR and LF are stored as cell contents here, so the text has to be cut into rows by position,
  // not at line breaks.
  const char stored[] = {'\r', '\n', '\x80', '\xFF', 'a'};
  std::memcpy(grid.cells + 5 * kGridStride + 2, stored, sizeof stored);
  grid.cells[7 * kGridStride + 100] = 'R';  // beyond column 79

  const std::string wide = Text(grid);
  // 24 rows of 132 + 2 bytes.
  ASSERT_EQ(wide.size(), 3216u);
  const std::string row5 = wide.substr(5 * 134, 134);
  EXPECT_EQ(row5.substr(0, 7), std::string("  \r\n\x80\xFF"
                                           "a",
                                           7));
  EXPECT_EQ(row5.substr(132), "\r\n");
  EXPECT_EQ(wide[7 * 134 + 100], 'R');

  // Narrowing by hand leaves the cells alone: the R is still in the grid, and 24 * (80 + 2) =
  // 1968.
  grid.columns = 80;
  const std::string narrow = Text(grid);
  ASSERT_EQ(narrow.size(), 1968u);
  EXPECT_EQ(narrow.find('R'), std::string::npos) << "columns 80 to 131 are not copied";
  for (int r = 0; r < 24; ++r) EXPECT_EQ(narrow.substr(r * 82 + 80, 2), "\r\n") << r;
}

}  // namespace
