#pragma once
// The bytes the display sends for keys: a typed character as its single
// byte, and ESC [ followed by 5, 6, A, B, C or D for Page Up, Page Down and
// the arrows. The display writes each key in one piece, so a three-byte key
// is recognised only when all of it lies in the same read; an ESC that ends
// a read, or is not followed by one of those, is the Escape key itself.
#include <cstdint>
#include <string>

enum class KeyKind : uint8_t { kCharacter, kPageUp, kPageDown, kUp, kDown, kRight, kLeft };

struct Key {
  KeyKind kind;
  uint8_t bytes[3];
  int length;  // 1 for a character, 3 for the others
};

// Reads the key at the start of data; returns the number of bytes it took
// (0 only when length is 0).
int NextKey(const uint8_t* data, int length, Key* key);

// The key's bytes in hex and its name, e.g. "1B 5B 41  Up", "0D  Enter",
// "01  Ctrl+A", "61  'a'".
std::string DescribeKey(const Key& key);
