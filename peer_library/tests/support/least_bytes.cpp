#include "peer_library/tests/support/least_bytes.h"

#include <cstdio>
#include <cstring>
#include <memory>

// A string of moves and cells that makes the change is a series of runs:
// a cursor move and the cells from there on. Every run costs its move and
// its cells, but for two: the first may start where the cursor already
// stands, with no move, and the last may leave the cursor on the park,
// saving the move there. The order of the runs matters only for those two.
// Two runs that overlap can be merged, or one of them trimmed or dropped,
// at no loss, but for one pair: in the park's row, with the cursor left of
// the park, the run from the cursor may cover the cells up to the park and
// the run to the park start left of the cursor, both writing the cells
// between the two. So each row's cheapest cover is worked out left to
// right over its column boundaries, from runs that do not overlap and that
// pair as one step, once for each of: neither special run, the run from
// the cursor (in the cursor's row), the run to the park (in the park's
// row), both. Then the rows are put together. A single run from the cursor
// to the park must be the only run, and is counted apart.

namespace peer_test {

namespace {

using peer_library::DisplayModel;
using peer_library::kBlank;
using peer_library::kCells;
using peer_library::kNarrowColumns;
using peer_library::kRows;
using peer_library::kStride;
using peer_library::kWideColumns;
using peer_library::ScreenImage;

constexpr int32_t kUnreachable = 1 << 28;
constexpr int32_t kWidthAndClear = 9;  // ESC [ ? 3 h or l, ESC [ 2 J

// Which special runs a row's cover holds: bits of a use.
constexpr int32_t kFromCursor = 1;
constexpr int32_t kToPark = 2;
constexpr int32_t kUses = 4;

// The kinds of run.
enum RunKind : uint8_t {
  kMovedRun,   // starts with a cursor move
  kCursorRun,  // starts where the cursor stands
  kBothRuns,   // the overlapping pair: a run to the park from here, left of
               // the cursor, and the run from the cursor, which covers at
               // least the cells up to the park; one step, from the pair's
               // first cell to its last, charged the cells written twice
  kRunKinds,
};

// How a state at a column boundary was reached. A closed state (no run
// goes on into the next column) follows a skipped cell or a run's end; an
// open one, a run's first cell or another of its cells.
enum How : uint8_t { kSkip, kEnd, kStart, kGoOn };

struct Step {
  uint8_t how;
  uint8_t use;   // the use before the step
  uint8_t kind;  // the run's
};

// What the change starts from: the display's cells (or the clear's blank
// ones) and the cursor a first run may start at, row 0 when there is none.
struct Start {
  const uint8_t* cells;
  int32_t cursorRow;
  int32_t cursorColumn;
};

// A row's cheapest covers, and how they were reached. Boundary b lies
// before column b, so b runs from 1 to the width + 1.
struct RowCover {
  int32_t bytes[kUses];
  Step closed[kWideColumns + 2][kUses];
  Step open[kWideColumns + 2][kUses][kRunKinds];
};

bool Changed(const Start& start, const ScreenImage& target, int32_t row, int32_t column) {
  const int32_t at = (row - 1) * kStride + column - 1;
  return start.cells[at] != target.cells[at];
}

void CoverRow(const Start& start, const ScreenImage& target, int32_t row, RowCover* cover) {
  const int32_t width = target.columns;
  const int32_t cursor = start.cursorRow == row ? start.cursorColumn : 0;  // 0: not in this row
  const int32_t park = target.parkRow == row ? target.parkColumn : 0;
  int32_t closed[kWideColumns + 2][kUses];
  int32_t open[kWideColumns + 2][kUses][kRunKinds];
  for (int32_t b = 0; b < kWideColumns + 2; ++b) {
    for (int32_t use = 0; use < kUses; ++use) {
      closed[b][use] = kUnreachable;
      for (int32_t kind = 0; kind < kRunKinds; ++kind) open[b][use][kind] = kUnreachable;
    }
  }
  auto close = [&](int32_t b, int32_t use, int32_t bytes, Step step) {
    if (bytes >= closed[b][use]) return;
    closed[b][use] = bytes;
    cover->closed[b][use] = step;
  };
  auto goOn = [&](int32_t b, int32_t use, int32_t kind, int32_t bytes, Step step) {
    if (bytes >= open[b][use][kind]) return;
    open[b][use][kind] = bytes;
    cover->open[b][use][kind] = step;
  };
  closed[1][0] = 0;
  for (int32_t b = 1; b <= width + 1; ++b) {
    // Runs that end before column b, one of them maybe on the park. A run
    // from the cursor that ends on the park would be the whole change, and
    // is counted apart.
    for (int32_t use = 0; use < kUses; ++use) {
      for (int32_t kind = 0; kind < kRunKinds; ++kind) {
        const int32_t bytes = open[b][use][kind];
        if (bytes >= kUnreachable) continue;
        const Step end = {kEnd, static_cast<uint8_t>(use), static_cast<uint8_t>(kind)};
        if (kind != kBothRuns || b >= park) close(b, use, bytes, end);
        if (kind == kMovedRun && b == park && (use & kToPark) == 0) {
          close(b, use | kToPark, bytes, end);
        }
      }
    }
    if (b > width) break;
    // Column b: skipped, the first cell of a run, or a run's next cell.
    for (int32_t use = 0; use < kUses; ++use) {
      const int32_t bytes = closed[b][use];
      if (bytes >= kUnreachable) continue;
      const uint8_t before = static_cast<uint8_t>(use);
      if (!Changed(start, target, row, b)) close(b + 1, use, bytes, {kSkip, before, 0});
      goOn(b + 1, use, kMovedRun, bytes + MoveLength(row, b) + 1, {kStart, before, kMovedRun});
      if (b == cursor && (use & kFromCursor) == 0) {
        goOn(b + 1, use | kFromCursor, kCursorRun, bytes + 1, {kStart, before, kCursorRun});
      }
      if (use == 0 && b < cursor && cursor < park) {
        goOn(b + 1, kFromCursor | kToPark, kBothRuns,
             bytes + MoveLength(row, b) + 1 + (park - cursor), {kStart, before, kBothRuns});
      }
    }
    for (int32_t use = 0; use < kUses; ++use) {
      for (int32_t kind = 0; kind < kRunKinds; ++kind) {
        const int32_t bytes = open[b][use][kind];
        if (bytes >= kUnreachable) continue;
        goOn(b + 1, use, kind, bytes + 1,
             {kGoOn, static_cast<uint8_t>(use), static_cast<uint8_t>(kind)});
      }
    }
  }
  for (int32_t use = 0; use < kUses; ++use) cover->bytes[use] = closed[width + 1][use];
}

class Output {
 public:
  explicit Output(uint8_t* bytes) : bytes_(bytes) {}

