#include "cat_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const LineStore& store) {
  std::vector<std::string> lines;
  for (int64_t n = store.first(); n < store.end(); ++n) lines.push_back(store.Line(n));
  return lines;
}

// Each input is fed in the chunks given, so that cuts between reads are
// tried at the awkward places.
TEST(PeerCatLayout, LaysOutLines) {
  const std::string wide(140, 'w');
  struct {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing", {}, {}},
      {"LF ends lines", {"one\ntwo\n"}, {"one", "two"}},
      {"CR LF ends a line once", {"one\r\ntwo\r\n"}, {"one", "two"}},
      {"CR LF cut between reads", {"one\r", "\ntwo\r", "\n"}, {"one", "two"}},
      {"an unfinished last line shows", {"one\ntw", "o"}, {"one", "two"}},
      {"empty lines stay", {"a\n\n\r\nb\n"}, {"a", "", "", "b"}},
      {"a lone CR goes back to the start", {"abcdef\rXY\n"}, {"XYcdef"}},
      {"BS is a dot and steps nothing back", {"AB\bC\n", "\b\bx\n"}, {"AB.C", "..x"}},
      {"DEL is a dot", {std::string("a\x7f\x7f") + "b\n"}, {"a..b"}},
      {"tabs go to multiples of 8",
       {"a\tb\n\tc\n12345678\td\n"},
       {"a       b", "        c", "12345678        d"}},
      {"a tab cut between reads", {"abc", "\tx\n"}, {"abc     x"}},
      {"other control bytes show as dots",
       {std::string("a\0b\x1b[2J\x07\x0c\n", 10)},
       {"a.b.[2J.."}},
      {"bytes from 80 up pass as they are", {"\x80\xe9\xff\n"}, {"\x80\xe9\xff"}},
      {"long lines keep 132 columns", {wide + "\n", "next\n"}, {wide.substr(0, 132), "next"}},
      {"a tab past the width is cut",
       {std::string(130, 'x') + "\tend\n"},
       {std::string(130, 'x') + "  "}},
      {"a CR after a long line overwrites its start",
       {wide + "\rAB\n"},
       {"AB" + wide.substr(0, 130)}},
  };
  for (const auto& c : cases) {
    LineStore store;
    for (const std::string& chunk : c.chunks) {
      store.Feed(chunk.data(), static_cast<int>(chunk.size()));
    }
    EXPECT_EQ(Lines(store), c.lines) << c.name;
  }
}

// Every byte value, between two letters after a letter, in one read and
// cut into reads around it. The wanted lines are the rule as the page and
// --help word it: LF ends the line, a lone CR returns to its start, tab goes
// to the next multiple of 8, every other byte below 20 and 7F shows as '.',
// and 20 to 7E and 80 to FF show as themselves.
TEST(PeerCatLayout, LaysOutEveryByteValueByOneRule) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    std::vector<std::string> wanted;
    if (value == 0x0A) {
      wanted = {"AB", "C"};
    } else if (value == 0x0D) {
      wanted = {"CB"};
    } else if (value == 0x09) {
      wanted = {"AB      C"};
    } else if (value < 0x20 || value == 0x7F) {
      wanted = {"AB.C"};
    } else {
      wanted = {std::string("AB") + byte + "C"};
    }
    const std::vector<std::vector<std::string>> feeds = {
        {std::string("AB") + byte + "C\n"},
        {"AB", std::string(1, byte), "C\n"},
    };
    for (const auto& chunks : feeds) {
      LineStore store;
      for (const std::string& chunk : chunks) {
        store.Feed(chunk.data(), static_cast<int>(chunk.size()));
      }
      EXPECT_EQ(Lines(store), wanted)
          << "byte " << std::hex << value << ", in " << chunks.size() << " reads";
    }
  }
}

TEST(PeerCatLayout, ForgetsTheOldestLinesBeyondItsCapacity) {
  LineStore store(3);
  const std::string input = "1\n2\n3\n4\n5\n";
  store.Feed(input.data(), static_cast<int>(input.size()));
  EXPECT_EQ(store.first(), 2);
  EXPECT_EQ(store.end(), 5);
  EXPECT_EQ(Lines(store), (std::vector<std::string>{"3", "4", "5"}));
  EXPECT_EQ(store.Line(1), "");
  EXPECT_EQ(store.Line(5), "");
}

TEST(PeerCatLayout, VersionMovesWithEveryFeed) {
  LineStore store;
  const uint64_t before = store.version();
  store.Feed("x", 1);
  EXPECT_NE(store.version(), before);
  const uint64_t after = store.version();
  store.Feed("", 0);
  EXPECT_EQ(store.version(), after);
}

}  // namespace
