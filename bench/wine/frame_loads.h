#pragma once
// The screens the frame benchmark offers the display, 80 columns by 24
// rows, one per frame. Each is a function of the frame's number and its
// stamp, so that the sequence a peer presented can be drawn again
// afterwards, for the least bytes between its frames.
//
// Every frame carries its stamp, the milliseconds at which it was
// presented, in its first and its last row: seven digits in columns 1 to
// 7 and the same seven again in columns 8 to 14. Reading both copies back
// tells a whole stamp from one the display is still rewriting.
#include <cstdint>

namespace frames_bench {

constexpr int kRows = 24;
constexpr int kColumns = 80;
constexpr int kStampDigits = 7;
constexpr int kStampCells = 2 * kStampDigits;
constexpr uint32_t kStampModulus = 10000000;  // seven digits of milliseconds

struct Frame {
  char cells[kRows][kColumns];
};

enum class Load {
  // Every cell changes every frame: the characters shift by one, and the
  // stamps alternate between digits and the letters A to J.
  kFull,
  // A fixed layout; each frame changes only a clock, five readings and the
  // stamps.
  kMonitor,
  // A list that moves up by one line per frame under a header and a status
  // line, so that every row changes.
  kScroll,
};

const char* LoadName(Load load);

// Draws frame number `frame` of the load, stamped with `stampMs`.
void DrawFrame(Load load, int64_t frame, uint32_t stampMs, Frame* out);

// The glyphs a stamp uses: the digits, and for the full load's odd frames
// the letters A to J in their place.
constexpr char kStampGlyphs[] = "0123456789ABCDEFGHIJ";
constexpr int kStampGlyphCount = 20;

}  // namespace frames_bench
