#pragma once
// Builds the byte stream that draws on the display. The display has no
// scrolling, no wrapping and no line handling, and it refuses a byte stored
// with the cursor outside its 24 rows; so the writer tracks where the
// display's cursor is and drops any text that would land outside the
// visible columns, leaving callers free to hand it long strings.
#include <cstdint>
#include <string>

constexpr int kScreenRows = 24;
constexpr int kNarrowColumns = 80;
constexpr int kWideColumns = 132;

class ScreenWriter {
 public:
  explicit ScreenWriter(int columns);

  // Forgets the display's cursor: a new connection starts with the cursor
  // wherever the last peer left it.
  void Reset(int columns);

  // ESC[?3l for 80 columns, ESC[?3h for anything wider.
  void SetColumns(int columns);
  // ESC[2J; the display leaves its cursor where it was.
  void Clear();
  // ESC[row;colH with 1-based numbers. A position outside the visible area
  // sends nothing and makes later text be dropped until the next valid move.
  bool MoveTo(int row, int column);
  // Stores text at the cursor. Bytes past the last visible column are
  // dropped, and 00 (which the display ignores) and 1B (which would open a
  // sequence) go out as '?', so that one byte always fills one cell.
  void Text(const char* text, int length);
  void Text(const std::string& text) { Text(text.data(), static_cast<int>(text.size())); }
  void TextAt(int row, int column, const std::string& text);
  void Fill(char c, int count);

  // Hands over what has been built so far and starts empty.
  std::string Take();
  const std::string& bytes() const { return out_; }
  int columns() const { return columns_; }

 private:
  int columns_;
  int row_;     // 1-based; 0 while the cursor's place is not known
  int column_;  // 1-based column the next byte would be stored in
  std::string out_;
};
