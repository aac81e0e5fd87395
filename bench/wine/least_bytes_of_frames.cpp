#include "least_bytes_of_frames.h"

#include <cstring>

#include "peer_library/tests/support/least_bytes.h"

namespace frames_bench {

namespace {

void CopyCells(const Frame& frame, uint8_t* cells) {
  std::memset(cells, peer_library::kBlank, peer_library::kCells);
  for (int row = 0; row < kRows; ++row) {
    std::memcpy(cells + row * peer_library::kStride, frame.cells[row], kColumns);
  }
}

}  // namespace

double LeastBytesBetween(const Frame& from, const Frame& to, int parkRow, int parkColumn) {
  // Large: held apart from the stack.
  static peer_library::DisplayModel display;
  static peer_library::ScreenImage target;
  display.known = true;
  display.columns = kColumns;
  display.cursorRow = parkRow;
  display.cursorColumn = parkColumn;
  CopyCells(from, display.cells);
  target.columns = kColumns;
  target.parkRow = parkRow;
  target.parkColumn = parkColumn;
  CopyCells(to, target.cells);
  return peer_test::LeastBytes(display, target, nullptr);
}

}  // namespace frames_bench
