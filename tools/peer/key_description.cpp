/*
 * Turns one key event into a line of text: the bytes in hex, two spaces, then a name picked by
 * character code or by key constant. It keeps no state between calls.
 */
#include "key_description.h"

#include <cstdint>
#include <cstdio>

namespace {

std::string CharacterName(uint8_t c) {
  char name[16];
  // These codes are matched before the ranges below, so 0x09 reads "Tab" and not "Ctrl+I".
  switch (c) {
    case 0x08:
      return "Backspace";
    case 0x09:
      return "Tab";
    case 0x0D:
      return "Enter";
    case 0x1B:
      return "Escape";
    case 0x20:
      return "Space";
    case 0x7F:
      return "Ctrl+Backspace";
    default:
      break;
  }
  if (c == 0) return "Ctrl+@";
  if (c < 0x20) {
    // Control with a letter or one of @ [ \ ] ^ _ gives the low five bits.
    std::snprintf(name, sizeof name, "Ctrl+%c", c + 0x40);
  } else if (c < 0x7F) {
    std::snprintf(name, sizeof name, "'%c'", c);
  } else {
    return "character";
  }
  return name;
}

const char* SequenceName(int key) {
  switch (key) {
    case KORVANE_KEY_PAGE_UP:
      return "Page Up";
    case KORVANE_KEY_PAGE_DOWN:
      return "Page Down";
    case KORVANE_KEY_UP:
      return "Up";
    case KORVANE_KEY_DOWN:
      return "Down";
    case KORVANE_KEY_RIGHT:
      return "Right";
    case KORVANE_KEY_LEFT:
      return "Left";
    // An unlisted key gets an empty name, so its description ends after the two spaces.
    default:
      return "";
  }
}

}  // namespace

std::string DescribeKey(const korvane_event& key) {
  std::string text;
  char hex[8];
  const int room = static_cast<int>(sizeof key.bytes);
  // Clamped to 0 up to the array's size, so the loop never reads outside key.bytes.
  const int length = key.length < 0 ? 0 : key.length > room ? room : key.length;
  for (int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", key.bytes[i]);
    text += hex;
  }
  text += "  ";
  text += key.key == KORVANE_KEY_CHARACTER ? CharacterName(static_cast<uint8_t>(key.character))
                                           : SequenceName(key.key);
  return text;
}
