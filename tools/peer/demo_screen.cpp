#include "demo_screen.h"

#include <cstdio>

#include "key_decoder.h"

namespace {

constexpr int kKeyFieldWidth = 40;  // wide enough for the longest description
constexpr int kTableRow = 12;       // first row of the character table

std::string Padded(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.resize(static_cast<size_t>(width), ' ');
  return text;
}

}  // namespace

DemoScreen::DemoScreen(int columns, const std::string& pipeName)
    : columns_(columns <= kNarrowColumns ? kNarrowColumns : kWideColumns),
      pipeName_(pipeName),
      lastKey_("(none yet: type in the display's window)"),
      keyCount_(0) {}

void DemoScreen::Inner(ScreenWriter* writer, int row, int column, const std::string& text) {
  const int room = columns_ - column;  // the border holds the last column
  if (room <= 0) return;
  writer->TextAt(row, column,
                 text.size() > static_cast<size_t>(room) ? text.substr(0, room) : text);
}

void DemoScreen::Draw(ScreenWriter* writer, const ClockTime& now) {
  writer->SetColumns(columns_);
  writer->Clear();

  std::string edge = "+" + std::string(static_cast<size_t>(columns_ - 2), '-') + "+";
  writer->TextAt(1, 1, edge);
  writer->TextAt(kScreenRows, 1, edge);
  for (int row = 2; row < kScreenRows; ++row) {
    writer->TextAt(row, 1, "|");
    writer->TextAt(row, columns_, "|");
  }
  char title[48];
  std::snprintf(title, sizeof title, " Korvane peer demo: %d x %d ", columns_, kScreenRows);
  Inner(writer, 1, 4, title);

  Inner(writer, 3, 3, "Drawn by korvane-peer over " + pipeName_);
  Inner(writer, kClockRow, 3, "Local time:");
  Inner(writer, kKeyRow, 3, "Last key:");
  Inner(writer, kKeyCountRow, 3, "Keys so far:");
  Inner(writer, 9, 3, "Type 8 for 80 columns, 1 for 132 columns, r to draw again.");
  Inner(writer, 10, 3,
        "F1/F2 in the display change its width unseen by the peer: type 8 or 1 after.");
  Inner(writer, 11, 3, "Every byte but 00 and 1B is stored as a character, CR LF TAB BS too:");

  // Eight rows of 32 bytes, 00 to FF; the two that are not characters blank.
  for (int line = 0; line < 8; ++line) {
    char label[8];
    std::snprintf(label, sizeof label, "%02X ", line * 32);
    std::string cells = label;
    for (int i = 0; i < 32; ++i) {
      const int byte = line * 32 + i;
      cells += ' ';
      cells += (byte == 0x00 || byte == 0x1B) ? ' ' : static_cast<char>(byte);
    }
    Inner(writer, kTableRow + line, 3, cells);
  }

  // A ruler of column numbers, units digit, under the table.
  std::string ruler;
  for (int column = 2; column < columns_; ++column) ruler += static_cast<char>('0' + column % 10);
  Inner(writer, kScreenRows - 2, 2, "column ruler (units digit):");
  Inner(writer, kScreenRows - 1, 2, ruler);

  DrawClock(writer, now);
  DrawKey(writer);
}

void DemoScreen::DrawClock(ScreenWriter* writer, const ClockTime& now) {
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                now.second % 100);
  Inner(writer, kClockRow, kValueColumn, clock);
}

void DemoScreen::DrawKey(ScreenWriter* writer) {
  Inner(writer, kKeyRow, kValueColumn, Padded(lastKey_, kKeyFieldWidth));
  Inner(writer, kKeyCountRow, kValueColumn, Padded(std::to_string(keyCount_), 12));
}

void DemoScreen::OnKeys(const uint8_t* data, int length, ScreenWriter* writer,
                        const ClockTime& now) {
  bool redraw = false;
  Key key;
  for (int at = 0; at < length;) {
    at += NextKey(data + at, length - at, &key);
    ++keyCount_;
    lastKey_ = DescribeKey(key);
    if (key.kind != KeyKind::kCharacter) continue;
    if (key.bytes[0] == '8' || key.bytes[0] == '1') {
      columns_ = key.bytes[0] == '8' ? kNarrowColumns : kWideColumns;
      redraw = true;
    } else if (key.bytes[0] == 'r') {
      redraw = true;
    }
  }
  if (redraw) {
    Draw(writer, now);
  } else if (length > 0) {
    DrawKey(writer);
  }
}
