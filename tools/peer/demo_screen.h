#pragma once
// The screen of `korvane-peer demo`: a frame around the whole screen, a
// clock that ticks in place, the last key with its bytes in hex, the
// characters the display can show, and keys that switch 80 and 132 columns.
#include <cstdint>
#include <string>

#include "screen_writer.h"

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

class DemoScreen {
 public:
  DemoScreen(int columns, const std::string& pipeName);

  // Sets the width, clears and draws everything.
  void Draw(ScreenWriter* writer, const ClockTime& now);
  void DrawClock(ScreenWriter* writer, const ClockTime& now);
  // Shows the last key of the read; '8' and '1' switch to 80 and 132
  // columns and 'r' draws the screen again.
  void OnKeys(const uint8_t* data, int length, ScreenWriter* writer, const ClockTime& now);

  int columns() const { return columns_; }
  int64_t keyCount() const { return keyCount_; }

 private:
  // Text inside the frame, cut so that it never reaches the right border.
  void Inner(ScreenWriter* writer, int row, int column, const std::string& text);
  void DrawKey(ScreenWriter* writer);

  int columns_;
  std::string pipeName_;
  std::string lastKey_;
  int64_t keyCount_;
};
