#pragma once
// The screen of `korvane-peer cat`: 23 rows of text and a status row. The
// view follows the end of the input, as a terminal that scrolls would, until
// the user scrolls back with Page Up, Page Down or the arrows. The display
// cannot scroll, so a scroll redraws the rows; to keep the bytes few, only
// the part of each row that differs from what the display shows is sent.
#include <cstdint>
#include <string>

#include "cat_layout.h"
#include "screen_writer.h"

constexpr int kTextRows = kScreenRows - 1;

class CatScreen {
 public:
  CatScreen(const LineStore* lines, int columns);

  // Sets the width, clears and draws everything: for a display that has
  // just connected, whose cells are unknown.
  void Redraw(ScreenWriter* writer);
  // Sends what changed since the last Redraw or Update; nothing when the
  // display is up to date.
  void Update(ScreenWriter* writer);
  // True when an Update would have something to send, or might.
  bool Changed() const;

  void OnKeys(const uint8_t* data, int length);
  void SetInputEnded(bool ended);

  int64_t top() const;  // number of the line in the first row
  bool following() const { return following_; }

 private:
  void Scroll(int64_t lines);
  std::string RowText(int row) const;  // padded to the width

  const LineStore* lines_;
  int columns_;
  int64_t top_;  // used while not following
  bool following_;
  bool ended_;
  bool viewChanged_;
  uint64_t shownVersion_;
  std::string shown_[kScreenRows];  // what the display holds, padded to the width
};
