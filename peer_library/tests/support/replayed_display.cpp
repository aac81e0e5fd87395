/*
 * Replays a byte stream into the display's character grid and records faults, so tests can compare
 * the result with a ScreenImage. Feed hands bytes to InterpretBytes, which calls back into
 * ReplayScreen; that checks each call, changes the grid and reports through the owning
 * ReplayedDisplay. Both classes share the fault state: the byte count, the noting switch and the
 * counters. The query methods convert the grid's 0-based cursor to 1-based positions, and Shows
 * and Differences compare only what is visible at the target's width.
 */
#include "peer_library/tests/support/replayed_display.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "terminal/core/character_grid.h"
#include "terminal/core/interpreter.h"

namespace peer_test {

// What the interpreter loop calls, done to the grid as the display does it,
// with a note for each byte that would go wrong there.
class ReplayScreen {
 public:
  explicit ReplayScreen(ReplayedDisplay* display) : display_(display) { grid.Reset(); }

  void ClearScreen() {
    acted = true;
    grid.Clear();
    // Counted only while noting is on, so clears among the bytes given to Reconnect don't show in
    // clears().
    if (display_->noting_) ++display_->clears_;
  }

  void SetCursor(int32_t column, int32_t row) {
    acted = true;
    // Positions arrive 1-based here, while PutText checks the grid's own 0-based cursor. A bad
    // position is noted but still applied, so a later byte stored there is noted as well.
    if (row < 1 || row > kGridRows || column < 1 || column > grid.columns) {
      Note("cursor placed at row %d, column %d", row, column);
    }
    grid.SetCursor(column, row);
  }

  void SetScreenSize(int32_t columns, int32_t rows) {
    acted = true;
    grid.SetSize(columns, rows);
  }

  void PutText(const char* text) {
    acted = true;
    const int32_t row = grid.cursorRow;
    const int32_t column = grid.cursorColumn;
    // acted is already set, so a 00 gets this one note and is not also reported as a sequence
    // without effect.
    if (text[0] == '\0') {
      Note("00 sent at row %d, column %d", row + 1, column + 1);
      return;
    }
    if (row < 0 || row >= kGridRows || column < 0 || column >= grid.columns) {
      Note("%02X stored at row %d, column %d", static_cast<uint8_t>(text[0]), row + 1, column + 1);
    }
    // As the display does: refused outside the grid, kept wherever inside it.
    grid.Put(text, static_cast<int32_t>(std::strlen(text)));
  }

  template <class... Arguments>
  void PutFormatted(const char* format, Arguments... arguments) {
    PutFormattedRun(*this, format, arguments...);
  }

  CharacterGrid grid;
  bool acted = false;  // whether the byte just played reached the screen

 private:
  __attribute__((format(printf, 2, 3))) void Note(const char* format, ...) {
    // A longer message is cut to 95 characters and its terminator.
    char what[96];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(what, sizeof what, format, arguments);
    va_end(arguments);
    display_->Note(what);
  }

