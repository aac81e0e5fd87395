/*
 * Checks the text that DescribeKey gives for a key event: its bytes in hex, two spaces, then a
 * name or the quoted character.
 */
#include "key_description.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A key as the library reports it: a character, or ESC [ and a final byte.
korvane_event Character(uint8_t byte) {
  // Zeroed first, so that the fields not set below hold no stray values.
  korvane_event key = {};
  key.type = KORVANE_EVENT_KEY;
  key.key = KORVANE_KEY_CHARACTER;
  key.character = byte;
  key.length = 1;
  key.bytes[0] = byte;
  return key;
}

// The character field stays 0 here; the key is told by its code and three bytes.
korvane_event Sequence(int which, uint8_t final) {
  korvane_event key = {};
  key.type = KORVANE_EVENT_KEY;
  key.key = which;
  key.length = 3;
  key.bytes[0] = 0x1B;
  key.bytes[1] = '[';
  key.bytes[2] = final;
  return key;
}

TEST(PeerKeyDescription, DescribesEveryKindOfKeyTheDisplaySends) {
  struct {
    korvane_event key;
    const char* expected;
  } cases[] = {
      {Character('a'), "61  'a'"},
      {Character('~'), "7E  '~'"},
      {Character(' '), "20  Space"},
      {Character('\r'), "0D  Enter"},
      {Character('\b'), "08  Backspace"},
      {Character('\t'), "09  Tab"},
      {Character(0x01), "01  Ctrl+A"},
      {Character(0x03), "03  Ctrl+C"},
      {Character(0x1A), "1A  Ctrl+Z"},
      {Character(0x1C), "1C  Ctrl+\\"},
      {Character(0x7F), "7F  Ctrl+Backspace"},
      {Character(0xE9), "E9  character"},
      {Character(0x00), "00  Ctrl+@"},
      {Character(0x1B), "1B  Escape"},
      {Character('['), "5B  '['"},
      {Sequence(KORVANE_KEY_PAGE_UP, '5'), "1B 5B 35  Page Up"},
      {Sequence(KORVANE_KEY_PAGE_DOWN, '6'), "1B 5B 36  Page Down"},
      {Sequence(KORVANE_KEY_UP, 'A'), "1B 5B 41  Up"},
      {Sequence(KORVANE_KEY_DOWN, 'B'), "1B 5B 42  Down"},
      {Sequence(KORVANE_KEY_RIGHT, 'C'), "1B 5B 43  Right"},
      {Sequence(KORVANE_KEY_LEFT, 'D'), "1B 5B 44  Left"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeKey(c.key), c.expected) << c.expected;
}

}  // namespace
