#pragma once
// A screen that is only the grid: the interpreter's target in the native
// tests, the fuzzer and the benchmark. It does what the terminal screen does
// to the grid and cursor, and counts refused runs where the terminal screen
// would report them in a message box.
#include <cstdint>

#include "terminal/screen_grid.h"

class GridScreen {
 public:
  static constexpr int32_t kFormattedCapacity = 256;  // PutFormatted's buffer, zero included

  GridScreen();

  void ClearScreen();
  void SetCursor(int32_t column, int32_t row);
  void SetScreenSize(int32_t columns, int32_t rows);
  void PutText(const char* text);
  void PutFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool Interpret(const uint8_t* bytes, int32_t length);

  ScreenGrid grid;
  // Every call of ClearScreen and SetScreenSize, so that a repeated size
  // shows as applied twice.
  int64_t clears;
  int64_t resizes;
  // Runs that did not fit at the cursor, and the cursor of the last one.
  int64_t refusedRuns;
  int32_t lastRefusedColumn;
  int32_t lastRefusedRow;
};
