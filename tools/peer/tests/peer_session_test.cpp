// The serving loops in this process, on a thread of the test, so that the
// quit event can be set as Ctrl+C would set it.
#include "peer_session.h"

#include <gtest/gtest.h>

#include <string>

#include "peer_process.h"

namespace {

constexpr DWORD kPatienceMs = 10000;

struct Session {
  PeerOptions options;
  korvane_peer* peer = nullptr;
  HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  InputSource input;
  bool cat = false;
  int exitCode = -1;
  HANDLE thread = nullptr;

  ~Session() {
    if (thread) {
      SetEvent(quit);
      WaitForSingleObject(thread, kPatienceMs);
      CloseHandle(thread);
    }
    korvane_close(peer);
    CloseHandle(quit);
  }
  static DWORD WINAPI Run(void* self) {
    Session* s = static_cast<Session*>(self);
    s->exitCode = s->cat ? RunCat(s->peer, s->quit, nullptr, &s->input, s->options)
                         : RunDemo(s->peer, s->quit, nullptr, s->options);
    return 0;
  }
  bool Start(PeerCommand command) {
    options.command = command;
    options.pipeName = UniquePipeName();
    cat = command == PeerCommand::kCat;
    if (korvane_open(options.pipeName.c_str(), &peer, nullptr) != KORVANE_OK) return false;
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    return thread != nullptr;
  }
  // True when the loop returned within the time after the quit event.
  bool QuitWithin(DWORD ms) {
    SetEvent(quit);
    return WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
  }
};

std::string LongFile() {
  std::string text;
  for (int n = 0; n < 500; ++n) text += std::string(100, 'a' + n % 26) + "\r\n";
  return text;
}

TEST(PeerSession, QuitsAtOnceEvenWhenTheDisplayIsNotReading) {
  const std::string file = UniqueTempPath(".txt");
  ASSERT_TRUE(WriteWholeFile(file, LongFile()));
  for (PeerCommand command : {PeerCommand::kDemo, PeerCommand::kCat}) {
    Session session;
    if (command == PeerCommand::kCat) {
      ASSERT_TRUE(session.input.Open(file));
    }
    ASSERT_TRUE(session.Start(command));
    // A display that connects and never reads, like one whose window is
    // hidden: the pipe holds nothing beyond a write, so the first one stays
    // pending.
    DisplayClient client;
    ASSERT_TRUE(client.Connect(session.options.pipeName, kPatienceMs));
    Sleep(300);
    DWORD waiting = 0;
    ASSERT_TRUE(PeekNamedPipe(client.handle(), nullptr, 0, nullptr, &waiting, nullptr));
    EXPECT_GT(waiting, 0u);
    const DWORD start = GetTickCount();
    EXPECT_TRUE(session.QuitWithin(3000));
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_EQ(session.exitCode, 0);
  }
  DeleteFileA(file.c_str());
}

TEST(PeerSession, ANewDisplayGetsAWholeScreenAfterOneLeftMidWrite) {
  const std::string file = UniqueTempPath(".txt");
  ASSERT_TRUE(WriteWholeFile(file, LongFile()));
  for (PeerCommand command : {PeerCommand::kDemo, PeerCommand::kCat}) {
    Session session;
    if (command == PeerCommand::kCat) {
      ASSERT_TRUE(session.input.Open(file));
    }
    ASSERT_TRUE(session.Start(command));
    {
      DisplayClient first;
      ASSERT_TRUE(first.Connect(session.options.pipeName, kPatienceMs));
      Sleep(300);  // the screen's first piece is pending, the rest not yet sent
      char part[100];
      DWORD got = 0;
      ASSERT_TRUE(ReadFile(first.handle(), part, sizeof part, &got, nullptr));
    }
    DisplayClient next;
    ASSERT_TRUE(next.Connect(session.options.pipeName, kPatienceMs));
    ASSERT_TRUE(next.ReadUntil(
        [](const peer_test::ReplayedDisplay& d) {
          return d.Text(24).find("-+") != std::string::npos ||
                 d.Text(24).find("of 500") != std::string::npos;
        },
        kPatienceMs))
        << next.display.Text(24);
    EXPECT_EQ(next.received.substr(0, 9), "\033[?3h\033[2J");
    EXPECT_EQ(next.display.FaultText(), "");
    EXPECT_TRUE(session.QuitWithin(3000));
  }
  DeleteFileA(file.c_str());
}

}  // namespace
