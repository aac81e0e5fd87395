/*
 * Collects text and sequences in out_ while row_ and column_ predict the display's cursor after
 * reading them; Take keeps that prediction, so batches must arrive whole and in order.
 */
#include "screen_writer.h"

#include <cstdio>

ScreenWriter::ScreenWriter(int columns) {
  Reset(columns);
}

void ScreenWriter::Reset(int columns) {
  columns_ = columns <= kNarrowColumns ? kNarrowColumns : kWideColumns;
  row_ = 0;
  column_ = 0;
  out_.clear();
}

void ScreenWriter::SetColumns(int columns) {
  columns_ = columns <= kNarrowColumns ? kNarrowColumns : kWideColumns;
  out_ += columns_ == kNarrowColumns ? "\033[?3l" : "\033[?3h";
  // The cursor stays, but a column past 80 is no longer a place to write.
  if (column_ > columns_) row_ = 0;
}

void ScreenWriter::Clear() {
  out_ += "\033[2J";
}

bool ScreenWriter::MoveTo(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > columns_) {
    row_ = 0;
    return false;
  }
  // Text advances column_, so adjoining pieces need no sequence: after "abc" at 2,1 a move to 2,4
  // sends nothing.
  if (row == row_ && column == column_) return true;
  char sequence[24];
  const int length = std::snprintf(sequence, sizeof sequence, "\033[%d;%dH", row, column);
  out_.append(sequence, static_cast<size_t>(length));
  row_ = row;
  column_ = column;
  return true;
}

void ScreenWriter::Text(const char* text, int length) {
  if (row_ == 0) return;
  // column_ stops at most one past the edge: at width 80, ten bytes from column 76 store five and
  // leave 81, where further text is dropped.
  for (int i = 0; i < length && column_ <= columns_; ++i, ++column_) {
    const char c = text[i];
    out_ += (c == '\0' || c == '\033') ? '?' : c;
  }
}

void ScreenWriter::TextAt(int row, int column, const std::string& text) {
  if (MoveTo(row, column)) Text(text);
}

void ScreenWriter::Fill(char c, int count) {
  if (count > 0) Text(std::string(static_cast<size_t>(count), c));
}

std::string ScreenWriter::Take() {
  std::string taken;
  taken.swap(out_);
  return taken;
}
