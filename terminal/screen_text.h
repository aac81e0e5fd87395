#pragma once
// The visible grid as text: one line of `columns` bytes and CR LF per row.
#include <cstdint>

#include "terminal/screen_grid.h"

constexpr int32_t kScreenTextCapacity = kGridRows * (kGridStride + 4);  // 3264

// Writes the text and its terminating zero into out (kScreenTextCapacity
// bytes) and returns its length without the zero.
int32_t BuildScreenText(const ScreenGrid& grid, char* out);
