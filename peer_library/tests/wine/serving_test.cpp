// The library's pipe under Wine, with the test as the display: a raw client
// end opened as korvane.exe opens it. What is served, the name already
// served, a display lost and the next one, keys however the pipe splits
// them, and calls that never wait beyond their timeout.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "korvane_peer.h"

namespace {

constexpr char kPipe[] = "\\\\.\\pipe\\korvane-library-test";

// The display's end of the pipe, opened as korvane.exe opens it, but read
// and written blocking-free from the test.
class Client {
 public:
  // Closing first lets one Client be opened again, as the lost-display test does, without leaking
  // the earlier handle.
  bool Open() {
    Close();
    handle_ = CreateFileA(kPipe, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
  }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  ~Client() { Close(); }
  // What is waiting, read without blocking.
  std::string Take() {
    // A failed peek, as on a broken pipe or an unopened handle, gives the same empty string as a
    // quiet pipe, so the caller cannot tell the two apart here.
    DWORD available = 0;
    if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
      return std::string();
    }
    // The handle is synchronous, so asking only for bytes already counted keeps ReadFile from
    // blocking. The string is then cut to what was really read, which is nothing if the read
    // failed.
    std::string bytes(available, '\0');
    DWORD got = 0;
    ReadFile(handle_, &bytes[0], available, &got, nullptr);
    bytes.resize(got);
    return bytes;
  }
  bool Send(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Runs the library while taking what it sends, until it is up to date.
std::string Drain(korvane_peer* peer, Client& client, DWORD timeoutMs = 2000) {
  std::string taken;
  // The difference is taken unsigned and judged signed, so it survives the tick count wrapping:
  // with until at 0x10 and the clock at 0xFFFFFFF0, 0x20 is left, 32 ms.
  const DWORD until = GetTickCount() + timeoutMs;
  while (static_cast<LONG>(until - GetTickCount()) > 0) {
    korvane_event event;
    // Whatever event comes here is dropped, so a test must take the connection or key events it
    // cares about before draining. Running out of time is not reported either; the caller gets
    // what arrived so far.
    korvane_wait(peer, 5, 0, nullptr, &event);
    taken += client.Take();
    if (korvane_up_to_date(peer) == 1) break;
  }
  // One more take catches bytes that reached the pipe after the last take in the loop.
  return taken + client.Take();
}

// Waits in slices of 20 ms and returns the first event that is not a timeout. If none comes, the
// timeout event itself is returned, so callers check the type. At least one wait is made even with
// timeoutMs at 0.
korvane_event NextEvent(korvane_peer* peer, DWORD timeoutMs = 1000) {
  korvane_event event = {};
  const DWORD until = GetTickCount() + timeoutMs;
  do {
    EXPECT_EQ(korvane_wait(peer, 20, 0, nullptr, &event), KORVANE_OK);
  } while (event.type == KORVANE_EVENT_TIMEOUT && static_cast<LONG>(until - GetTickCount()) > 0);
  return event;
}

class Served : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(korvane_open(kPipe, &peer, nullptr), KORVANE_OK); }
  void TearDown() override { korvane_close(peer); }
  // Takes the connection event off the queue, so that the next event a test sees is its own.
  void Connect() {
    ASSERT_TRUE(client.Open());
    ASSERT_EQ(NextEvent(peer).type, KORVANE_EVENT_CONNECTED);
  }
  korvane_peer* peer = nullptr;
  Client client;
};

TEST_F(Served, ANameAlreadyServedIsAClearError) {
  // Starts as a non-null junk pointer, so that finding nullptr below proves the failed open
  // cleared it.
  korvane_peer* second = reinterpret_cast<korvane_peer*>(&second);
  unsigned long error = 0;
  EXPECT_EQ(korvane_open(kPipe, &second, &error), KORVANE_ERROR_NAME_TAKEN);
  EXPECT_EQ(second, nullptr);
  // Wine's answer; Windows gives ERROR_ACCESS_DENIED, which means the same.
  EXPECT_EQ(error, static_cast<unsigned long>(ERROR_PIPE_BUSY));
  EXPECT_STREQ(korvane_status_text(KORVANE_ERROR_NAME_TAKEN),
               "another program already serves the pipe name");
}

TEST_F(Served, ANewDisplayGetsTheWholeScreenAndLaterOnlyTheChange) {
  korvane_put_text(peer, 1, 1, "Hello", -1);
  // Columns 76 to 80 have room for five characters, so "right" is shown and " edge" is lost.
  korvane_put_text(peer, 24, 76, "right edge", -1);
  korvane_set_cursor(peer, 2, 1);
  korvane_present(peer);
  Connect();
  // Text past the last visible column is cut.
  EXPECT_EQ(Drain(peer, client), "\033[?3l\033[2J\033[1;1HHello\033[24;76Hright\033[2;1H");
  // The length of 1 replaces only the "e" of "Hello". The update is therefore that one cell,
  // followed by the move back to the cursor's place at 2;1.
  korvane_put_text(peer, 1, 2, "a", 1);
  korvane_present(peer);
  EXPECT_EQ(Drain(peer, client), "\033[1;2Ha\033[2;1H");
  korvane_present(peer);
  EXPECT_EQ(Drain(peer, client), "") << "an unchanged screen sends nothing";
}

TEST_F(Served, ALostDisplayIsNoticedAndTheNextOneIsServedTheWholeScreen) {
  korvane_put_text(peer, 3, 1, "kept", -1);
  korvane_present(peer);
  Connect();
  Drain(peer, client);
  client.Close();
  EXPECT_EQ(NextEvent(peer).type, KORVANE_EVENT_DISCONNECTED);
  EXPECT_EQ(korvane_connected(peer), 0);

  ASSERT_TRUE(client.Open());
  EXPECT_EQ(NextEvent(peer).type, KORVANE_EVENT_CONNECTED);
  // Nothing is presented again after the loss: the second display is served from the screen
  // presented before the first one came. No cursor was set, so it parks at 1;1.
  EXPECT_EQ(Drain(peer, client), "\033[?3l\033[2J\033[3;1Hkept\033[1;1H");
  korvane_stats stats;
  ASSERT_EQ(korvane_get_stats(peer, &stats), KORVANE_OK);
  EXPECT_EQ(stats.connections, 2u);
  EXPECT_EQ(stats.out_buffer, 0u) << "the pipe buffers nothing beyond the write in flight";
}

struct KeyCase {
  std::vector<std::string> writes;  // each its own write, a moment apart
  // The offset keeps characters apart from key codes: the byte 0x03 is expected as 1003, which no
  // small KORVANE_KEY_ value can be mistaken for.
  std::vector<int> keys;            // KORVANE_KEY_..., or 1000 + a character
};

TEST_F(Served, KeysStayWholeHoweverThePipeSplitsThem) {
  const KeyCase cases[] = {
      {{"ab\033[A\033[5q"},
       {1000 + 'a', 1000 + 'b', KORVANE_KEY_UP, KORVANE_KEY_PAGE_UP, 1000 + 'q'}},
      {{"\033", "[", "B"}, {KORVANE_KEY_DOWN}},
      {{"\033[", "D\x03"}, {KORVANE_KEY_LEFT, 1000 + 3}},
      {{"\033"}, {1000 + 0x1B}},  // the Escape key, once nothing follows
      {{"\033[x"}, {1000 + 0x1B, 1000 + '[', 1000 + 'x'}},
  };
  Connect();
  for (const KeyCase& test : cases) {
    for (const std::string& write : test.writes) {
      ASSERT_TRUE(client.Send(write));
      // Without the pause the pieces could gather in the pipe and be read together, and the split
      // would go untested.
      Sleep(10);
    }
    std::vector<int> got;
    // Takes just as many events as keys are expected; a surplus key would surface as a mismatch in
    // the next case.
    for (size_t i = 0; i < test.keys.size(); ++i) {
      const korvane_event event = NextEvent(peer);
      ASSERT_EQ(event.type, KORVANE_EVENT_KEY) << "key " << i << " of " << test.writes[0];
      got.push_back(event.key == KORVANE_KEY_CHARACTER ? 1000 + event.character : event.key);
    }
    EXPECT_EQ(got, test.keys) << test.writes[0];
  }
}

TEST_F(Served, ManyKeysInOneReadAreAllReported) {
  Connect();
  std::string typed;
  // Every third key is an arrow of three bytes, so 100 arrows and 200 letters make 500 bytes.
  for (int i = 0; i < 300; ++i)
    typed += i % 3 == 0 ? std::string("\033[C") : std::string(1, 'a' + i % 26);
  ASSERT_TRUE(client.Send(typed));
  int arrows = 0;
  int characters = 0;
  for (;;) {
    // The loop ends at the first event that is no key, normally the 300 ms timeout, so surplus
    // keys are counted as well as missing ones.
    const korvane_event event = NextEvent(peer, 300);
    if (event.type != KORVANE_EVENT_KEY) break;
    (event.key == KORVANE_KEY_RIGHT ? arrows : characters) += 1;
  }
  EXPECT_EQ(arrows, 100);
  EXPECT_EQ(characters, 200);
}

TEST_F(Served, ADisplayThatDoesNotReadNeverHoldsUpTheCaller) {
  Connect();
  korvane_stats before;
  // Writes are compared with this starting count, so only those made for the frames below matter.
  korvane_get_stats(peer, &before);
  for (int frame = 0; frame < 40; ++frame) {
    // The letter differs from the previous frame's, so each present has a changed screen to send.
    korvane_fill(peer, 1, 1, KORVANE_ROWS, KORVANE_NARROW_COLUMNS, 'a' + frame % 26);
    const DWORD start = GetTickCount();
    EXPECT_EQ(korvane_present(peer), KORVANE_OK);
    korvane_event event;
    EXPECT_EQ(korvane_wait(peer, 25, 0, nullptr, &event), KORVANE_OK);
    const DWORD took = GetTickCount() - start;
    // The wait may use its whole 25 ms; the other 20 allow for scheduling and the coarse tick
    // count.
    EXPECT_LE(took, 25u + 20u) << "frame " << frame;
  }
  korvane_stats after;
  korvane_get_stats(peer, &after);
  EXPECT_EQ(after.writes - before.writes, 1u) << "one write in flight, none queued behind it";

  // Once the display reads, it gets the write in flight and then the newest frame.
  std::string shown = Drain(peer, client, 5000);
  EXPECT_EQ(korvane_up_to_date(peer), 1);
  // The last frame, 39, is drawn in "n", since 39 % 26 is 13. The "u" looked for next belongs to
  // frame 20 alone, as the letter would not return until frame 46.
  EXPECT_NE(shown.find(std::string(80, 'a' + 39 % 26)), std::string::npos);
  EXPECT_EQ(shown.find(std::string(80, 'a' + 20 % 26)), std::string::npos)
      << "frames presented meanwhile are skipped";
}

TEST_F(Served, YourOwnHandlesAreWaitedOnBesideThePipe) {
  // Both are manual-reset events, so a signalled one stays so until ResetEvent; the timeout check
  // below depends on that reset.
  HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                      CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  korvane_event event;
  SetEvent(events[1]);
  ASSERT_EQ(korvane_wait(peer, 1000, 2, events, &event), KORVANE_OK);
  EXPECT_EQ(event.type, KORVANE_EVENT_HANDLE);
  // The handle is reported as its index in the array, counted from 0.
  EXPECT_EQ(event.handle, 1);
  ResetEvent(events[1]);
  const DWORD start = GetTickCount();
  ASSERT_EQ(korvane_wait(peer, 100, 2, events, &event), KORVANE_OK);
  EXPECT_EQ(event.type, KORVANE_EVENT_TIMEOUT);
  // Ten milliseconds are allowed below the timeout because GetTickCount advances in coarse steps.
  EXPECT_GE(GetTickCount() - start, 90u);
  // The array holds only two handles, so the count of 9 must be refused before the handles are
  // looked at.
  EXPECT_EQ(korvane_wait(peer, 0, 9, events, &event), KORVANE_ERROR_ARGUMENT);
  CloseHandle(events[0]);
  CloseHandle(events[1]);
}

}  // namespace
