// The least-bytes yardstick, which the encoder's tests and the benchmark
// trust: hand-counted changes, an exhaustive search over small changes, and
// its own bytes played through the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "peer_library/tests/support/least_bytes.h"
#include "peer_library/tests/support/replayed_display.h"

namespace {

using peer_library::DisplayModel;
using peer_library::kCells;
using peer_library::kRows;
using peer_library::kStride;
using peer_library::ScreenImage;
using peer_test::LeastBytes;
using peer_test::Printable;
using peer_test::ReplayedDisplay;

struct Cell {
  int32_t row;
  int32_t column;
};

// A display of '.' cells whose listed cells are to become '#'.
struct Change {
  const char* what;
  int32_t columns = 80;
  Cell cursor = {0, 0};  // {0, 0}: where it stands is not known
  Cell park = {1, 1};
  std::vector<Cell> cells;
  int32_t least = -1;          // hand-counted, where given
  bool known = true;           // false: nothing of the display is known
  int32_t displayColumns = 0;  // the width the display shows, when not the target's
};

// Both are large: kept off the stack.
struct Scene {
  DisplayModel display;
  ScreenImage target;
};

std::unique_ptr<Scene> Build(const Change& change) {
  auto scene = std::make_unique<Scene>();
  DisplayModel& display = scene->display;
  ScreenImage& target = scene->target;
  display.known = change.known;
  display.columns = change.displayColumns != 0 ? change.displayColumns : change.columns;
  display.cursorRow = change.cursor.row;
  display.cursorColumn = change.cursor.column;
  std::memset(display.cells, '.', sizeof display.cells);
  // After a width and a clear, only the listed cells are to differ from
  // the blank screen.
  const bool cleared = !display.known || display.columns != change.columns;
  std::memset(target.cells, cleared ? ' ' : '.', sizeof target.cells);
  target.columns = change.columns;
  target.parkRow = change.park.row;
  target.parkColumn = change.park.column;
  for (const Cell& cell : change.cells) {
    target.cells[(cell.row - 1) * kStride + cell.column - 1] = '#';
  }
  return scene;
}

std::string Describe(const Change& change) {
  std::string text = std::string(change.what) + ": " + std::to_string(change.columns) +
                     " columns, cursor (" + std::to_string(change.cursor.row) + ", " +
                     std::to_string(change.cursor.column) + "), park (" +
                     std::to_string(change.park.row) + ", " + std::to_string(change.park.column) +
                     "), cells";
  for (const Cell& cell : change.cells) {
    text += " (" + std::to_string(cell.row) + ", " + std::to_string(cell.column) + ")";
  }
  if (!change.known) text += ", display not known";
  if (change.displayColumns != 0) text += ", display " + std::to_string(change.displayColumns);
  return text;
}

// The length of ESC [ row ; column H, as written out.
int32_t MoveBytes(int32_t row, int32_t column) {
  static const std::vector<int32_t> lengths = [] {
    std::vector<int32_t> table((kRows + 1) * (peer_library::kWideColumns + 1));
    for (int32_t r = 1; r <= kRows; ++r) {
      for (int32_t c = 1; c <= peer_library::kWideColumns; ++c) {
        table[r * (peer_library::kWideColumns + 1) + c] = static_cast<int32_t>(
            ("\033[" + std::to_string(r) + ";" + std::to_string(c) + "H").size());
      }
    }
    return table;
  }();
  return lengths[row * (peer_library::kWideColumns + 1) + column];
}

// Every string of cursor moves and cell writes, cheapest first (Dijkstra),
// over the positions in the rows and columns where anything happens: a move
// anywhere else never helps, since one left of them costs at least the
// move to their first column and the cells up to it, and one right of them
// or in another row can store nothing that is wanted. A state is the cursor
// and which of the changed cells hold their new value. cursor {0, 0}: not
// known. No width, no clear.
int32_t Search(const uint8_t* cells, Cell cursor, const ScreenImage& target) {
  const int32_t width = target.columns;
  std::vector<Cell> changed;
  std::vector<int32_t> rows;
  auto addRow = [&](int32_t row) {
    for (int32_t r : rows) {
      if (r == row) return;
    }
    rows.push_back(row);
  };
  int32_t hi = target.parkColumn;
  int32_t lo = hi;
  for (int32_t row = 1; row <= kRows; ++row) {
    for (int32_t column = 1; column <= width; ++column) {
      const int32_t at = (row - 1) * kStride + column - 1;
      if (cells[at] == target.cells[at]) continue;
      changed.push_back({row, column});
      addRow(row);
      lo = std::min(lo, column);
      hi = std::max(hi, column);
    }
  }
  addRow(target.parkRow);
  const bool cursorKnown = cursor.row >= 1 && cursor.row <= kRows && cursor.column >= 1;
  if (cursorKnown && cursor.column <= width) {
    addRow(cursor.row);
    lo = std::min(lo, cursor.column);
  }
  // The cursor's columns: hi + 1 after writing the last one, or further
  // right where it already stands.
  int32_t last = hi + 1;
  if (cursorKnown && cursor.column <= width + 1) last = std::max(last, cursor.column);
  last = std::min(last, width + 1);
  const int32_t k = static_cast<int32_t>(changed.size());
  EXPECT_LE(k, 10) << "too many cells to search";
  const int32_t span = last - lo + 1;
  const int32_t masks = 1 << k;
  const int32_t positions = static_cast<int32_t>(rows.size()) * span;
  const int32_t nowhere = positions;  // the cursor in none of the positions
  auto rowIndex = [&](int32_t row) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == row) return static_cast<int32_t>(i);
    }
    return -1;
  };
  auto position = [&](int32_t row, int32_t column) {
    const int32_t i = rowIndex(row);
    if (i < 0 || column < lo || column > last) return nowhere;
    return i * span + column - lo;
  };
  // The costs are small: a queue of buckets, one for each cost.
  std::vector<int32_t> bytes(static_cast<size_t>((positions + 1) * masks), INT32_MAX);
  std::vector<std::vector<int32_t>> buckets(1);
  // A move costs the same from anywhere: only the cheapest state of each
  // mask, the first taken off the queue, need try the moves.
  std::vector<bool> movesTried(static_cast<size_t>(masks), false);
  auto reach = [&](int32_t state, int32_t cost) {
    if (cost >= bytes[state]) return;
    bytes[state] = cost;
    if (buckets.size() <= static_cast<size_t>(cost)) buckets.resize(static_cast<size_t>(cost) + 1);
    buckets[cost].push_back(state);
  };
  reach((cursorKnown ? position(cursor.row, cursor.column) : nowhere) * masks, 0);
  const int32_t goal = position(target.parkRow, target.parkColumn) * masks + masks - 1;
  for (size_t cost = 0; cost < buckets.size(); ++cost) {
    for (size_t next = 0; next < buckets[cost].size(); ++next) {
      const int32_t state = buckets[cost][next];
      const int32_t bytesSoFar = static_cast<int32_t>(cost);
      if (bytes[state] < bytesSoFar) continue;
      if (state == goal) return bytesSoFar;
      const int32_t at = state / masks;
      const int32_t mask = state % masks;
      if (!movesTried[static_cast<size_t>(mask)]) {
        movesTried[static_cast<size_t>(mask)] = true;
        for (int32_t row : rows) {
          for (int32_t column = lo; column <= std::min(hi, width); ++column) {
            reach(position(row, column) * masks + mask, bytesSoFar + MoveBytes(row, column));
          }
        }
      }
      if (at == nowhere) continue;
      const int32_t row = rows[at / span];
      const int32_t column = lo + at % span;
      if (column > width || column + 1 > last) continue;
      int32_t written = mask;
      for (int32_t i = 0; i < k; ++i) {
        if (changed[i].row == row && changed[i].column == column) written |= 1 << i;
      }
      reach(position(row, column + 1) * masks + written, bytesSoFar + 1);
    }
  }
  ADD_FAILURE() << "the search found no way to make the change";
  return -1;
}

