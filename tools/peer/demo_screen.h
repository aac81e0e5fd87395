#pragma once
// The screen of `korvane-peer demo`: a frame around the whole screen, a
// clock that ticks in place, the last key with its bytes in hex, the
// characters the display can show, and keys that switch 80 and 132 columns.
// It draws into the library's shadow screen and presents; what goes down
// the pipe, and when, is the library's business.
#include <cstdint>
#include <string>

#include "korvane_peer.h"

struct ClockTime {
  int hour;
  int minute;
  int second;
};

// Rows and columns (1-based) of the parts that change.
constexpr int kClockRow = 4;
constexpr int kKeyRow = 6;
constexpr int kKeyCountRow = 7;
constexpr int kValueColumn = 17;
// The cursor rests just after the clock, so that a tick moves nothing else.
constexpr int kParkColumn = kValueColumn + 8;

class DemoScreen {
 public:
  DemoScreen(int columns, const std::string& pipeName);

  // Sets the width, clears and draws everything, and presents it as a whole
  // screen: also for a display whose width F1 or F2 changed unseen.
  void Draw(korvane_peer* peer, const ClockTime& now);
  void DrawClock(korvane_peer* peer, const ClockTime& now);
  // Shows a key; '8' and '1' switch to 80 and 132 columns and 'r' draws
  // the screen again.
  void OnKey(korvane_peer* peer, const korvane_event& key, const ClockTime& now);

  int columns() const { return columns_; }
  int64_t keyCount() const { return keyCount_; }

 private:
  // Text inside the frame, cut so that it never reaches the right border.
  void Inner(korvane_peer* peer, int row, int column, const std::string& text);
  void DrawKey(korvane_peer* peer);

  int columns_;
  std::string pipeName_;
  std::string lastKey_;
  int64_t keyCount_;
};
