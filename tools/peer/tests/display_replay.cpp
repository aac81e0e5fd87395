/*
 * Plays bytes one at a time through the interpreter loop, with ReplayScreen as the screen that the
 * loop drives. The loop's calls change a character grid, and a call that would go wrong also adds
 * a line to the faults of the DisplayReplay that owns the screen. The accessors then read the
 * grid: they count rows and columns from 1, while the grid's cursor fields count from 0.
 */
#include "display_replay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "terminal/core/character_grid.h"
#include "terminal/core/interpreter.h"

// What the interpreter loop calls, done to the grid as the display does it,
// with a note for each byte that would go wrong there.
class ReplayScreen {
 public:
  explicit ReplayScreen(DisplayReplay* replay) : replay_(replay) { grid.Reset(); }

  void ClearScreen() {
    grid.Clear();
    ++replay_->clears;
  }

  void SetCursor(int32_t column, int32_t row) {
    // A misplaced cursor is noted but still handed to the grid, so the bytes after it play on from
    // there.
    if (row < 1 || row > kGridRows || column < 1 || column > grid.columns) {
      Note("cursor placed at row %d, column %d", row, column);
    }
    grid.SetCursor(column, row);
  }

  void SetScreenSize(int32_t columns, int32_t rows) { grid.SetSize(columns, rows); }

  void PutText(const char* text) {
    // Read before Put, so that a note tells where the character was to go and not where the cursor
    // went after it.
    const int row = grid.cursorRow;
    const int column = grid.cursorColumn;
    // A 00 byte shows up here as an empty string. Returning early keeps it out of storedBytes.
    if (text[0] == '\0') {
      Note("00 at row %d, column %d", row + 1, column + 1);
      return;
    }
    if (row < 0 || row >= kGridRows || column < 0 || column >= grid.columns) {
      Note("%02X stored at row %d, column %d", static_cast<uint8_t>(text[0]), row + 1, column + 1);
    }
    if (grid.Put(text, static_cast<int32_t>(std::strlen(text)))) ++replay_->storedBytes;
  }

  template <class... Arguments>
  void PutFormatted(const char* format, Arguments... arguments) {
    PutFormattedRun(*this, format, arguments...);
  }

  CharacterGrid grid;
  // Starts again from 0 with each Feed, so notes from two calls may name the same byte.
  size_t at = 0;  // where the byte being played lies in the bytes fed

 private:
  // The format is argument 2 because the hidden this counts as argument 1. Text beyond 79
  // characters is cut.
  __attribute__((format(printf, 2, 3))) void Note(const char* format, ...) {
    char what[80];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(what, sizeof what, format, arguments);
    va_end(arguments);
    replay_->faults.push_back("byte " + std::to_string(at) + ": " + what);
  }

  DisplayReplay* replay_;
};

DisplayReplay::DisplayReplay() : screen_(std::make_unique<ReplayScreen>(this)) {}

// Defined here, where ReplayScreen is complete: the unique_ptr could not delete it from the
// header.
DisplayReplay::~DisplayReplay() = default;

void DisplayReplay::Feed(const std::string& bytes) {
  // A byte at a time, so that a note can say which byte it was.
  for (size_t i = 0; i < bytes.size(); ++i) {
    screen_->at = i;
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    InterpretBytes(*screen_, &byte, 1);
  }
}

std::string DisplayReplay::Row(int row) const {
  if (row < 1 || row > kGridRows) return std::string();
  // Rows lie kGridStride cells apart however many columns are visible, so row 2 starts at cell
  // kGridStride.
  return std::string(reinterpret_cast<const char*>(screen_->grid.cells) + (row - 1) * kGridStride,
                     static_cast<size_t>(screen_->grid.columns));
}

char DisplayReplay::At(int row, int column) const {
  // The limit is the stride, not the visible width, so a test can also look at cells to the right
  // of an 80-column screen.
  if (row < 1 || row > kGridRows || column < 1 || column > kGridStride) return '\0';
  return static_cast<char>(screen_->grid.cells[(row - 1) * kGridStride + column - 1]);
}

int DisplayReplay::columns() const {
  return screen_->grid.columns;
}

int DisplayReplay::cursorRow() const {
  return screen_->grid.cursorRow + 1;
}

int DisplayReplay::cursorColumn() const {
  return screen_->grid.cursorColumn + 1;
}

bool DisplayReplay::sequenceOpen() const {
  return screen_->grid.sequenceLength != 0;
}

std::string DisplayReplay::FaultText() const {
  std::string text;
  // With seven faults this gives five lines and then "... 7 in all".
  for (size_t i = 0; i < faults.size() && i < 5; ++i) text += faults[i] + "\n";
  if (faults.size() > 5) text += "... " + std::to_string(faults.size()) + " in all\n";
  return text;
}