  // Not owned: the display owns this object through screen_, so the pointer stays valid for its
  // whole life.
  ReplayedDisplay* display_;
};

// The screen is built before the display's later members are initialised, so its constructor may
// only store this pointer, not note through it.
ReplayedDisplay::ReplayedDisplay() : screen_(std::make_unique<ReplayScreen>(this)) {}

// Defined here because unique_ptr needs the complete ReplayScreen to delete it.
ReplayedDisplay::~ReplayedDisplay() = default;

void ReplayedDisplay::Note(const char* what) {
  if (!noting_) return;
  ++faultCount_;
  // Only five texts are kept, while faultCount_ goes on counting. Byte numbers start at 0, as Feed
  // advances fed_ after playing the byte.
  if (faults_.size() < 5) faults_.push_back("byte " + std::to_string(fed_) + ": " + what);
}

void ReplayedDisplay::Feed(const uint8_t* bytes, size_t length) {
  // A byte at a time, so that a note can say which byte it was.
  for (size_t i = 0; i < length; ++i, ++fed_) {
    // Read before the byte is played: a sequence has ended when this was nonzero and is zero
    // afterwards, and acted tells whether it did anything.
    const bool open = screen_->grid.sequenceLength != 0;
    screen_->acted = false;
    InterpretBytes(*screen_, &bytes[i], 1);
    if (open && screen_->grid.sequenceLength == 0 && !screen_->acted) {
      Note("a sequence ended without effect");
    }
  }
}

void ReplayedDisplay::Feed(const std::string& bytes) {
  Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void ReplayedDisplay::Reconnect(const uint8_t* junk, size_t length) {
  noting_ = false;
  const int64_t fed = fed_;
  Feed(junk, length);
  // Put back so that later notes number only the bytes under test, not the junk.
  fed_ = fed;
  noting_ = true;
  screen_->grid.sequenceLength = 0;
}

void ReplayedDisplay::Load(const uint8_t* cells, int32_t columns, int32_t cursorRow,
                           int32_t cursorColumn) {
  CharacterGrid& grid = screen_->grid;
  // Copies the full grid whatever the width, so cells must hold hidden columns too.
  std::memcpy(grid.cells, cells, sizeof grid.cells);
  grid.SetSize(columns, kGridRows);
  // Goes straight to the grid, so a cursor outside the screen is accepted without a note.
  grid.SetCursor(cursorColumn, cursorRow);
  grid.sequenceLength = 0;
}

int32_t ReplayedDisplay::columns() const {
  return screen_->grid.columns;
}

int32_t ReplayedDisplay::cursorRow() const {
  return screen_->grid.cursorRow + 1;
}

int32_t ReplayedDisplay::cursorColumn() const {
  return screen_->grid.cursorColumn + 1;
}

uint8_t ReplayedDisplay::At(int32_t row, int32_t column) const {
  // Bounded by the stride, not the current width, so hidden cells can be read; outside the grid
  // the answer is 0.
  if (row < 1 || row > kGridRows || column < 1 || column > kGridStride) return 0;
  return screen_->grid.cells[(row - 1) * kGridStride + column - 1];
}

// Does no range check: row must be 1 to kGridRows, which Text and Shows ensure before calling.
const uint8_t* ReplayedDisplay::Row(int32_t row) const {
  return screen_->grid.cells + (row - 1) * kGridStride;
}

std::string ReplayedDisplay::Text(int32_t row) const {
  if (row < 1 || row > kGridRows) return std::string();
  return std::string(reinterpret_cast<const char*>(Row(row)), static_cast<size_t>(columns()));
}

bool ReplayedDisplay::Shows(const peer_library::ScreenImage& target) const {
  if (columns() != target.columns || cursorRow() != target.parkRow ||
      cursorColumn() != target.parkColumn) {
    return false;
  }
  for (int32_t row = 1; row <= kGridRows; ++row) {
    if (std::memcmp(Row(row), &target.cells[(row - 1) * kGridStride],
                    static_cast<size_t>(target.columns)) != 0) {
      return false;
    }
  }
  return true;
}

bool ReplayedDisplay::sequenceOpen() const {
  return screen_->grid.sequenceLength != 0;
}

std::string ReplayedDisplay::FaultText() const {
  std::string text;
  for (const std::string& fault : faults_) text += fault + "\n";
  // With seven faults, five are listed and the last line gives the total of 7.
  if (faultCount_ > static_cast<int64_t>(faults_.size())) {
    text += "... " + std::to_string(faultCount_) + " faults in all\n";
  }
  return text;
}

std::string ReplayedDisplay::Differences(const peer_library::ScreenImage& target) const {
  std::string text;
  if (Shows(target)) return text;
  char line[128];
  if (columns() != target.columns) {
    std::snprintf(line, sizeof line, "%d columns shown, %d wanted\n", columns(), target.columns);
    text += line;
  }
  if (cursorRow() != target.parkRow || cursorColumn() != target.parkColumn) {
    std::snprintf(line, sizeof line, "cursor at row %d, column %d; parked at row %d, column %d\n",
                  cursorRow(), cursorColumn(), target.parkRow, target.parkColumn);
    text += line;
  }
  int32_t differing = 0;
  for (int32_t row = 1; row <= kGridRows; ++row) {
    for (int32_t column = 1; column <= target.columns; ++column) {
      const uint8_t shown = At(row, column);
      const uint8_t wanted = target.At(row, column);
      if (shown == wanted) continue;
      // Counting continues past the six cells described, so nine differences give six lines and a
      // closing total of 9.
      if (++differing <= 6) {
        std::snprintf(line, sizeof line, "row %d, column %d: shows %s, wanted %s\n", row, column,
                      Printable(&shown, 1).c_str(), Printable(&wanted, 1).c_str());
        text += line;
      }
    }
  }
  if (differing > 6) text += "... " + std::to_string(differing) + " cells differ in all\n";
  return text;
}

std::string Printable(const uint8_t* bytes, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = bytes[i];
    if (byte == 0x1B) {
      text += "\\e";
    } else if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return "\"" + text + "\"";
}

std::string Printable(const std::string& bytes) {
  return Printable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace peer_test
