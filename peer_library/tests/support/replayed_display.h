#pragma once
// The display as the peer library's bytes reach it: the display's own
// character grid, sequence decoder and interpreter loop, run natively, with
// a note for every byte that would go wrong on the real display:
//   - a cursor placed outside rows 1 to 24 or the visible columns;
//   - a byte stored with the cursor outside them (the display refuses it
//     with an error box, or keeps it in a hidden column or the next row);
//   - a 00, which stores nothing and so puts the library's idea of the
//     cursor out of step;
//   - a sequence that ends without effect, which the library never means
//     to send.
// The library's tests, its fuzzer and benchmark, and korvane-peer's tests
// share it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screen_image.h"

namespace peer_test {

// The display's screen as the replay plays it (replayed_display.cpp), kept
// out of this header so that the display's names for the screen's sizes
// do not meet the library's.
class ReplayScreen;

class ReplayedDisplay {
 public:
  // As the display starts: 132 columns, the cursor at home, every cell blank.
  ReplayedDisplay();
  ~ReplayedDisplay();
  ReplayedDisplay(const ReplayedDisplay&) = delete;
  ReplayedDisplay& operator=(const ReplayedDisplay&) = delete;

  // Plays the library's bytes, noting faults.
  void Feed(const uint8_t* bytes, size_t length);
  void Feed(const std::string& bytes);
  // A new connection to a display that showed another peer before: that
  // peer's bytes played unnoted (junk cells, width and cursor, anything),
  // then the open sequence dropped, as the display does when it connects.
  void Reconnect(const uint8_t* junk, size_t length);
  // Puts the display in a given state: kCells cells, 80 or 132 columns and
  // a 1-based cursor.
  void Load(const uint8_t* cells, int32_t columns, int32_t cursorRow, int32_t cursorColumn);

  int32_t columns() const;
  // 1-based, and like the display's, it may lie anywhere.
  int32_t cursorRow() const;
  int32_t cursorColumn() const;
  // A stored cell, hidden columns included.
  uint8_t At(int32_t row, int32_t column) const;
  // A row's 132 stored cells.
  const uint8_t* Row(int32_t row) const;
  // A row's visible cells as text; "" for a row outside the grid.
  std::string Text(int32_t row) const;
  bool sequenceOpen() const;

  // How many times the screen was cleared.
  int64_t clears() const { return clears_; }
  int64_t faultCount() const { return faultCount_; }
  // The first few faults, one a line; "" when there were none.
  std::string FaultText() const;
  // Whether the display shows target: its visible cells, its width and the
  // cursor on its park.
  bool Shows(const peer_library::ScreenImage& target) const;
  // "" when it does; otherwise what differs, one line each.
  std::string Differences(const peer_library::ScreenImage& target) const;

 private:
  friend class ReplayScreen;
  void Note(const char* what);

  std::unique_ptr<ReplayScreen> screen_;
  int64_t fed_ = 0;  // bytes played so far, so that a note can say which
  int64_t faultCount_ = 0;
  int64_t clears_ = 0;
  bool noting_ = true;
  std::vector<std::string> faults_;  // the first few
};

// Printable ASCII as itself, ESC as \e, any other byte as \xHH: for messages.
std::string Printable(const uint8_t* bytes, size_t length);
std::string Printable(const std::string& bytes);

}  // namespace peer_test
