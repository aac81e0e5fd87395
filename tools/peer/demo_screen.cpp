/*
 * Draws a framed test page on the display and keeps it current. Draw lays out the whole page and
 * sends all of it, while DrawClock and OnKey rewrite just their fields and present those. DrawKey
 * only writes its fields, so its caller must present. The chosen width is kept in columns_ and
 * applies from the next Draw.
 */
#include "demo_screen.h"

#include <cstdio>

#include "key_description.h"

namespace {

constexpr int kKeyFieldWidth = 40;  // wide enough for the longest description
constexpr int kTableRow = 12;       // first row of the character table

std::string Padded(std::string text, int width) {
  // Only pads; a longer text is returned uncut.
  if (static_cast<int>(text.size()) < width) text.resize(static_cast<size_t>(width), ' ');
  return text;
}

}  // namespace

DemoScreen::DemoScreen(int columns, const std::string& pipeName)
    : columns_(columns <= KORVANE_NARROW_COLUMNS ? KORVANE_NARROW_COLUMNS : KORVANE_WIDE_COLUMNS),
      pipeName_(pipeName),
      lastKey_("(none yet: type in the display's window)"),
      keyCount_(0) {}

void DemoScreen::Inner(korvane_peer* peer, int row, int column, const std::string& text) {
  // At 80 columns a text from column 3 has 80 - 3 = 77 cells, 3 to 79, which leaves the border in
  // column 80 intact.
  const int room = columns_ - column;  // the border holds the last column
  if (room <= 0) return;
  const int length = static_cast<int>(text.size());
  korvane_put_text(peer, row, column, text.data(), length < room ? length : room);
}

void DemoScreen::Draw(korvane_peer* peer, const ClockTime& now) {
  korvane_set_columns(peer, columns_);
  korvane_clear(peer);
  korvane_set_cursor(peer, kClockRow, kParkColumn);

  const std::string edge = "+" + std::string(static_cast<size_t>(columns_ - 2), '-') + "+";
  korvane_put_text(peer, 1, 1, edge.data(), static_cast<int>(edge.size()));
  korvane_put_text(peer, KORVANE_ROWS, 1, edge.data(), static_cast<int>(edge.size()));
  korvane_fill(peer, 2, 1, KORVANE_ROWS - 2, 1, '|');
  korvane_fill(peer, 2, columns_, KORVANE_ROWS - 2, 1, '|');
  char title[48];
  std::snprintf(title, sizeof title, " Korvane peer demo: %d x %d ", columns_, KORVANE_ROWS);
  Inner(peer, 1, 4, title);

  Inner(peer, 3, 3, "Drawn by korvane-peer over " + pipeName_);
  Inner(peer, kClockRow, 3, "Local time:");
  Inner(peer, kKeyRow, 3, "Last key:");
  Inner(peer, kKeyCountRow, 3, "Keys so far:");
  Inner(peer, 9, 3, "Type 8 for 80 columns, 1 for 132 columns, r to draw again.");
  Inner(peer, 10, 3,
        "F1/F2 in the display change its width unseen by the peer: type 8 or 1 after.");
  Inner(peer, 11, 3, "Every byte but 00 and 1B is stored as a character, CR LF TAB BS too:");

  // Eight rows of 32 bytes, 00 to FF; the two that are not characters blank.
  for (int line = 0; line < 8; ++line) {
    char label[8];
    std::snprintf(label, sizeof label, "%02X ", line * 32);
    // Kept as a string with a length, since the cells include control bytes. Label and cells come
    // to 3 + 64 = 67 characters, which fits the narrow screen.
    std::string cells = label;
    for (int i = 0; i < 32; ++i) {
      const int byte = line * 32 + i;
      cells += ' ';
      cells += (byte == 0x00 || byte == 0x1B) ? ' ' : static_cast<char>(byte);
    }
    Inner(peer, kTableRow + line, 3, cells);
  }

  // A ruler of column numbers, units digit, under the table.
  std::string ruler;
  // Starts at 2 because the ruler is drawn from column 2, so that a digit stands under its own
  // column.
  for (int column = 2; column < columns_; ++column) ruler += static_cast<char>('0' + column % 10);
  Inner(peer, KORVANE_ROWS - 2, 2, "column ruler (units digit):");
  Inner(peer, KORVANE_ROWS - 1, 2, ruler);

  DrawKey(peer);
  // The display may hold another width than the peer last set (F1, F2):
  // send everything, not only what changed.
  korvane_redraw(peer);
  // Comes last because it also presents the finished page.
  DrawClock(peer, now);
}

void DemoScreen::DrawClock(korvane_peer* peer, const ClockTime& now) {
  char clock[16];
  // The remainders keep each part to two digits, so the field has a fixed width and needs no
  // padding.
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", now.hour % 100, now.minute % 100,
                now.second % 100);
  Inner(peer, kClockRow, kValueColumn, clock);
  korvane_present(peer);
}

void DemoScreen::DrawKey(korvane_peer* peer) {
  // The padding wipes what a longer description left behind.
  Inner(peer, kKeyRow, kValueColumn, Padded(lastKey_, kKeyFieldWidth));
  Inner(peer, kKeyCountRow, kValueColumn, Padded(std::to_string(keyCount_), 12));
}

void DemoScreen::OnKey(korvane_peer* peer, const korvane_event& key, const ClockTime& now) {
  // Count and description are updated before the branch, because Draw shows them too through
  // DrawKey.
  ++keyCount_;
  lastKey_ = DescribeKey(key);
  if (key.key == KORVANE_KEY_CHARACTER &&
      (key.character == '8' || key.character == '1' || key.character == 'r')) {
    // An r falls through with the width unchanged, for a plain full redraw.
    if (key.character != 'r') {
      columns_ = key.character == '8' ? KORVANE_NARROW_COLUMNS : KORVANE_WIDE_COLUMNS;
    }
    Draw(peer, now);
    return;
  }
  DrawKey(peer);
  korvane_present(peer);
}
