#include "display_replay.h"

#include <cstdio>

#include "terminal/core/sequence_decoder.h"

DisplayReplay::DisplayReplay() {
  grid.Reset();
}

void DisplayReplay::Feed(const std::string& bytes) {
  char note[96];
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    const DecodedByte decoded = DecodeByte(grid.sequence, &grid.sequenceLength, byte);
    switch (decoded.effect) {
      case StreamEffect::kNone:
        break;
      case StreamEffect::kClear:
        grid.Clear();
        ++clears;
        break;
      case StreamEffect::kColumns80:
        grid.SetSize(80, kGridRows);
        break;
      case StreamEffect::kColumns132:
        grid.SetSize(132, kGridRows);
        break;
      case StreamEffect::kCursor:
        if (decoded.row < 1 || decoded.row > kGridRows || decoded.column < 1 ||
            decoded.column > grid.columns) {
          std::snprintf(note, sizeof note, "byte %zu: cursor placed at row %d, column %d", i,
                        decoded.row, decoded.column);
          faults.push_back(note);
        }
        grid.SetCursor(decoded.column, decoded.row);
        break;
      case StreamEffect::kText: {
        const int row = grid.cursorRow;
        const int column = grid.cursorColumn;
        if (byte == 0) {
          std::snprintf(note, sizeof note, "byte %zu: 00 at row %d, column %d", i, row + 1,
                        column + 1);
          faults.push_back(note);
          break;
        }
        if (row < 0 || row >= kGridRows || column < 0 || column >= grid.columns) {
          std::snprintf(note, sizeof note, "byte %zu: %02X stored at row %d, column %d", i, byte,
                        row + 1, column + 1);
          faults.push_back(note);
        }
        const char c = static_cast<char>(byte);
        if (grid.Put(&c, 1)) ++storedBytes;
        break;
      }
    }
  }
}

std::string DisplayReplay::Row(int row) const {
  if (row < 1 || row > kGridRows) return std::string();
  return std::string(reinterpret_cast<const char*>(grid.cells) + (row - 1) * kGridStride,
                     static_cast<size_t>(grid.columns));
}

char DisplayReplay::At(int row, int column) const {
  if (row < 1 || row > kGridRows || column < 1 || column > kGridStride) return '\0';
  return static_cast<char>(grid.cells[(row - 1) * kGridStride + column - 1]);
}

std::string DisplayReplay::FaultText() const {
  std::string text;
  for (size_t i = 0; i < faults.size() && i < 5; ++i) text += faults[i] + "\n";
  if (faults.size() > 5) text += "... " + std::to_string(faults.size()) + " in all\n";
  return text;
}
