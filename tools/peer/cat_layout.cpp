/*
 * Builds numbered display lines from bytes that arrive in pieces. Feed picks the rule for a byte,
 * Put writes at the current column of the open line, and EndLine moves that line to the queue and
 * drops the oldest beyond the capacity. The open line and its column outlast a call, so input may
 * be split anywhere.
 */
#include "cat_layout.h"

LineStore::LineStore(int64_t capacity)
    : capacity_(capacity < 1 ? 1 : capacity), dropped_(0), column_(0), version_(0) {}

void LineStore::Feed(const char* data, int length) {
  if (length <= 0) return;
  for (int i = 0; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(data[i]);
    if (c == '\n') {
      EndLine();
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\t') {
      // Column 5 goes to 8, and column 8 goes to 16, so a tab moves at least one cell.
      const int stop = (column_ / kTabWidth + 1) * kTabWidth;
      while (column_ < stop) Put(' ');
    } else if (c < 0x20 || c == 0x7F) {
      Put('.');
    } else {
      Put(static_cast<char>(c));
    }
  }
  ++version_;
}

void LineStore::Put(char c) {
  // Past the width, characters are dropped but the column still counts, until CR or LF resets it.
  if (column_ < kLineWidth) {
    if (column_ < static_cast<int>(current_.size())) {
      current_[static_cast<size_t>(column_)] = c;
    } else {
      // A CR can leave the column short of the end, never past it.
      current_ += c;
    }
  }
  ++column_;
}

void LineStore::EndLine() {
  lines_.push_back(std::string());
  // The swap leaves current_ empty for the next line.
  lines_.back().swap(current_);
  column_ = 0;
  if (static_cast<int64_t>(lines_.size()) > capacity_) {
    lines_.pop_front();
    ++dropped_;
  }
}

int64_t LineStore::end() const {
  return dropped_ + static_cast<int64_t>(lines_.size()) + (current_.empty() ? 0 : 1);
}

std::string LineStore::Line(int64_t number) const {
  const int64_t index = number - dropped_;
  const int64_t held = static_cast<int64_t>(lines_.size());
  if (index < 0) return std::string();
  if (index < held) return lines_[static_cast<size_t>(index)];
  // One past the finished lines is the open one.
  if (index == held) return current_;
  return std::string();
}
