/*
 * Runs both ends of a pipe on the calling thread: the library's peer and a client acting as its
 * display. Open must succeed first, since Settle and Type use both ends. Each loop alternates a
 * short korvane_wait with a read of the client's end, so neither side is left unserviced. Both
 * methods remember how much had been received at entry and return what was added since.
 */
#include "served_display.h"

#include <gtest/gtest.h>

#include "peer_process.h"

namespace {

constexpr DWORD kPatienceMs = 10000;

}  // namespace

ServedDisplay::ServedDisplay() : peer_(nullptr), client_(std::make_unique<DisplayClient>()) {}

// Defined here because the header only forward-declares DisplayClient, and unique_ptr needs the
// complete type to delete it.
ServedDisplay::~ServedDisplay() {
  client_->Close();
  korvane_close(peer_);
}

bool ServedDisplay::Open() {
  const std::string name = UniquePipeName();
  return korvane_open(name.c_str(), &peer_, nullptr) == KORVANE_OK &&
         client_->Connect(name, kPatienceMs);
}

const peer_test::ReplayedDisplay& ServedDisplay::display() const {
  return client_->display;
}

std::string ServedDisplay::Settle() {
  const size_t before = client_->received.size();
  const DWORD start = GetTickCount();
  for (;;) {
    korvane_event event;
    if (korvane_wait(peer_, 1, 0, nullptr, &event) != KORVANE_OK) {
      ADD_FAILURE() << "korvane_wait failed: " << korvane_system_error(peer_);
      break;
    }
    if (event.type != KORVANE_EVENT_TIMEOUT && event.type != KORVANE_EVENT_CONNECTED) {
      ADD_FAILURE() << "event " << event.type << " while settling";
    }
    if (!client_->ReadWaiting()) {
      ADD_FAILURE() << "the display's end of the pipe failed";
      break;
    }
    if (korvane_up_to_date(peer_) == 1) break;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 gives 512.
    if (GetTickCount() - start > kPatienceMs) {
      ADD_FAILURE() << "the display never caught up";
      break;
    }
  }
  // Bytes may arrive between the loop's last read and its up-to-date check; this read picks them
  // up.
  client_->ReadWaiting();
  return client_->received.substr(before);
}

std::string ServedDisplay::Type(const std::string& keys,
                                const std::function<void(const korvane_event&)>& onKey) {
  const size_t before = client_->received.size();
  if (!client_->Write(keys)) {
    ADD_FAILURE() << "writing the keys failed";
    return std::string();
  }
  std::string came;
  const DWORD start = GetTickCount();
  // Counts bytes, not events: a three-byte key may come as one event or several.
  while (came.size() < keys.size()) {
    korvane_event event;
    if (korvane_wait(peer_, 1, 0, nullptr, &event) != KORVANE_OK) {
      ADD_FAILURE() << "korvane_wait failed: " << korvane_system_error(peer_);
      break;
    }
    if (event.type == KORVANE_EVENT_KEY) {
      came.append(reinterpret_cast<const char*>(event.bytes), static_cast<size_t>(event.length));
      onKey(event);
    } else if (event.type != KORVANE_EVENT_TIMEOUT && event.type != KORVANE_EVENT_CONNECTED) {
      ADD_FAILURE() << "event " << event.type << " while typing";
    }
    client_->ReadWaiting();
    if (GetTickCount() - start > kPatienceMs) {
      ADD_FAILURE() << "the keys never came: " << came.size() << " of " << keys.size() << " bytes";
      break;
    }
  }
  EXPECT_EQ(came, keys) << "the keys' bytes, as the display sent them";
  // Its result covers only the tail, so it is dropped in favour of everything since the write.
  Settle();
  return client_->received.substr(before);
}
