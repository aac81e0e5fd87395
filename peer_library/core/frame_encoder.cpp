#include "frame_encoder.h"

#include <cstdio>
#include <cstring>

namespace peer_library {

namespace {

constexpr int32_t kWidthBytes = 5;  // ESC [ ? 3 h or l
constexpr int32_t kClearBytes = 4;  // ESC [ 2 J

int32_t Digits(int32_t value) {
  return value >= 100 ? 3 : value >= 10 ? 2 : 1;
}

// Whether the display needs its width and a clear before any cell.
bool NeedsWholeScreen(const DisplayModel& display, const ScreenImage& target) {
  return !display.known || display.columns != target.columns;
}

// Where the display's cursor stands; row 0 while it is not known.
struct Cursor {
  int32_t row;
  int32_t column;
};

Cursor CursorOf(const DisplayModel& display) {
  return {display.cursorRow, display.cursorColumn};
}

// The cursor moves to (row, column) by rewriting the cells before it when
// it stands in the same row, at most a cursor move's length before it:
// the number of cells to rewrite, or -1 for a cursor move.
int32_t BridgeLength(Cursor cursor, int32_t row, int32_t column) {
  if (cursor.row != row || cursor.column < 1 || cursor.column > column) return -1;
  const int32_t gap = column - cursor.column;
  return gap <= CursorMoveBytes(row, column) ? gap : -1;
}

// The bytes that take the cursor to (row, column): 0 when it is there.
int32_t ReachBytes(Cursor cursor, int32_t row, int32_t column) {
  const int32_t bridge = BridgeLength(cursor, row, column);
  return bridge >= 0 ? bridge : CursorMoveBytes(row, column);
}

// One row's change, seen from its first changed cell on.
struct RowPlan {
  int32_t first;  // 0: the row has no change
  int32_t last;
  int32_t bytes;  // the cells and the gaps, without reaching the first cell
};

RowPlan PlanRow(const DisplayModel& display, const ScreenImage& target, int32_t row) {
  RowPlan plan = {0, 0, 0};
  for (int32_t column = 1; column <= target.columns; ++column) {
    if (display.At(row, column) == target.At(row, column)) continue;
    if (plan.first == 0) {
      plan.first = column;
    } else {
      const int32_t gap = column - plan.last - 1;
      const int32_t move = CursorMoveBytes(row, column);
      plan.bytes += gap <= move ? gap : move;
    }
    plan.bytes += 1;
    plan.last = column;
  }
  return plan;
}

// The display as it will be once a whole-screen prefix has gone out.
void ApplyWholeScreen(DisplayModel* display, int32_t columns) {
  display->known = true;
  display->columns = columns;
  std::memset(display->cells, kBlank, sizeof display->cells);
}

class PieceWriter {
 public:
  PieceWriter(DisplayModel* display, const ScreenImage& target, uint8_t* out, int32_t capacity)
      : display_(display), target_(target), out_(out), capacity_(capacity) {}

  int32_t length() const { return length_; }
  bool Room(int32_t bytes) const { return length_ + bytes <= capacity_; }

  void WholeScreen() {
    Append(target_.columns == kNarrowColumns ? "\033[?3l" : "\033[?3h", kWidthBytes);
    Append("\033[2J", kClearBytes);
    ApplyWholeScreen(display_, target_.columns);
  }

  // Takes the cursor to (row, column) and stores the target's cell there.
  // False, writing nothing, when the piece has no room for it.
  bool Reach(int32_t row, int32_t column) {
    const int32_t bridge = BridgeLength(CursorOf(*display_), row, column);
    if (bridge >= 0) {
      if (!Room(bridge)) return false;
      for (int32_t c = display_->cursorColumn; c < column; ++c) Cell(row, c);
      return true;
    }
    if (!Room(CursorMoveBytes(row, column))) return false;
    char move[16];
    const int32_t length = std::snprintf(move, sizeof move, "\033[%d;%dH", row, column);
    Append(move, length);
    display_->cursorRow = row;
    display_->cursorColumn = column;
    return true;
  }

  // Sends row's changed cells; false when the piece filled up first.
  bool Row(int32_t row) {
    for (int32_t column = 1; column <= target_.columns; ++column) {
      if (display_->At(row, column) == target_.At(row, column)) continue;
      if (!Room(ReachBytes(CursorOf(*display_), row, column) + 1)) return false;
      Reach(row, column);
      Cell(row, column);
    }
    return true;
  }

  bool Park() {
    if (display_->cursorRow == target_.parkRow && display_->cursorColumn == target_.parkColumn) {
      return true;
    }
    return Reach(target_.parkRow, target_.parkColumn);
  }

 private:
  void Append(const char* bytes, int32_t length) {
    std::memcpy(out_ + length_, bytes, static_cast<size_t>(length));
    length_ += length;
  }

