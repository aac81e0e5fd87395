#pragma once
// The text that Ctrl+C copies: the visible grid, one line of `columns` bytes
// and CR LF per row. The bytes are the stored ones, raw: a stored control
// byte shows on the screen as the font's glyph for it (or a box), but is
// copied as itself, so a stored 0A or 0D breaks the copied line there. For
// control bytes the copy is what the grid holds, not what the screen shows.
#include <cstdint>

#include "terminal/core/character_grid.h"

constexpr int32_t kCopiedTextCapacity = kGridRows * (kGridStride + 4);  // 3264

// Writes the text and its terminating zero into out (kCopiedTextCapacity
// bytes) and returns its length without the zero.
int32_t BuildCopiedText(const CharacterGrid& grid, char* out);
