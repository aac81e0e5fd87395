#pragma once
// Turns the difference between what the display holds and the newest
// presented screen into bytes: the display's own four sequences and cells,
// nothing else. It keeps a model of the display, updated by every piece it
// writes, so that each piece starts from where the last one left the
// display, never from a queue of older frames.
//
// The cost of a change: each changed row needs a cursor move to its first
// changed cell, then the cells; between two changed cells of a row, the
// cheaper of a cursor move and rewriting the unchanged cells between them.
// Where the cursor already stands, and where it is parked afterwards, can
// save a move each: the encoder picks the cheapest order, and splits the
// cursor's row where the cursor stands and the park's row where it is
// parked when that is cheaper (and, when the cursor stands left of the
// park in one row, the part between them once more, so that its start can
// go first and its end last), when the whole change fits in one piece: the
// least bytes that make the change. A larger change goes out as a sweep
// over the rows that carries on, piece after piece, from the cell where
// the last piece stopped.
#include <cstdint>

#include "screen_image.h"

namespace peer_library {

struct DisplayModel {
  bool known;  // false: the display's cells and width are not known (a new connection)
  int32_t columns;
  int32_t cursorRow;  // 0 while not known
  int32_t cursorColumn;
  uint8_t cells[kCells];

  uint8_t At(int32_t row, int32_t column) const { return cells[(row - 1) * kStride + column - 1]; }
};

class FrameEncoder {
 public:
  // The smallest piece it writes into: room for the width, a clear and a
  // cursor move with a cell.
  static constexpr int32_t kMinimumCapacity = 32;

  // Forgets everything about the display: the next piece sends the whole
  // screen.
  void Forget();
  // True when the display holds target's visible cells, its width and its
  // parked cursor.
  bool UpToDate(const ScreenImage& target) const;
  // Writes the next piece that brings the display towards target, at most
  // capacity bytes (kMinimumCapacity or more), and counts it as sent.
  // Returns its length; 0 when the display is up to date.
  int32_t NextPiece(const ScreenImage& target, uint8_t* out, int32_t capacity);
  // The bytes NextPiece would send for the whole change if capacity were
  // unlimited.
  int32_t PlannedBytes(const ScreenImage& target) const;

  const DisplayModel& display() const { return display_; }

 private:
  DisplayModel display_{};
  // Where a change too large for one piece carries on.
  int32_t sweepRow_ = 1;
  int32_t sweepColumn_ = 1;
};

// The length of ESC [ row ; column H.
int32_t CursorMoveBytes(int32_t row, int32_t column);

}  // namespace peer_library
