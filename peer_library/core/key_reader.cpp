/*
 * Decodes display bytes into key events with a small state machine. Its one state, held_, outlives
 * each Feed call, so a sequence split between two calls still comes out as one key. Feed runs
 * Flush itself when a sequence breaks off, which keeps the output in input order.
 */
#include "key_reader.h"

#include "korvane_peer.h"

namespace peer_library {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBracket = '[';

// The key that ESC [ and this byte make, or KORVANE_KEY_CHARACTER when they
// make none.
int32_t SequenceKey(uint8_t final) {
  // 5 and 6 finish a key alone: a '~' after them would come out as a character.
  switch (final) {
    case '5':
      return KORVANE_KEY_PAGE_UP;
    case '6':
      return KORVANE_KEY_PAGE_DOWN;
    case 'A':
      return KORVANE_KEY_UP;
    case 'B':
      return KORVANE_KEY_DOWN;
    case 'C':
      return KORVANE_KEY_RIGHT;
    case 'D':
      return KORVANE_KEY_LEFT;
    default:
      return KORVANE_KEY_CHARACTER;
  }
}

KeyEvent Character(uint8_t byte) {
  return {KORVANE_KEY_CHARACTER, byte, 1, {byte, 0, 0}};
}

}  // namespace

int32_t KeyReader::Feed(const uint8_t* bytes, int32_t length, KeyEvent* out) {
  int32_t count = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t byte = bytes[i];
    if (held_ == 1 && byte == kBracket) {
      held_ = 2;
      continue;
    }
    if (held_ == 2) {
      const int32_t key = SequenceKey(byte);
      if (key != KORVANE_KEY_CHARACTER) {
        // With ESC [ held, a lone 'x' skips this and yields three events, hence OutputRoom's two
        // extra.
        out[count++] = {key, 0, 3, {kEscape, kBracket, byte}};
        held_ = 0;
        continue;
      }
    }
    // Whatever was held is not a key's start after all.
    count += Flush(out + count);
    // Flush has just cleared held_, so ESC ESC hands on the first and holds the second.
    if (byte == kEscape) {
      held_ = 1;
    } else {
      out[count++] = Character(byte);
    }
  }
  return count;
}

int32_t KeyReader::Flush(KeyEvent* out) {
  int32_t count = 0;
  if (held_ >= 1) out[count++] = Character(kEscape);
  if (held_ >= 2) out[count++] = Character(kBracket);
  held_ = 0;
  return count;
}

}  // namespace peer_library
