#pragma once
// Plays the peer's bytes into the display's own grid and decoder, as the
// display would, and notes every byte that would go wrong there: a cursor
// placed outside the screen, a character stored outside the visible area
// (which the display refuses with an error box, or hides), or a 00 byte,
// which stores nothing and so puts the peer's idea of the cursor out of step.
#include <string>
#include <vector>

#include "terminal/core/character_grid.h"

class DisplayReplay {
 public:
  DisplayReplay();

  void Feed(const std::string& bytes);

  // The visible text of a 1-based row.
  std::string Row(int row) const;
  // The character in a 1-based row and column.
  char At(int row, int column) const;
  int columns() const { return grid.columns; }
  // The first few faults, one a line; "" when there are none.
  std::string FaultText() const;
  bool sequenceOpen() const { return grid.sequenceLength != 0; }

  // One line per misplaced byte; empty when all went well.
  std::vector<std::string> faults;
  int clears = 0;
  int storedBytes = 0;
  CharacterGrid grid;
};
