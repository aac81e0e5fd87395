#include "tests/support/counting_screen.h"

#include <cstring>

CountingScreen::CountingScreen()
    : clears(0), resizes(0), refusedRuns(0), lastRefusedColumn(0), lastRefusedRow(0) {
  grid.Reset();
}

void CountingScreen::ClearScreen() {
  grid.Clear();
  ++clears;
}

void CountingScreen::SetCursor(int32_t column, int32_t row) {
  grid.SetCursor(column, row);
}

void CountingScreen::SetScreenSize(int32_t columns, int32_t rows) {
  grid.SetSize(columns, rows);
  ++resizes;
}

void CountingScreen::PutText(const char* text) {
  // Any text may come in here, not only PutFormatted's, so the length is
  // checked before it is narrowed.
  const size_t length = std::strlen(text);
  if (length <= static_cast<size_t>(kGridCells) && grid.Put(text, static_cast<int32_t>(length))) {
    return;
  }
  ++refusedRuns;
  lastRefusedColumn = grid.cursorColumn;
  lastRefusedRow = grid.cursorRow;
}

bool CountingScreen::Interpret(const uint8_t* bytes, int32_t length) {
  return InterpretBytes(*this, bytes, length);
}
