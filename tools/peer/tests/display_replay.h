#pragma once
// Plays the peer's bytes through the display's own grid, decoder and
// interpreter loop, as the display would, and notes every byte that would go
// wrong there: a cursor placed outside the screen, a character stored outside
// the visible area (which the display refuses with an error box, or hides),
// or a 00 byte, which stores nothing and so puts the peer's idea of the
// cursor out of step.
#include <memory>
#include <string>
#include <vector>

// The display's screen as the replay plays it (display_replay.cpp). Kept
// out of this header, so that the display's core and its names stay out of
// the tests that include it.
class ReplayScreen;

class DisplayReplay {
 public:
  DisplayReplay();
  ~DisplayReplay();
  DisplayReplay(const DisplayReplay&) = delete;
  DisplayReplay& operator=(const DisplayReplay&) = delete;

  void Feed(const std::string& bytes);

  // The visible text of a 1-based row.
  std::string Row(int row) const;
  // The character in a 1-based row and column.
  char At(int row, int column) const;
  int columns() const;
  // Where the display's cursor stands, 1-based.
  int cursorRow() const;
  int cursorColumn() const;
  // The first few faults, one a line; "" when there are none.
  std::string FaultText() const;
  bool sequenceOpen() const;

  // One line per misplaced byte; empty when all went well.
  std::vector<std::string> faults;
  int clears = 0;
  int storedBytes = 0;

 private:
  std::unique_ptr<ReplayScreen> screen_;
};
