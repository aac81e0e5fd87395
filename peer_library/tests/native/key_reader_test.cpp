// The key reader: the display's bytes as keys, the same however the pipe
// splits them, each key carrying the bytes it came from, and the held
// ESC or ESC [ handed on as characters by Flush.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_reader.h"
#include "korvane_peer.h"
#include "peer_library/tests/support/replayed_display.h"

namespace {

using namespace std::string_literals;
using peer_library::KeyEvent;
using peer_library::KeyReader;
using peer_test::Printable;

// A key as the cases write it: Up, PageDown, 'a', 1B.
std::string Name(const KeyEvent& event) {
  switch (event.key) {
    case KORVANE_KEY_UP:
      return "Up";
    case KORVANE_KEY_DOWN:
      return "Down";
    case KORVANE_KEY_RIGHT:
      return "Right";
    case KORVANE_KEY_LEFT:
      return "Left";
    case KORVANE_KEY_PAGE_UP:
      return "PageUp";
    case KORVANE_KEY_PAGE_DOWN:
      return "PageDown";
    case KORVANE_KEY_CHARACTER: {
      const uint8_t byte = static_cast<uint8_t>(event.character);
      return Printable(&byte, 1);
    }
    default:
      return "key " + std::to_string(event.key);
  }
}

std::string Names(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& event : events) text += (text.empty() ? "" : " ") + Name(event);
  return text;
}

// Feeds one call's bytes from a heap copy of exactly their size, into room
// for exactly OutputRoom keys, so that a read or write past either shows.
void Feed(KeyReader& reader, const std::string& bytes, std::vector<KeyEvent>& keys) {
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  const int32_t length = static_cast<int32_t>(copy.size());
  std::vector<KeyEvent> out(static_cast<size_t>(KeyReader::OutputRoom(length)));
  const int32_t count = reader.Feed(copy.data(), length, out.data());
  ASSERT_GE(count, 0);
  ASSERT_LE(count, KeyReader::OutputRoom(length));
  keys.insert(keys.end(), out.begin(), out.begin() + count);
}

void Flush(KeyReader& reader, std::vector<KeyEvent>& keys) {
  std::vector<KeyEvent> out(2);
  const int32_t count = reader.Flush(out.data());
  ASSERT_GE(count, 0);
  ASSERT_LE(count, 2);
  keys.insert(keys.end(), out.begin(), out.begin() + count);
  EXPECT_FALSE(reader.holding()) << "still holding after a flush";
}

// Each key's own bytes, end to end, must give back what the display sent,
// and agree with the key.
void ExpectBytesKept(const std::vector<KeyEvent>& keys, const std::string& sent) {
  std::string bytes;
  for (const KeyEvent& key : keys) {
    ASSERT_TRUE(key.length == 1 || key.length == 3) << Name(key) << " of length " << key.length;
    bytes.append(reinterpret_cast<const char*>(key.bytes), static_cast<size_t>(key.length));
    if (key.key == KORVANE_KEY_CHARACTER) {
      EXPECT_EQ(key.length, 1) << Name(key);
      EXPECT_EQ(key.character, key.bytes[0]) << Name(key);
    } else {
      EXPECT_EQ(key.length, 3) << Name(key);
      EXPECT_EQ(key.character, 0) << Name(key);
    }
  }
  EXPECT_EQ(Printable(bytes), Printable(sent)) << "the keys' bytes";
}

struct KeyCase {
  std::string bytes;
  std::string keys;  // as Names writes them
  int32_t held;      // how many of the last keys only Flush hands on
};

