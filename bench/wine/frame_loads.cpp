/*
 * Builds the benchmark's screens as plain character grids, without escape sequences or line ends.
 * DrawFrame picks a drawing function by load; that function fills the whole grid and then has
 * PutStamps write the time stamp into the first and last rows. Nothing is kept between calls:
 * whatever looks random comes from hashing the frame or line number with Mix, so a repeated call
 * with the same arguments gives the same cells. The benchmark relies on this when it redraws a
 * presented sequence to count its least bytes.
 */
#include "frame_loads.h"

#include <cstdio>
#include <cstring>

namespace frames_bench {

namespace {

// The SplitMix64 step, cut to its low 32 bits. Neighbouring inputs give unrelated results, yet
// equal inputs give equal ones, which a seeded or shared generator would not ensure on a redraw.
uint32_t Mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>(value ^ (value >> 31));
}

void Blank(Frame* out) {
  std::memset(out->cells, ' ', sizeof out->cells);
}

// Text into a row from a column on, cut at the edge; 0-based.
void Put(Frame* out, int row, int column, const char* text) {
  // Only the column is bounded, so the row must lie within 0 to 23. The terminator is not copied,
  // as cells hold no strings.
  for (; *text != '\0' && column < kColumns; ++text, ++column) out->cells[row][column] = *text;
}

void PutStamps(Frame* out, uint32_t stampMs, bool letters) {
  char digits[kStampDigits + 1];
  // The remainder keeps the number to seven digits and the padding fills short ones, so the buffer
  // is filled exactly: 12345 becomes "0012345".
  std::snprintf(digits, sizeof digits, "%07u", static_cast<unsigned>(stampMs % kStampModulus));
  const int rows[2] = {0, kRows - 1};
  for (int row : rows) {
    for (int i = 0; i < kStampDigits; ++i) {
      // With letters, the digit 3 picks entry 13, 'D'.
      const char glyph = kStampGlyphs[(digits[i] - '0') + (letters ? 10 : 0)];
      out->cells[row][i] = glyph;
      out->cells[row][kStampDigits + i] = glyph;
    }
  }
}

void DrawFull(int64_t frame, uint32_t stampMs, Frame* out) {
  // The 94 printable characters, shifted by one per frame: no cell keeps
  // its character from one frame to the next.
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // Row 1, column 2 of frame 90 gives 7 + 6 + 90 = 103, remainder 9, hence '*'; frame 91 gives
      // '+'. The frame number must not be negative, or the remainder could be too.
      const int64_t index = row * 7 + column * 3 + frame;
      out->cells[row][column] = static_cast<char>('!' + index % 94);
    }
  }
  // Must follow the fill, which also covers the stamp cells. Switching between digits and letters
  // changes those cells even where a digit stays the same.
  PutStamps(out, stampMs, frame % 2 != 0);
}

