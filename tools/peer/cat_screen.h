#pragma once
// The screen of `korvane-peer cat`: 23 rows of text and a status row. The
// view follows the end of the input, as a terminal that scrolls would, until
// the user scrolls back with Page Up, Page Down or the arrows. The display
// cannot scroll, so a scroll draws the rows again; the library sends only
// the cells that differ from what the display shows.
#include <cstdint>
#include <string>

#include "cat_layout.h"
#include "korvane_peer.h"

constexpr int kTextRows = KORVANE_ROWS - 1;

class CatScreen {
 public:
  CatScreen(const LineStore* lines, int columns);

  // Draws every row into the shadow screen and presents it.
  void Draw(korvane_peer* peer);
  // True when a Draw would show something new since the last one.
  bool Changed() const;

  void OnKey(const korvane_event& key);
  void SetInputEnded(bool ended);

  int64_t top() const;  // number of the line in the first row
  bool following() const { return following_; }

 private:
  void Scroll(int64_t lines);
  std::string StatusText() const;

  const LineStore* lines_;
  int columns_;
  int64_t top_;  // used while not following
  bool following_;
  bool ended_;
  bool viewChanged_;
  uint64_t drawnVersion_;
};
