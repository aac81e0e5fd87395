#pragma once
// Turns a stream of text into screen lines for a display that has no line
// handling of its own. Every byte is laid out by one rule (Feed):
//   - LF ends a line (so CR LF from Windows ends it once);
//   - a lone CR returns to the start of the line, as on a terminal;
//   - tab goes to the next multiple of 8;
//   - every other byte below 20, and 7F, shows as '.' (backspace and ESC
//     among them: none moves the column, and no ESC reaches the display);
//   - bytes 20 to 7E and 80 to FF show as themselves, in the ANSI code page.
// A line keeps only what fits in 132 columns.
#include <cstdint>
#include <deque>
#include <string>

#include "korvane_peer.h"

constexpr int kLineWidth = KORVANE_WIDE_COLUMNS;  // the widest screen
constexpr int kTabWidth = 8;

class LineStore {
 public:
  explicit LineStore(int64_t capacity = 50000);

  void Feed(const char* data, int length);

  // Lines are numbered from 0 since the start of the input; the oldest ones
  // are forgotten once more than the capacity are held. An unfinished last
  // line counts once it holds anything.
  int64_t first() const { return dropped_; }
  int64_t end() const;
  // The text of line number n (no trailing blanks trimmed), or "" when it is
  // not held.
  std::string Line(int64_t number) const;
  // Changes whenever any held line or the count does.
  uint64_t version() const { return version_; }

 private:
  void Put(char c);
  void EndLine();

  int64_t capacity_;
  int64_t dropped_;
  std::deque<std::string> lines_;  // finished lines
  std::string current_;            // the unfinished line
  int column_;                     // where the next byte of current_ goes
  uint64_t version_;
};