// What the search makes of a change, with the width and the clear first
// when the display needs them, and then a blank screen.
int32_t SearchChange(const Change& change, const Scene& scene) {
  const DisplayModel& display = scene.display;
  if (display.known && display.columns == scene.target.columns) {
    return Search(display.cells, change.cursor, scene.target);
  }
  std::vector<uint8_t> blank(kCells, ' ');
  return 9 + Search(blank.data(), display.known ? change.cursor : Cell{0, 0}, scene.target);
}

// LeastBytes's own bytes, played to the display in the scene's starting
// state (any cells and cursor where they are not known), must make the
// change with no fault, in as many bytes as it counted.
void ExpectItsBytesMakeTheChange(const Scene& scene, const std::string& what) {
  std::vector<uint8_t> bytes(peer_test::kLeastBytesRoom);
  const int32_t count = LeastBytes(scene.display, scene.target, bytes.data());
  ASSERT_GE(count, 0) << what << ": the bytes written do not come to the count";
  EXPECT_EQ(count, LeastBytes(scene.display, scene.target, nullptr)) << what;
  ReplayedDisplay shown;
  const DisplayModel& display = scene.display;
  if (display.known) {
    const bool cursorKnown = display.cursorRow != 0;
    shown.Load(display.cells, display.columns, cursorKnown ? display.cursorRow : 31,
               cursorKnown ? display.cursorColumn : -4);
  } else {
    std::vector<uint8_t> junk(kCells);
    for (int32_t i = 0; i < kCells; ++i) junk[i] = static_cast<uint8_t>('A' + i % 26);
    shown.Load(junk.data(), 212 - scene.target.columns, 30, 140);
  }
  shown.Feed(bytes.data(), static_cast<size_t>(count));
  const std::string sent = Printable(bytes.data(), static_cast<size_t>(count));
  EXPECT_EQ(shown.FaultText(), "") << what << "\nsent " << sent;
  EXPECT_EQ(shown.Differences(scene.target), "") << what << "\nsent " << sent;
}

