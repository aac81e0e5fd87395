#pragma once
// The escape-sequence decoder: the peer's byte stream, one byte at a time,
// against the open sequence. Its states are named views of the grid's
// sequence and sequenceLength; it keeps nothing of its own.
#include <cstdint>

#include "terminal/core/character_grid.h"

// The decoder's states, named for where they lie in the four sequences the
// display knows:
//   ESC [ 2 J           clear the screen
//   ESC [ row ; col H   place the cursor
//   ESC [ ? 3 h / l     132 / 80 columns
// A state is the number of bytes collected, nothing more: a final byte ends
// a sequence by its position, and the bytes collected then decide whether
// the sequence has an effect. So "after ESC [" also stands for ESC and any
// other byte, a sequence that will end without effect. The transition table
// is in sequence_decoder.cpp.
enum class SequenceState : uint8_t {
  kGround,           // 0 bytes: no sequence open; every byte but ESC is text
  kAfterEscape,      // 1: ESC
  kAfterBracket,     // 2: ESC [
  kAfterParameter,   // 3: ESC [ 2, ESC [ ? or a cursor row begun; J ends here
  kAfterMode,        // 4: ESC [ ? 3 or cursor numbers; h, l and H end here
  kInCursorNumbers,  // 5 to 15: ESC [ row ; col; H ends here, and a 16th byte
                     // of any other kind discards the sequence
};

// The state that an open sequence of this length is in.
SequenceState StateOf(int32_t sequenceLength);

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
