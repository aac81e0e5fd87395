#include "key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The descriptions of all keys in one read, joined by " | ".
std::string DescribeRead(const std::string& read) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(read.data());
  const int length = static_cast<int>(read.size());
  std::string text;
  Key key;
  for (int at = 0; at < length;) {
    const int used = NextKey(data + at, length - at, &key);
    if (used <= 0) return "stuck at " + std::to_string(at);
    if (!text.empty()) text += " | ";
    text += DescribeKey(key);
    at += used;
  }
  return text;
}

TEST(PeerKeyDecoder, DescribesEveryKindOfKeyTheDisplaySends) {
  struct {
    std::string read;
    const char* expected;
  } cases[] = {
      {"a", "61  'a'"},
      {"~", "7E  '~'"},
      {" ", "20  Space"},
      {"\r", "0D  Enter"},
      {"\b", "08  Backspace"},
      {"\t", "09  Tab"},
      {"\x01", "01  Ctrl+A"},
      {"\x03", "03  Ctrl+C"},
      {"\x1a", "1A  Ctrl+Z"},
      {"\x1c", "1C  Ctrl+\\"},
      {"\x7f", "7F  Ctrl+Backspace"},
      {"\xe9", "E9  character"},
      {std::string(1, '\0'), "00  Ctrl+@"},
      {"\x1b", "1B  Escape"},
      {"\x1b[5", "1B 5B 35  Page Up"},
      {"\x1b[6", "1B 5B 36  Page Down"},
      {"\x1b[A", "1B 5B 41  Up"},
      {"\x1b[B", "1B 5B 42  Down"},
      {"\x1b[C", "1B 5B 43  Right"},
      {"\x1b[D", "1B 5B 44  Left"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeRead(c.read), c.expected) << c.read;
}

TEST(PeerKeyDecoder, SplitsAReadIntoKeys) {
  struct {
    std::string read;
    const char* expected;
  } cases[] = {
      {"ab", "61  'a' | 62  'b'"},
      {"\x1b[A\x1b[B", "1B 5B 41  Up | 1B 5B 42  Down"},
      {"x\x1b[5y", "78  'x' | 1B 5B 35  Page Up | 79  'y'"},
      // An ESC that is not the start of one of the six keys is Escape.
      {"\x1b\x1b[D", "1B  Escape | 1B 5B 44  Left"},
      {"\x1b[", "1B  Escape | 5B  '['"},
      {"\x1bx", "1B  Escape | 78  'x'"},
      {"\x1b[Z", "1B  Escape | 5B  '[' | 5A  'Z'"},
      {"\x1b[~", "1B  Escape | 5B  '[' | 7E  '~'"},
      {"\x1b[5~", "1B 5B 35  Page Up | 7E  '~'"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeRead(c.read), c.expected) << c.read;
}

TEST(PeerKeyDecoder, NeverJoinsKeysAcrossReads) {
  // ESC at the end of one read and "[A" at the start of the next are three keys.
  EXPECT_EQ(DescribeRead("\x1b") + " | " + DescribeRead("[A"), "1B  Escape | 5B  '[' | 41  'A'");
  Key key;
  EXPECT_EQ(NextKey(nullptr, 0, &key), 0);
}

}  // namespace
