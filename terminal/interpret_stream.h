#pragma once
// The interpreter loop, shared by the terminal screen and by the native
// grid-only screen used in tests, the fuzzer and the benchmark. Screen
// provides ClearScreen, SetCursor(column, row), SetScreenSize(columns, rows)
// and PutFormatted(format, ...).
#include <cstdint>

#include "terminal/sequence_decoder.h"

template <class Screen>
bool InterpretStream(Screen& screen, ScreenGrid& grid, const uint8_t* bytes, int32_t length) {
  bool changed = false;
  for (int32_t i = 0; i < length; ++i) {
    // The sequence state is read afresh for each byte: a report opened for
    // a refused byte may let a reconnection reset it.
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
        screen.SetScreenSize(kGridStride, kGridRows);
        break;
      case StreamEffect::kColumns80:
        screen.SetScreenSize(80, kGridRows);
        break;
    }
    changed = true;
  }
  return changed;
}
