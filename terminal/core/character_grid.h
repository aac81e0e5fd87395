#pragma once
// The character grid and the cursor: what the peer's bytes change, and the
// rules for changing it. Like everything in terminal/core/, it knows nothing
// of windows, so that it builds natively for the sanitizers, the fuzzer and
// the benchmark as well as for Windows.
#include <cstdint>

constexpr int32_t kGridRows = 24;
// The two column modes. The grid always stores the wide one.
constexpr int32_t kNarrowColumns = 80;
constexpr int32_t kWideColumns = 132;
constexpr int32_t kGridStride = kWideColumns;  // bytes per stored row, whatever the visible width
constexpr int32_t kGridCells = kGridRows * kGridStride;
constexpr int32_t kSequenceCapacity = 16;

struct CharacterGrid {
  int32_t columns;       // visible columns: kNarrowColumns or kWideColumns
  int32_t rows;          // always kGridRows
  int32_t cursorColumn;  // 0-based, may lie anywhere
  int32_t cursorRow;     // 0-based, may lie anywhere
  uint8_t cells[kGridCells];
  uint8_t dirtyRows[kGridRows];
  // The escape sequence being collected; sequence_decoder.h names its states.
  uint8_t sequence[kSequenceCapacity];
  int32_t sequenceLength;  // 0: no sequence open

  // The state of a new screen: 132 x 24, cursor home, every cell blank and
  // every row marked for rendering.
  void Reset();
  // Blanks all 3168 cells, hidden columns included, and marks every row. The
  // cursor and the sequence state stay.
  void Clear();
  // Takes a 1-based column and row and stores them 0-based, with no range
  // check; the most negative values saturate instead of overflowing.
  void SetCursor(int32_t column, int32_t row);
  // Stores the size and marks every row; the cells stay.
  void SetSize(int32_t columns, int32_t rows);
  void MarkAllRows();
  // Stores a run at the cursor, rows lying end to end, and advances the
  // column. Marks the cursor's row and every row the run's cells lie in.
  // Returns false, changing nothing, when the run does not fit: this is the
  // rule that drops text outside the grid.
  bool Put(const char* text, int32_t length);
};
