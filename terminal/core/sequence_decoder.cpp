#include "terminal/core/sequence_decoder.h"

#include <cstring>

namespace {

constexpr uint8_t kEscape = 0x1B;

// Positions at which final bytes complete a sequence.
constexpr int32_t kClearFinalAt = 3;     // ESC [ 2 J
constexpr int32_t kModeFinalAt = 4;      // ESC [ ? 3 h / l
constexpr int32_t kCursorFinalFrom = 4;  // ESC [ r ; c H, up to the last position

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

bool Matches(const uint8_t* sequence, const char* expected, int32_t length) {
  return std::memcmp(sequence, expected, static_cast<size_t>(length)) == 0;
}

// Keeps the byte collected; a sequence that fills the buffer is dropped.
DecodedByte Collect(int32_t* sequenceLength, int32_t position) {
  *sequenceLength = position + 1 == kSequenceCapacity ? 0 : position + 1;
  return {StreamEffect::kNone, 0, 0};
}

DecodedByte Complete(int32_t* sequenceLength, StreamEffect effect, int32_t row = 0,
                     int32_t column = 0) {
  *sequenceLength = 0;
  return {effect, row, column};
}

}  // namespace

bool ReadCursorPosition(const uint8_t* sequence, int32_t length, int32_t* row, int32_t* column) {
  if (length < 2 || sequence[0] != kEscape || sequence[1] != '[') return false;
  int32_t at = 2;
  if (!ReadNumber(sequence, length, &at, row)) return false;
  if (at >= length || sequence[at] != ';') return false;
  ++at;
  return ReadNumber(sequence, length, &at, column);
}

DecodedByte DecodeByte(uint8_t* sequence, int32_t* sequenceLength, uint8_t byte) {
  const int32_t p = *sequenceLength;
  if (byte == kEscape) {
    sequence[p] = byte;  // an escape never restarts a sequence: it is collected
    return Collect(sequenceLength, p);
  }
  if (p == 0) return {StreamEffect::kText, 0, 0};
  sequence[p] = byte;
  if (p == kClearFinalAt && byte == 'J') {
    return Complete(sequenceLength,
                    Matches(sequence, "\033[2J", 4) ? StreamEffect::kClear : StreamEffect::kNone);
  }
  if (p >= kCursorFinalFrom && byte == 'H') {
    int32_t row = 0;
    int32_t column = 0;
    if (!ReadCursorPosition(sequence, p + 1, &row, &column)) {
      return Complete(sequenceLength, StreamEffect::kNone);
    }
    return Complete(sequenceLength, StreamEffect::kCursor, row, column);
  }
  if (p == kModeFinalAt && byte == 'h') {
    return Complete(sequenceLength, Matches(sequence, "\033[?3h", 5) ? StreamEffect::kColumns132
                                                                     : StreamEffect::kNone);
  }
  if (p == kModeFinalAt && byte == 'l') {
    return Complete(sequenceLength, Matches(sequence, "\033[?3l", 5) ? StreamEffect::kColumns80
                                                                     : StreamEffect::kNone);
  }
  return Collect(sequenceLength, p);
}
