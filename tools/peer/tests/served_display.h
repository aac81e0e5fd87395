#pragma once
// A korvane_peer on a pipe of its own, with the test as its display: what a
// screen presents comes down the real pipe and is played into the display's
// own core, and keys go up the pipe as the display writes them and come back
// as the library's events. No Windows header here, so that the screens'
// tests need none.
#include <functional>
#include <memory>
#include <string>

#include "peer_library/tests/support/replayed_display.h"
#include "korvane_peer.h"

class DisplayClient;

class ServedDisplay {
 public:
  ServedDisplay();
  ~ServedDisplay();
  ServedDisplay(const ServedDisplay&) = delete;
  ServedDisplay& operator=(const ServedDisplay&) = delete;

  // Serves a pipe no other test uses and opens the display's end of it.
  bool Open();
  korvane_peer* peer() const { return peer_; }
  const peer_test::ReplayedDisplay& display() const;

  // Runs the library until the display has read everything presented, and
  // returns what it read meanwhile. Any event but the connection's fails
  // the test.
  std::string Settle();
  // Writes the keys in one write, hands each key event to onKey until the
  // events have brought back every byte written, then settles; returns what
  // the display read from the write on.
  std::string Type(const std::string& keys, const std::function<void(const korvane_event&)>& onKey);

 private:
  korvane_peer* peer_;
  std::unique_ptr<DisplayClient> client_;
};