// Counted by hand: ESC [ 5 ; 2 H is 6 bytes, ESC [ 5 ; 10 H 7, and
// ESC [ 24 ; 132 H 9.
const std::vector<Change>& HandCounted() {
  static const std::vector<Change> cases = {
      {.what = "nothing changed, the cursor on the park",
       .cursor = {5, 10},
       .park = {5, 10},
       .least = 0},
      {.what = "nothing changed, the park three cells right: rewrite them",
       .cursor = {5, 10},
       .park = {5, 13},
       .least = 3},
      {.what = "nothing changed, the park far right: a move",
       .cursor = {5, 10},
       .park = {5, 40},
       .least = 7},
      {.what = "nothing changed, the park left of the cursor",
       .cursor = {5, 10},
       .park = {5, 2},
       .least = 6},
      {.what = "typing: the cell at the cursor, parked after it",
       .cursor = {5, 10},
       .park = {5, 11},
       .cells = {{5, 10}},
       .least = 1},
      {.what = "one cell, the cursor elsewhere",
       .cursor = {1, 1},
       .park = {5, 11},
       .cells = {{5, 10}},
       .least = 8},
      {.what = "one cell, the cursor not known", .park = {5, 11}, .cells = {{5, 10}}, .least = 8},
      {.what = "a gap shorter than a move is rewritten",
       .park = {5, 11},
       .cells = {{5, 3}, {5, 10}},
       .least = 14},
      {.what = "a gap as long as a move costs the same either way",
       .park = {5, 12},
       .cells = {{5, 3}, {5, 11}},
       .least = 15},
      {.what = "a change left of the cursor in its row: the cursor's cell first",
       .cursor = {5, 10},
       .park = {5, 10},
       .cells = {{5, 2}, {5, 10}},
       .least = 15},
      {.what = "changes on both sides of the park: the right one first",
       .cursor = {1, 1},
       .park = {5, 11},
       .cells = {{5, 10}, {5, 50}},
       .least = 16},
      {.what = "the run from the cursor and the run to the park overlap",
       .cursor = {5, 10},
       .park = {5, 12},
       .cells = {{5, 5}, {5, 12}, {5, 13}, {5, 14}, {5, 15}, {5, 16}, {5, 17}, {5, 18}},
       .least = 9 + 6 + 7},
      {.what = "the cursor in the park's row: its cell, the far change, then the one before the "
               "park",
       .cursor = {1, 20},
       .park = {1, 45},
       .cells = {{1, 20}, {1, 40}, {1, 41}, {1, 42}, {1, 43}, {1, 44}, {1, 70}},
       .least = 1 + 7 + 1 + 7 + 5},
      {.what = "a cursor past the last column cannot write",
       .cursor = {6, 81},
       .park = {6, 2},
       .cells = {{6, 1}},
       .least = 7},
      {.what = "the last cell of the wide screen, parked on it",
       .columns = 132,
       .park = {24, 132},
       .cells = {{24, 132}},
       .least = 19},
      {.what = "a display not known: width and clear, then a blank screen",
       .park = {1, 1},
       .cells = {{1, 1}},
       .least = 9 + 6 + 1 + 6,
       .known = false},
      {.what = "a width change keeps the cursor, which goes on from where it stands",
       .cursor = {3, 4},
       .park = {3, 6},
       .cells = {{3, 4}, {3, 5}},
       .least = 9 + 2,
       .displayColumns = 132},
  };
  return cases;
}