const std::vector<KeyCase>& KeyCases() {
  static const std::vector<KeyCase> cases = {
      {"a", "\"a\"", 0},
      {"\033[A", "Up", 0},
      {"\033[B", "Down", 0},
      {"\033[C", "Right", 0},
      {"\033[D", "Left", 0},
      {"\033[5", "PageUp", 0},
      {"\033[6", "PageDown", 0},
      {"x\033[Dy", "\"x\" Left \"y\"", 0},
      {"\033[5\033[6\033[A", "PageUp PageDown Up", 0},
      {"\r\t\b\x03\x1A", "\"\\x0D\" \"\\x09\" \"\\x08\" \"\\x03\" \"\\x1A\"", 0},
      {"\0\xFF\x80"s, "\"\\x00\" \"\\xFF\" \"\\x80\"", 0},
      {"[A", "\"[\" \"A\"", 0},
      // Escape, held until what follows it says it was the key.
      {"\033", "\"\\e\"", 1},
      {"\033[", "\"\\e\" \"[\"", 2},
      {"q\033", "\"q\" \"\\e\"", 1},
      {"\033A", "\"\\e\" \"A\"", 0},
      {"\033\033[A", "\"\\e\" Up", 0},
      {"\033\033", "\"\\e\" \"\\e\"", 1},
      {"\033[x", "\"\\e\" \"[\" \"x\"", 0},
      {"\033[a", "\"\\e\" \"[\" \"a\"", 0},
      {"\033[1~", "\"\\e\" \"[\" \"1\" \"~\"", 0},
      {"\033[[A", "\"\\e\" \"[\" \"[\" \"A\"", 0},
      {"\033[\033[B", "\"\\e\" \"[\" Down", 0},
      {"\033[\033", "\"\\e\" \"[\" \"\\e\"", 1},
      {"\033[\033[", "\"\\e\" \"[\" \"\\e\" \"[\"", 2},
  };
  return cases;
}

TEST(KeyReader, WholeSplitAndByteByByte) {
  for (const KeyCase& c : KeyCases()) {
    SCOPED_TRACE("fed " + Printable(c.bytes));
    {
      KeyReader reader;
      std::vector<KeyEvent> keys;
      Feed(reader, c.bytes, keys);
      std::vector<KeyEvent> flushed;
      EXPECT_EQ(reader.holding(), c.held > 0) << "holding after the whole feed";
      Flush(reader, flushed);
      EXPECT_EQ(static_cast<int32_t>(flushed.size()), c.held)
          << "keys handed on only by Flush: " << Names(flushed);
      keys.insert(keys.end(), flushed.begin(), flushed.end());
      EXPECT_EQ(Names(keys), c.keys) << "fed whole";
      ExpectBytesKept(keys, c.bytes);
    }
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      KeyReader reader;
      std::vector<KeyEvent> keys;
      Feed(reader, c.bytes.substr(0, cut), keys);
      Feed(reader, c.bytes.substr(cut), keys);
      Flush(reader, keys);
      EXPECT_EQ(Names(keys), c.keys) << "split after byte " << cut;
    }
    {
      KeyReader reader;
      std::vector<KeyEvent> keys;
      for (char byte : c.bytes) Feed(reader, std::string(1, byte), keys);
      Flush(reader, keys);
      EXPECT_EQ(Names(keys), c.keys) << "byte by byte";
    }
  }
}

// A flush between the calls hands on what was held: an ESC that nothing
// followed in time was the Escape key, and the next bytes stand alone.
TEST(KeyReader, FlushBetweenCallsEndsTheHeldKey) {
  struct Case {
    std::string first;
    std::string second;
    std::string keys;
  };
  static const Case cases[] = {
      {"\033", "[A", "\"\\e\" \"[\" \"A\""},
      {"\033[", "A", "\"\\e\" \"[\" \"A\""},
      {"x", "\033[A", "\"x\" Up"},
  };
  for (const Case& c : cases) {
    KeyReader reader;
    std::vector<KeyEvent> keys;
    Feed(reader, c.first, keys);
    Flush(reader, keys);
    Feed(reader, c.second, keys);
    Flush(reader, keys);
    EXPECT_EQ(Names(keys), c.keys)
        << "fed " << Printable(c.first) << ", flushed, then fed " << Printable(c.second);
  }
}

TEST(KeyReader, ResetDropsTheHeldBytes) {
  KeyReader reader;
  std::vector<KeyEvent> keys;
  Feed(reader, "\033[", keys);
  EXPECT_TRUE(reader.holding());
  reader.Reset();
  EXPECT_FALSE(reader.holding());
  Feed(reader, "A", keys);
  Flush(reader, keys);
  EXPECT_EQ(Names(keys), "\"A\"");
}

// The most a single byte can hand on: the two held bytes and itself.
TEST(KeyReader, OneByteCanFinishThreeKeys) {
  KeyReader reader;
  std::vector<KeyEvent> keys;
  Feed(reader, "\033[", keys);
  EXPECT_TRUE(keys.empty());
  Feed(reader, "z", keys);
  EXPECT_EQ(Names(keys), "\"\\e\" \"[\" \"z\"");
}

}  // namespace
