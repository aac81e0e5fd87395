#pragma once
// A stand-in for the terminal screen that is only the grid: the
// interpreter's target in the native tests, the fuzzer and the benchmark.
// It does what the terminal screen does to the grid and the cursor, and
// counts what the terminal screen would show in its window: clears, size
// changes, and the refused runs it would report in a message box.
#include <cstdint>

#include "terminal/core/character_grid.h"
#include "terminal/core/interpreter.h"

class CountingScreen {
 public:
  CountingScreen();

  void ClearScreen();
  void SetCursor(int32_t column, int32_t row);
  void SetScreenSize(int32_t columns, int32_t rows);
  void PutText(const char* text);
  template <class... Arguments>
  void PutFormatted(const char* format, Arguments... arguments) {
    PutFormattedRun(*this, format, arguments...);
  }

  bool Interpret(const uint8_t* bytes, int32_t length);

  CharacterGrid grid;
  // Every call of ClearScreen and SetScreenSize, so that a repeated size
  // shows as applied twice.
  int64_t clears;
  int64_t resizes;
  // Runs that did not fit at the cursor, and the cursor of the last one.
  int64_t refusedRuns;
  int32_t lastRefusedColumn;
  int32_t lastRefusedRow;
};
