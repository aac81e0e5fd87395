#include "key_decoder.h"

#include <cstdio>

namespace {

constexpr uint8_t kEscape = 0x1B;

bool SequenceKind(uint8_t final, KeyKind* kind) {
  switch (final) {
    case '5':
      *kind = KeyKind::kPageUp;
      return true;
    case '6':
      *kind = KeyKind::kPageDown;
      return true;
    case 'A':
      *kind = KeyKind::kUp;
      return true;
    case 'B':
      *kind = KeyKind::kDown;
      return true;
    case 'C':
      *kind = KeyKind::kRight;
      return true;
    case 'D':
      *kind = KeyKind::kLeft;
      return true;
    default:
      return false;
  }
}

std::string CharacterName(uint8_t c) {
  char name[16];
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

const char* SequenceName(KeyKind kind) {
  switch (kind) {
    case KeyKind::kPageUp:
      return "Page Up";
    case KeyKind::kPageDown:
      return "Page Down";
    case KeyKind::kUp:
      return "Up";
    case KeyKind::kDown:
      return "Down";
    case KeyKind::kRight:
      return "Right";
    case KeyKind::kLeft:
      return "Left";
    case KeyKind::kCharacter:
      break;
  }
  return "";
}

}  // namespace

int NextKey(const uint8_t* data, int length, Key* key) {
  if (length <= 0) return 0;
  KeyKind kind;
  if (length >= 3 && data[0] == kEscape && data[1] == '[' && SequenceKind(data[2], &kind)) {
    *key = {kind, {data[0], data[1], data[2]}, 3};
    return 3;
  }
  *key = {KeyKind::kCharacter, {data[0], 0, 0}, 1};
  return 1;
}

std::string DescribeKey(const Key& key) {
  std::string text;
  char hex[8];
  for (int i = 0; i < key.length; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", key.bytes[i]);
    text += hex;
  }
  text += "  ";
  text += key.kind == KeyKind::kCharacter ? CharacterName(key.bytes[0]) : SequenceName(key.kind);
  return text;
}