TEST(LeastBytes, HandCountedChanges) {
  for (const Change& change : HandCounted()) {
    const std::string what = Describe(change);
    const auto scene = Build(change);
    EXPECT_EQ(LeastBytes(scene->display, scene->target, nullptr), change.least) << what;
    EXPECT_EQ(SearchChange(change, *scene), change.least) << what << " (the search)";
    ExpectItsBytesMakeTheChange(*scene, what);
  }
}

// Small changes in up to three rows and a dozen columns, placed where the
// moves' lengths change (rows 9 and 10, columns 9, 10, 99, 100), with the
// cursor and the park among them.
Change RandomSmallChange(std::mt19937& random) {
  auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  Change change;
  change.what = "random";
  change.columns = pick(2) == 0 ? 80 : 132;
  static const int32_t kRowPool[] = {1, 2, 5, 9, 10, 11, 23, 24};
  std::vector<int32_t> rows;
  for (int32_t n = 1 + pick(3); n > 0; --n) rows.push_back(kRowPool[pick(8)]);
  static const int32_t kStarts[] = {1, 4, 7, 9, 70, 95, 98, 121};
  const int32_t lo = kStarts[pick(change.columns == 80 ? 5 : 8)];
  const int32_t hi = std::min(lo + 3 + pick(10), change.columns);
  auto randomCell = [&](int32_t last) {
    return Cell{rows[static_cast<size_t>(pick(static_cast<int32_t>(rows.size())))],
                lo + pick(last - lo + 1)};
  };
  for (int32_t n = pick(7); n > 0; --n) {
    const Cell cell = randomCell(hi);
    bool again = false;
    for (const Cell& other : change.cells) {
      again = again || (other.row == cell.row && other.column == cell.column);
    }
    if (!again) change.cells.push_back(cell);
  }
  change.park = randomCell(hi);
  if (pick(5) != 0) change.cursor = randomCell(std::min(hi + 1, change.columns + 1));
  return change;
}