  void Cell(int32_t row, int32_t column) {
    const uint8_t byte = target_.At(row, column);
    out_[length_++] = byte;
    display_->cells[(row - 1) * kStride + column - 1] = byte;
    display_->cursorColumn = column + 1;
  }

  DisplayModel* display_;
  const ScreenImage& target_;
  uint8_t* out_;
  int32_t capacity_;
  int32_t length_ = 0;
};

// The cheapest order of the changed rows: which comes first (the cursor may
// already stand at its first change) and which last (the cursor is parked
// from its end). first and last are 0 when no row changed.
struct Order {
  int32_t first;
  int32_t last;
  int32_t bytes;  // the whole change, parking included
};

Order CheapestOrder(const DisplayModel& display, const ScreenImage& target,
                    const RowPlan (&plans)[kRows + 1]) {
  int32_t changed = 0;
  int32_t base = 0;
  for (int32_t row = 1; row <= kRows; ++row) {
    if (plans[row].first == 0) continue;
    ++changed;
    base += CursorMoveBytes(row, plans[row].first) + plans[row].bytes;
  }
  if (changed == 0) return {0, 0, ReachBytes(CursorOf(display), target.parkRow, target.parkColumn)};
  // A row's saving when it goes first, and its parking cost when it goes last.
  auto lead = [&](int32_t row) {
    return ReachBytes(CursorOf(display), row, plans[row].first) -
           CursorMoveBytes(row, plans[row].first);
  };
  auto park = [&](int32_t row) {
    return ReachBytes({row, plans[row].last + 1}, target.parkRow, target.parkColumn);
  };
  Order best = {0, 0, 0};
  for (int32_t first = 1; first <= kRows; ++first) {
    if (plans[first].first == 0) continue;
    for (int32_t last = 1; last <= kRows; ++last) {
      if (plans[last].first == 0 || (last == first && changed > 1)) continue;
      const int32_t bytes = base + lead(first) + park(last);
      if (best.first == 0 || bytes < best.bytes) best = {first, last, bytes};
    }
  }
  return best;
}

}  // namespace

int32_t CursorMoveBytes(int32_t row, int32_t column) {
  return 4 + Digits(row) + Digits(column);
}

void FrameEncoder::Forget() {
  display_.known = false;
  display_.cursorRow = 0;
  display_.cursorColumn = 0;
}

bool FrameEncoder::UpToDate(const ScreenImage& target) const {
  if (NeedsWholeScreen(display_, target)) return false;
  if (display_.cursorRow != target.parkRow || display_.cursorColumn != target.parkColumn) {
    return false;
  }
  for (int32_t row = 1; row <= kRows; ++row) {
    if (std::memcmp(&display_.cells[(row - 1) * kStride], &target.cells[(row - 1) * kStride],
                    static_cast<size_t>(target.columns)) != 0) {
      return false;
    }
  }
  return true;
}

int32_t FrameEncoder::PlannedBytes(const ScreenImage& target) const {
  DisplayModel display = display_;
  int32_t prefix = 0;
  if (NeedsWholeScreen(display, target)) {
    prefix = kWidthBytes + kClearBytes;
    ApplyWholeScreen(&display, target.columns);
  }
  RowPlan plans[kRows + 1];
  for (int32_t row = 1; row <= kRows; ++row) plans[row] = PlanRow(display, target, row);
  return prefix + CheapestOrder(display, target, plans).bytes;
}

int32_t FrameEncoder::NextPiece(const ScreenImage& target, uint8_t* out, int32_t capacity) {
  if (capacity < kMinimumCapacity || UpToDate(target)) return 0;
  PieceWriter piece(&display_, target, out, capacity);
  if (NeedsWholeScreen(display_, target)) piece.WholeScreen();

  RowPlan plans[kRows + 1];
  for (int32_t row = 1; row <= kRows; ++row) plans[row] = PlanRow(display_, target, row);
  const Order order = CheapestOrder(display_, target, plans);
  if (piece.Room(order.bytes)) {
    if (order.first != 0) {
      piece.Row(order.first);
      for (int32_t row = 1; row <= kRows; ++row) {
        if (row != order.first && row != order.last && plans[row].first != 0) piece.Row(row);
      }
      if (order.last != order.first) piece.Row(order.last);
    }
    piece.Park();
    return piece.length();
  }

  // Too much for one piece: sweep on from where the last piece stopped.
  for (int32_t visited = 0; visited < kRows; ++visited) {
    if (plans[sweepRow_].first != 0 && !piece.Row(sweepRow_)) return piece.length();
    sweepRow_ = sweepRow_ == kRows ? 1 : sweepRow_ + 1;
  }
  piece.Park();
  return piece.length();
}

}  // namespace peer_library
