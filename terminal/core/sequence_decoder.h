#pragma once
// Decoding of the peer's byte stream, one byte at a time, against the open
// escape sequence. Knows nothing of windows.
#include <cstdint>

#include "terminal/core/character_grid.h"

// What one byte asks the screen to do.
enum class StreamEffect : uint8_t {
  kNone,        // collected into an open sequence, or a sequence ended without effect
  kText,        // store the byte at the cursor
  kClear,       // ESC [ 2 J
  kCursor,      // ESC [ row ; column H
  kColumns132,  // ESC [ ? 3 h
  kColumns80,   // ESC [ ? 3 l
};

struct DecodedByte {
  StreamEffect effect;
  int32_t row;     // 1-based, for kCursor
  int32_t column;  // 1-based, for kCursor
};

// Feeds one byte. sequence/sequenceLength hold the open sequence between
// calls; sequenceLength stays within 0..15 and, when not 0, sequence[0] is
// the escape byte.
DecodedByte DecodeByte(uint8_t* sequence, int32_t* sequenceLength, uint8_t byte);

// Reads "ESC [ row ; column" from a complete cursor sequence: white space,
// an optional sign and digits for each number, the ';' right after the
// first. Numbers past the 32-bit range saturate. True when both were read.
bool ReadCursorPosition(const uint8_t* sequence, int32_t length, int32_t* row, int32_t* column);