// A few clusters of changes spread over the park's row and up to two
// others, gaps between them wider than a move, the cursor mostly in the
// park's row: the changes where the order of a row's parts matters, the
// cursor's part first and the park's last with others between.
Change RandomSpreadChange(std::mt19937& random) {
  auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  Change change;
  change.what = "random, spread";
  change.columns = pick(3) == 0 ? 132 : 80;
  static const int32_t kRowPool[] = {1, 3, 9, 10, 24};
  const int32_t parkRow = kRowPool[pick(5)];
  std::vector<int32_t> rows = {parkRow};
  for (int32_t n = pick(3); n > 0; --n) rows.push_back(kRowPool[pick(5)]);
  auto column = [&] { return 1 + pick(change.columns); };
  for (int32_t clusters = 1 + pick(4); clusters > 0 && change.cells.size() < 8; --clusters) {
    const int32_t row =
        pick(3) == 0 ? rows[static_cast<size_t>(pick(static_cast<int32_t>(rows.size())))] : parkRow;
    const int32_t first = column();
    for (int32_t n = 1 + pick(4); n > 0 && change.cells.size() < 8; --n) {
      const Cell cell = {row, std::min(first + pick(6), change.columns)};
      bool again = false;
      for (const Cell& other : change.cells) {
        again = again || (other.row == cell.row && other.column == cell.column);
      }
      if (!again) change.cells.push_back(cell);
    }
  }
  // The park and the cursor often at or beside a change.
  auto near = [&](int32_t row) {
    const Cell& cell =
        change.cells[static_cast<size_t>(pick(static_cast<int32_t>(change.cells.size())))];
    return pick(2) == 0 ? Cell{row, column()}
                        : Cell{row, std::clamp(cell.column + pick(3) - 1, 1, change.columns)};
  };
  change.park = near(parkRow);
  const int32_t where = pick(8);
  if (where < 6) {
    change.cursor = near(parkRow);
  } else if (where == 6) {
    change.cursor = near(rows[static_cast<size_t>(pick(static_cast<int32_t>(rows.size())))]);
  }
  return change;
}

TEST(LeastBytes, MatchesAnExhaustiveSearch) {
  std::mt19937 random(20240611);
  for (int32_t i = 0; i < 1200; ++i) {
    const Change change = i % 2 == 0 ? RandomSmallChange(random) : RandomSpreadChange(random);
    const auto scene = Build(change);
    const std::string what = Describe(change) + " (case " + std::to_string(i) + ")";
    ASSERT_EQ(LeastBytes(scene->display, scene->target, nullptr), SearchChange(change, *scene))
        << what;
  }
}

// Whole screens, each with a known or unknown display of the same or the
// other width: the bytes must work whatever the change.
TEST(LeastBytes, ItsBytesMakeTheChange) {
  std::mt19937 random(7);
  auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
  for (int32_t i = 0; i < 150; ++i) {
    Scene scene{};
    DisplayModel& display = scene.display;
    ScreenImage& target = scene.target;
    target.columns = pick(2) == 0 ? 80 : 132;
    display.known = pick(6) != 0;
    display.columns = pick(5) == 0 ? 212 - target.columns : target.columns;
    for (int32_t at = 0; at < kCells; ++at) {
      display.cells[at] = static_cast<uint8_t>(pick(3) == 0 ? 'a' + pick(3) : ' ');
    }
    std::memcpy(target.cells, display.cells, sizeof target.cells);
    // Runs of changes of every length, some wider than the screen's gaps.
    const int32_t density = 1 + pick(40);
    for (int32_t at = 0; at < kCells; ++at) {
      if (pick(density) == 0) target.cells[at] = static_cast<uint8_t>('A' + pick(26));
    }
    target.parkRow = 1 + pick(kRows);
    target.parkColumn = 1 + pick(target.columns);
    if (pick(4) == 0) {
      display.cursorRow = 0;
      display.cursorColumn = 0;
    } else if (pick(3) == 0) {
      display.cursorRow = target.parkRow;
      display.cursorColumn = 1 + pick(display.columns + 1);
    } else {
      display.cursorRow = 1 + pick(kRows);
      display.cursorColumn = 1 + pick(display.columns + 1);
    }
    ExpectItsBytesMakeTheChange(scene, "random screen " + std::to_string(i));
  }
}

}  // namespace
