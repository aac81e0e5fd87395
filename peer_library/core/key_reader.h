#pragma once
// The display's bytes as keys. The display sends a character as its one
// byte, and Page Up, Page Down and the arrows as ESC [ and one of
// 5 6 A B C D. It writes each key in one piece, but the pipe may hand a
// reader any part of it, so the reader holds a started ESC or ESC [ until
// the bytes that follow say what it was. Held bytes that nothing follows
// are the Escape key (and '['): Flush hands them on as characters, which
// the library does when no byte has followed for a moment.
#include <cstdint>

namespace peer_library {

struct KeyEvent {
  int32_t key;        // KORVANE_KEY_...
  int32_t character;  // the byte for KORVANE_KEY_CHARACTER, else 0
  int32_t length;     // 1 or 3
  uint8_t bytes[3];
};

class KeyReader {
 public:
  // Room a Feed of length bytes may need in its output: every byte can
  // finish a key, and a mismatch hands on the held bytes as well.
  static constexpr int32_t OutputRoom(int32_t length) { return length + 2; }

  void Reset() { held_ = 0; }
  // Decodes bytes into keys, which go to out (room for OutputRoom(length)
  // keys); returns how many.
  int32_t Feed(const uint8_t* bytes, int32_t length, KeyEvent* out);
  // The held bytes as characters (room for 2); returns how many.
  int32_t Flush(KeyEvent* out);
  bool holding() const { return held_ > 0; }

 private:
  int32_t held_ = 0;  // 0, 1 (ESC) or 2 (ESC [)
};

}  // namespace peer_library