  void Append(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) Byte(static_cast<uint8_t>(text[i]));
  }
  void Move(int32_t row, int32_t column) {
    char move[24];
    const int32_t length = std::snprintf(move, sizeof move, "\033[%d;%dH", row, column);
    Append(move, length);
  }
  void Cells(const ScreenImage& target, int32_t row, int32_t first, int32_t last) {
    for (int32_t column = first; column <= last; ++column) Byte(target.At(row, column));
  }
  int32_t length() const { return length_; }

 private:
  void Byte(uint8_t byte) {
    if (bytes_ != nullptr && length_ < kLeastBytesRoom) bytes_[length_] = byte;
    ++length_;
  }

  uint8_t* bytes_;
  int32_t length_ = 0;
};

struct Run {
  int32_t row;
  int32_t first;
  int32_t last;
  bool moved;   // false: the run from the cursor
  bool toPark;  // the last run, which leaves the cursor on the park
};

// The runs of a row's cover with the given use, right to left; returns how
// many.
int32_t RunsOf(const RowCover& cover, const Start& start, const ScreenImage& target, int32_t row,
               int32_t use, Run* runs) {
  int32_t count = 0;
  int32_t b = target.columns + 1;
  while (b > 1) {
    const Step& end = cover.closed[b][use];
    if (end.how == kSkip) {
      --b;
      continue;
    }
    // A run ends here: follow it back to its first cell.
    const bool toPark = (use & kToPark) != 0 && (end.use & kToPark) == 0;
    const int32_t last = b - 1;
    use = end.use;
    while (cover.open[b][use][end.kind].how == kGoOn) --b;
    const int32_t first = b - 1;
    if (end.kind == kBothRuns) {
      runs[count++] = {row, start.cursorColumn, last, false, false};
      runs[count++] = {row, first, target.parkColumn - 1, true, true};
    } else {
      runs[count++] = {row, first, last, end.kind == kMovedRun, toPark};
    }
    use = cover.open[b][use][end.kind].use;
    --b;
  }
  return count;
}

// The count, or -1 when the bytes written do not come to it.
int32_t Checked(const Output& out, int32_t count) {
  return out.length() == count ? count : -1;
}

}  // namespace

int32_t MoveLength(int32_t row, int32_t column) {
  char move[24];
  return std::snprintf(move, sizeof move, "\033[%d;%dH", row, column);
}