void DrawMonitor(int64_t frame, uint32_t stampMs, Frame* out) {
  Blank(out);
  Put(out, 0, 16, "LINE 3  PRESS SHOP MONITOR");
  Put(out, 0, 60, "station 12  remote");
  Put(out, 1, 0,
      "--------------------------------------------------------------------------------");
  // The clock: the stamp as a time of day from 06:00 on, to the hundredth.
  const uint32_t centis = stampMs / 10;
  char line[96];
  std::snprintf(line, sizeof line, "Time of day    %02u:%02u:%02u.%02u", 6 + centis / 360000 % 18,
                centis / 6000 % 60, centis / 100 % 60, centis % 100);
  Put(out, 3, 2, line);
  Put(out, 3, 48, "shift B   operator 0417");
  static const char* const kNames[5] = {"Feed pressure", "Ram force", "Die temperature", "Oil flow",
                                        "Cycle time"};
  static const char* const kUnits[5] = {"bar", "kN", "C", "l/min", "ms"};
  static const int kBases[5] = {18425, 1250000, 21775, 4810, 183400};  // hundredths
  static const char* const kLimits[5] = {"150.00 .. 220.00", "  0.00 .. 16000.00",
                                         "180.00 .. 240.00", " 30.00 .. 65.00",
                                         "1700.00 .. 1950.00"};
  for (int i = 0; i < 5; ++i) {
    // Readings that jitter by up to 2.00 either way: their last three digits.
    const uint32_t jitter = Mix(static_cast<uint64_t>(frame) * 5 + static_cast<uint64_t>(i)) % 401;
    const int value = kBases[i] + static_cast<int>(jitter) - 200;
    // Every base exceeds 200, so the value stays positive and splits cleanly: 18225 prints as
    // 182.25.
    std::snprintf(line, sizeof line, "%-16s %7d.%02d %-6s limits %s", kNames[i], value / 100,
                  value % 100, kUnits[i], kLimits[i]);
    Put(out, 5 + i, 2, line);
  }
  Put(out, 11, 0,
      "--------------------------------------------------------------------------------");
  static const char* const kNotes[] = {
      "Tool        D-2207 lower die, set 14 Mar, 41,200 strokes since regrind",
      "Material    DC04 coil 1.20 mm, batch 77-3148, 6.2 t left on the reel",
      "Order       4417-220   panel, rear left   12,000 pieces",
      "Lubricant   spray 3 of 4 in use; nozzle 2 cleaned at shift start",
      "Guards      closed   light curtain ok   two-hand control ok",
      "Alarms      none active; last: oil level low, acknowledged 05:42",
      "Next stop   die change at 10:30, crane booked",
      "Quality     sample every 500 pieces; last sample passed",
  };
  for (int i = 0; i < 8; ++i) Put(out, 13 + i, 2, kNotes[i]);
  Put(out, 22, 0,
      "--------------------------------------------------------------------------------");
  // Starts at column 16, as the header does, to leave the first 14 columns to the stamp.
  Put(out, 23, 16, "F1 80 columns   F2 132 columns   Enter acknowledge");
  PutStamps(out, stampMs, false);
}

// Line `index` of the scrolling list: a table of readings, one channel
// after another, whose neighbours share their layout.
void ScrollLine(int64_t index, char* line, size_t size) {
  static const char* const kStates[8] = {"ok", "ok", "ok", "ok", "ok", "high", "ok", "low"};
  const uint32_t hash = Mix(static_cast<uint64_t>(index));
  const int channel = static_cast<int>(index % 16);
  const int volts = 1150 + static_cast<int>(hash % 200);
  const int seconds = static_cast<int>(index / 4);
  std::snprintf(line, size, "%8lld  %02d:%02d:%02d  channel %02d  %2d.%02d V  %-4s",
                static_cast<long long>(index), 7 + seconds / 3600 % 12, seconds / 60 % 60,
                seconds % 60, channel, volts / 100, volts % 100, kStates[hash >> 29]);
}

void DrawScroll(int64_t frame, uint32_t stampMs, Frame* out) {
  Blank(out);
  Put(out, 0, 16, "CHANNEL READINGS, NEWEST LAST");
  char line[96];
  for (int row = 1; row < kRows - 1; ++row) {
    // Row 2 of one frame and row 1 of the next get the same index, which makes the list move up by
    // a line.
    ScrollLine(frame + row - 1, line, sizeof line);
    Put(out, row, 2, line);
  }
  std::snprintf(line, sizeof line, "lines %lld to %lld", static_cast<long long>(frame),
                static_cast<long long>(frame + kRows - 3));
  Put(out, kRows - 1, 16, line);
  PutStamps(out, stampMs, false);
}

}  // namespace

const char* LoadName(Load load) {
  switch (load) {
    case Load::kFull:
      return "full";
    case Load::kMonitor:
      return "monitor";
    case Load::kScroll:
      return "scroll";
  }
  return "?";
}

// Each load overwrites every cell, so callers can reuse one Frame without clearing it. A value
// outside the enumeration leaves it untouched.
void DrawFrame(Load load, int64_t frame, uint32_t stampMs, Frame* out) {
  switch (load) {
    case Load::kFull:
      DrawFull(frame, stampMs, out);
      break;
    case Load::kMonitor:
      DrawMonitor(frame, stampMs, out);
      break;
    case Load::kScroll:
      DrawScroll(frame, stampMs, out);
      break;
  }
}

}  // namespace frames_bench
