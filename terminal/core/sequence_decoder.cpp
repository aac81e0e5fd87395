#include "terminal/core/sequence_decoder.h"

#include <cstring>

namespace {

constexpr uint8_t kEscape = 0x1B;

// The bytes the transition table tells apart.
enum ByteClass : uint8_t {
  kEscapeByte,
  kClearFinal,   // J
  kCursorFinal,  // H
  kWideFinal,    // h
  kNarrowFinal,  // l
  kOtherByte,
  kByteClasses,
};

ByteClass ClassOf(uint8_t byte) {
  switch (byte) {
    case kEscape:
      return kEscapeByte;
    case 'J':
      return kClearFinal;
    case 'H':
      return kCursorFinal;
    case 'h':
      return kWideFinal;
    case 'l':
      return kNarrowFinal;
    default:
      return kOtherByte;
  }
}

// What a byte does in a state. Every action but kCollect ends the sequence
// and returns to kGround, with an effect when the collected bytes are the
// sequence the action names.
enum Action : uint8_t {
  kText,       // no sequence open: the byte is text
  kCollect,    // keep the byte, moving to the next state; a full buffer is discarded
  kEndClear,   // clear the screen if the bytes are ESC [ 2 J
  kEndCursor,  // place the cursor if two numbers are read
  kEndWide,    // 132 columns if the bytes are ESC [ ? 3 h
  kEndNarrow,  // 80 columns if the bytes are ESC [ ? 3 l
};

constexpr int kStates = static_cast<int>(SequenceState::kInCursorNumbers) + 1;

// The transition table: what a byte of each class does in each state. An
// escape byte never restarts a sequence: inside one it is collected like
// any other byte.
// clang-format off
constexpr Action kTransitions[kStates][kByteClasses] = {
  //                       ESC       J          H           h         l           other
  /* kGround */          {kCollect, kText,     kText,      kText,    kText,      kText},
  /* kAfterEscape */     {kCollect, kCollect,  kCollect,   kCollect, kCollect,   kCollect},
  /* kAfterBracket */    {kCollect, kCollect,  kCollect,   kCollect, kCollect,   kCollect},
  /* kAfterParameter */  {kCollect, kEndClear, kCollect,   kCollect, kCollect,   kCollect},
  /* kAfterMode */       {kCollect, kCollect,  kEndCursor, kEndWide, kEndNarrow, kCollect},
  /* kInCursorNumbers */ {kCollect, kCollect,  kEndCursor, kCollect, kCollect,   kCollect},
};
// clang-format on

bool IsSpace(uint8_t b) {
  return b == ' ' || (b >= 0x09 && b <= 0x0D);
}
bool IsDigit(uint8_t b) {
  return b >= '0' && b <= '9';
}

// One number as "%d" reads it: white space, optional sign, at least one
// digit. Saturates at the 32-bit bounds instead of overflowing.
bool ReadNumber(const uint8_t* bytes, int32_t length, int32_t* at, int32_t* value) {
  int32_t i = *at;
  while (i < length && IsSpace(bytes[i])) ++i;
  bool negative = false;
  if (i < length && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
  if (i >= length || !IsDigit(bytes[i])) return false;
  int64_t magnitude = 0;
  const int64_t limit = negative ? -int64_t{INT32_MIN} : int64_t{INT32_MAX};
  for (; i < length && IsDigit(bytes[i]); ++i) {
    magnitude = magnitude * 10 + (bytes[i] - '0');
    if (magnitude > limit) magnitude = limit;
  }
  *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  *at = i;
  return true;
}

template <size_t N>
bool Holds(const uint8_t* sequence, int32_t length, const char (&expected)[N]) {
  return length == static_cast<int32_t>(N - 1) && std::memcmp(sequence, expected, N - 1) == 0;
}

DecodedByte Effect(StreamEffect effect, int32_t row = 0, int32_t column = 0) {
  return {effect, row, column};
}

}  // namespace

SequenceState StateOf(int32_t sequenceLength) {
  switch (sequenceLength) {
    case 0:
      return SequenceState::kGround;
    case 1:
      return SequenceState::kAfterEscape;
    case 2:
      return SequenceState::kAfterBracket;
    case 3:
      return SequenceState::kAfterParameter;
    case 4:
      return SequenceState::kAfterMode;
    default:
      return SequenceState::kInCursorNumbers;
  }
}

bool ReadCursorPosition(const uint8_t* sequence, int32_t length, int32_t* row, int32_t* column) {
  if (length < 2 || sequence[0] != kEscape || sequence[1] != '[') return false;
  int32_t at = 2;
  if (!ReadNumber(sequence, length, &at, row)) return false;
  if (at >= length || sequence[at] != ';') return false;
  ++at;
  return ReadNumber(sequence, length, &at, column);
}

DecodedByte DecodeByte(uint8_t* sequence, int32_t* sequenceLength, uint8_t byte) {
  const int32_t position = *sequenceLength;  // where the byte goes in the sequence
  const Action action = kTransitions[static_cast<int>(StateOf(position))][ClassOf(byte)];
  if (action == kText) return Effect(StreamEffect::kText);
  sequence[position] = byte;
  const int32_t length = position + 1;
  if (action == kCollect) {
    *sequenceLength = length == kSequenceCapacity ? 0 : length;
    return Effect(StreamEffect::kNone);
  }
  *sequenceLength = 0;  // complete, with or without effect
  switch (action) {
    case kEndClear:
      return Effect(Holds(sequence, length, "\033[2J") ? StreamEffect::kClear
                                                       : StreamEffect::kNone);
    case kEndWide:
      return Effect(Holds(sequence, length, "\033[?3h") ? StreamEffect::kColumns132
                                                        : StreamEffect::kNone);
    case kEndNarrow:
      return Effect(Holds(sequence, length, "\033[?3l") ? StreamEffect::kColumns80
                                                        : StreamEffect::kNone);
    case kEndCursor: {
      int32_t row = 0;
      int32_t column = 0;
      if (!ReadCursorPosition(sequence, length, &row, &column)) return Effect(StreamEffect::kNone);
      return Effect(StreamEffect::kCursor, row, column);
    }
    default:
      return Effect(StreamEffect::kNone);
  }
}