int32_t LeastBytes(const DisplayModel& display, const ScreenImage& target, uint8_t* bytes) {
  if ((target.columns != kNarrowColumns && target.columns != kWideColumns) || target.parkRow < 1 ||
      target.parkRow > kRows || target.parkColumn < 1 || target.parkColumn > target.columns) {
    return -1;
  }
  Output out(bytes);
  uint8_t blank[kCells];
  Start start = {display.cells, display.cursorRow, display.cursorColumn};
  int32_t prefix = 0;
  if (!display.known || display.columns != target.columns) {
    out.Append(target.columns == kNarrowColumns ? "\033[?3l" : "\033[?3h", 5);
    out.Append("\033[2J", 4);
    prefix = kWidthAndClear;
    std::memset(blank, kBlank, sizeof blank);
    start.cells = blank;
    if (!display.known) start.cursorRow = 0;
  }
  // A run may start at the cursor only where a cell can be written.
  if (start.cursorRow < 1 || start.cursorRow > kRows || start.cursorColumn < 1 ||
      start.cursorColumn > target.columns) {
    start.cursorRow = 0;
  }

  // Left as they are (no changes: no runs), rows with no change and
  // neither the cursor nor the park are not worked out.
  // Large, and each call's own: kept from one call to the next on each
  // thread, so that a test of many changes does not spend its time mapping
  // fresh memory.
  static thread_local std::unique_ptr<RowCover[]> covers(new RowCover[kRows + 1]);
  bool covered[kRows + 1] = {};
  bool changed = false;
  int32_t firstChange = 0;  // the one changed row, while there is one
  int32_t changedRows = 0;
  int32_t lowest = target.columns + 1;  // the changed columns of that row
  int32_t highest = 0;
  for (int32_t row = 1; row <= kRows; ++row) {
    const int32_t at = (row - 1) * kStride;
    covered[row] =
        row == start.cursorRow || row == target.parkRow ||
        std::memcmp(start.cells + at, target.cells + at, static_cast<size_t>(target.columns)) != 0;
    if (!covered[row]) {
      covers[row].bytes[0] = 0;
      for (int32_t use = 1; use < kUses; ++use) covers[row].bytes[use] = kUnreachable;
      continue;
    }
    CoverRow(start, target, row, &covers[row]);
    bool rowChanged = false;
    for (int32_t column = 1; column <= target.columns; ++column) {
      if (!Changed(start, target, row, column)) continue;
      rowChanged = true;
      if (column < lowest) lowest = column;
      if (column > highest) highest = column;
    }
    if (rowChanged) {
      changed = true;
      firstChange = row;
      ++changedRows;
    }
  }

  const bool atPark = start.cursorRow == target.parkRow && start.cursorColumn == target.parkColumn;
  if (!changed && atPark) return Checked(out, prefix);

  // The one run from the cursor to the park, when it holds every change.
  int32_t single = kUnreachable;
  if (start.cursorRow == target.parkRow && start.cursorColumn < target.parkColumn &&
      (!changed || (changedRows == 1 && firstChange == start.cursorRow &&
                    lowest >= start.cursorColumn && highest < target.parkColumn))) {
    single = target.parkColumn - start.cursorColumn;
  }

  // The other ways: which of the two special runs are used.
  int32_t bestBytes = kUnreachable;
  int32_t bestUses[kRows + 1] = {};
  for (int32_t way = 0; way < kUses; ++way) {
    int32_t uses[kRows + 1] = {};
    if ((way & kFromCursor) != 0) {
      if (start.cursorRow == 0) continue;
      uses[start.cursorRow] |= kFromCursor;
    }
    if ((way & kToPark) != 0) uses[target.parkRow] |= kToPark;
    int32_t total = (way & kToPark) != 0 ? 0 : MoveLength(target.parkRow, target.parkColumn);
    bool possible = true;
    for (int32_t row = 1; row <= kRows; ++row) {
      possible = possible && covers[row].bytes[uses[row]] < kUnreachable;
      if (possible) total += covers[row].bytes[uses[row]];
    }
    if (possible && total < bestBytes) {
      bestBytes = total;
      for (int32_t row = 1; row <= kRows; ++row) bestUses[row] = uses[row];
    }
  }

  if (single <= bestBytes) {
    out.Cells(target, target.parkRow, start.cursorColumn, target.parkColumn - 1);
    return Checked(out, prefix + single);
  }

  // The run from the cursor first, the run to the park last, or the move
  // there.
  static thread_local std::unique_ptr<Run[]> runs(new Run[kRows * (kWideColumns + 2)]);
  int32_t count = 0;
  for (int32_t row = 1; row <= kRows; ++row) {
    if (!covered[row]) continue;
    count += RunsOf(covers[row], start, target, row, bestUses[row], runs.get() + count);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!runs[i].moved) out.Cells(target, runs[i].row, runs[i].first, runs[i].last);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!runs[i].moved || runs[i].toPark) continue;
    out.Move(runs[i].row, runs[i].first);
    out.Cells(target, runs[i].row, runs[i].first, runs[i].last);
  }
  bool parked = false;
  for (int32_t i = 0; i < count; ++i) {
    if (!runs[i].toPark) continue;
    out.Move(runs[i].row, runs[i].first);
    out.Cells(target, runs[i].row, runs[i].first, runs[i].last);
    parked = true;
  }
  if (!parked) out.Move(target.parkRow, target.parkColumn);
  return Checked(out, prefix + bestBytes);
}

}  // namespace peer_test
