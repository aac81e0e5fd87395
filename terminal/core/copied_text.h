#pragma once
// The text that Ctrl+C copies: the visible grid, one line of `columns` bytes
// and CR LF per row.
#include <cstdint>

#include "terminal/core/character_grid.h"

constexpr int32_t kCopiedTextCapacity = kGridRows * (kGridStride + 4);  // 3264

// Writes the text and its terminating zero into out (kCopiedTextCapacity
// bytes) and returns its length without the zero.
int32_t BuildCopiedText(const CharacterGrid& grid, char* out);
