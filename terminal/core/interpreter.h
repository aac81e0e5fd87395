#pragma once
// The interpreter loop: the peer's bytes, decoded one by one, turned into
// calls on a screen. The one loop for the terminal screen, the tests'
// counting screen and the peer's replay of its own output. A Screen has a
// CharacterGrid `grid` and the operations ClearScreen(), SetCursor(column,
// row), SetScreenSize(columns, rows) and PutFormatted(format, ...), which
// PutFormattedRun below gives every screen from its PutText(text).
#include <cstdint>

#include "terminal/core/bounded_format.h"
#include "terminal/core/character_grid.h"
#include "terminal/core/sequence_decoder.h"

constexpr int32_t kFormattedRunCapacity = 256;  // a run of at most 255 bytes and its zero

// What PutFormatted does on every screen: the arguments formatted printf-style
// into one run, cut at 255 bytes, handed to the screen's PutText.
template <class Screen, class... Arguments>
void PutFormattedRun(Screen& screen, const char* format, Arguments... arguments) {
  char text[kFormattedRunCapacity];
  FormatText(text, sizeof text, format, arguments...);
  screen.PutText(text);
}

// True when a byte was handed on as text or completed a sequence with its
// effect. A length of 0 or less changes nothing.
template <class Screen>
bool InterpretBytes(Screen& screen, const uint8_t* bytes, int32_t length) {
  bool changed = false;
  for (int32_t i = 0; i < length; ++i) {
    // The sequence state is read afresh for each byte: a report opened for
    // a refused byte may let a reconnection reset it.
    CharacterGrid& grid = screen.grid;
    const DecodedByte decoded = DecodeByte(grid.sequence, &grid.sequenceLength, bytes[i]);
    switch (decoded.effect) {
      case StreamEffect::kNone:
        continue;
      case StreamEffect::kText:
        screen.PutFormatted("%c", bytes[i]);
        break;
      case StreamEffect::kClear:
        screen.ClearScreen();
        break;
      case StreamEffect::kCursor:
        screen.SetCursor(decoded.column, decoded.row);
        break;
      case StreamEffect::kColumns132:
        screen.SetScreenSize(kWideColumns, kGridRows);
        break;
      case StreamEffect::kColumns80:
        screen.SetScreenSize(kNarrowColumns, kGridRows);
        break;
    }
    changed = true;
  }
  return changed;
}
