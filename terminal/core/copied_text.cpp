/*
 * Flattens the grid's visible rows into one string, each row cut at its first zero byte.
 */
#include "terminal/core/copied_text.h"

int32_t BuildCopiedText(const CharacterGrid& grid, char* out) {
  int32_t length = 0;
  for (int32_t r = 0; r < grid.rows && r < kGridRows; ++r) {
    const uint8_t* row = grid.cells + r * kGridStride;
    for (int32_t c = 0; c < grid.columns && c < kGridStride && row[c] != 0; ++c) {
      out[length++] = static_cast<char>(row[c]);
    }
    out[length++] = '\r';
    out[length++] = '\n';
  }
  // At most 24 * (132 + 2) = 3216 bytes precede this zero.
  out[length] = '\0';
  return length;
}
