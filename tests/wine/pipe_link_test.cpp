// The pipe link and its timer ticks, over real named pipes with the test as
// the peer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/window_proc.h"
#include "pipe/pipe_link.h"
#include "support/linked_screen_test.h"
#include "support/recorded_messages.h"
#include "support/test_pipe_server.h"
#include "support/test_window.h"
#include "terminal/terminal_screen.h"

namespace {

std::string Row(const TerminalScreen& screen, int row, int from, int length) {
  return std::string(reinterpret_cast<const char*>(screen.grid.cells) + row * kGridStride + from,
                     length);
}

class LinkTest : public LinkedScreenTest {};

TEST_F(LinkTest, A200ByteBacklogDrainsIn96ByteTicks) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>('!' + i % 90);
  ASSERT_TRUE(server.Write(bytes));
  const int expected[] = {96, 192, 200, 200};
  for (int tick = 0; tick < 4; ++tick) {
    EXPECT_TRUE(screen->PollLink());
    EXPECT_EQ(screen->grid.cursorColumn, expected[tick]) << "after tick " << tick + 1;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(screen->grid.cells), 200), bytes);
}

TEST_F(LinkTest, AnEscapeSequenceSplitBetweenReadsCompletesOnTheSecond) {
  ASSERT_TRUE(server.Write("\033[5;"));
  ASSERT_TRUE(screen->PollLink());
  EXPECT_EQ(screen->grid.sequenceLength, 4);
  ASSERT_TRUE(server.Write("10HX"));
  ASSERT_TRUE(screen->PollLink());
  EXPECT_EQ(screen->grid.sequenceLength, 0);
  EXPECT_EQ(Row(*screen, 4, 9, 1), "X");
  EXPECT_EQ(screen->grid.cursorRow, 4);
  EXPECT_EQ(screen->grid.cursorColumn, 10);
}

TEST_F(LinkTest, AChangeRequestsOneRedrawAndNothingWaitingRequestsNone) {
  UpdateWindow(TestWindow());
  RECT invalid;
  ASSERT_TRUE(screen->PollLink());
  EXPECT_FALSE(GetUpdateRect(TestWindow(), &invalid, FALSE)) << "nothing read, nothing to paint";
  ASSERT_TRUE(server.Write("\033[?"));  // no change yet
  ASSERT_TRUE(screen->PollLink());
  EXPECT_FALSE(GetUpdateRect(TestWindow(), &invalid, FALSE));
  ASSERT_TRUE(server.Write("3lhi"));
  ASSERT_TRUE(screen->PollLink());
  EXPECT_TRUE(GetUpdateRect(TestWindow(), &invalid, FALSE));
  EXPECT_EQ(screen->grid.columns, 80);
}

TEST_F(LinkTest, AReconnectionDropsAHalfSequenceAndKeepsTheScreen) {
  ASSERT_TRUE(server.Write("\033[?3l\033[3;4Habc\033[7;"));
  ASSERT_TRUE(screen->PollLink());
  ASSERT_EQ(screen->grid.sequenceLength, 4);
  uint8_t cells[kGridCells];
  std::memcpy(cells, screen->grid.cells, sizeof cells);
  SendMessageA(TestWindow(), WM_COMMAND, CmdHide, 0);  // the user hides it
  ASSERT_FALSE(Shown());

  server.Disconnect();
  ASSERT_TRUE(server.Listen());
  CheckTick();

  EXPECT_TRUE(Shown()) << "a reconnection shows the window even after Hide";
  EXPECT_FALSE(g_userShown);
  EXPECT_EQ(screen->grid.sequenceLength, 0);
  EXPECT_EQ(std::memcmp(cells, screen->grid.cells, sizeof cells), 0);
  EXPECT_EQ(screen->grid.columns, 80);
  EXPECT_EQ(screen->grid.cursorRow, 2);
  EXPECT_EQ(screen->grid.cursorColumn, 6);
  ASSERT_TRUE(server.Write("8HZ"));  // the rest of the old sequence is text now
  PollTick();
  EXPECT_EQ(Row(*screen, 2, 3, 6), "abc8HZ");
}

TEST_F(LinkTest, ALinkCheckOnALiveLinkChangesNothing) {
  HANDLE before = screen->link->handle;
  for (bool shown : {true, false}) {
    if (!shown) screen->HideScreen();
    CheckTick();
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(screen->link->handle, before);
  }
}

TEST_F(LinkTest, APeerThatEndsWithoutDisconnectingIsNoticedAndComesBack) {
  ASSERT_TRUE(server.Write("hi"));
  server.CloseAbruptly();
  // The bytes written before the end are still read; then the pipe is dead.
  EXPECT_TRUE(screen->PollLink());
  EXPECT_EQ(Row(*screen, 0, 0, 2), "hi");
  EXPECT_TRUE(screen->PollLink()) << "a failed look counts as nothing to read";
  EXPECT_FALSE(screen->link->IsAlive());

  CheckTick();  // no server: the reopen fails and the unpinned window hides
  EXPECT_FALSE(Shown());
  ASSERT_TRUE(server.Listen());
  CheckTick();
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(screen->link->IsAlive());
  ASSERT_TRUE(server.Write("!"));
  PollTick();
  EXPECT_EQ(Row(*screen, 0, 0, 3), "hi!");
}

TEST_F(LinkTest, TheHideRuleSparesAPinnedWindow) {
  server.CloseAbruptly();
  for (bool pinned : {true, false}) {
    screen->ShowScreen(false);
    g_userShown = pinned;
    CheckTick();
    EXPECT_EQ(Shown(), pinned) << "pinned " << pinned;
    if (pinned) PollTick();  // a poll of a dead link fails nothing
    EXPECT_EQ(Shown(), pinned) << "pinned " << pinned;
  }
}

TEST_F(LinkTest, SendBytesReachesThePeerAndFailsOnAClosedLink) {
  EXPECT_TRUE(screen->SendBytes("\033[A", 3));
  EXPECT_EQ(server.ReadAvailable(), "\033[A");
  EXPECT_TRUE(screen->link->Disconnect());
  EXPECT_FALSE(screen->link->Disconnect()) << "a second disconnect has nothing to close";
  EXPECT_FALSE(screen->SendBytes("x", 1));
  EXPECT_EQ(screen->link->Write("x", 1), -1);
  EXPECT_EQ(screen->link->Read(nullptr, 0), 0);
  EXPECT_FALSE(screen->link->IsAlive());
}

TEST_F(LinkTest, ConnectOnAnOpenLinkClosesTheOldHandle) {
  TestPipeServer second{kPipeName};
  ASSERT_TRUE(second.Listen());  // the instance the new open will take
  ASSERT_TRUE(screen->link->Connect());
  EXPECT_FALSE(server.Write("x")) << "the first instance lost its client: the old handle closed";
  EXPECT_TRUE(second.Write("y"));
  EXPECT_TRUE(screen->PollLink());
  EXPECT_EQ(Row(*screen, 0, 0, 1), "y");
}

TEST_F(LinkTest, ARefusedByteWhileMoreWaitOpensOneReportAtATime) {
  // The first 96-byte chunk refuses its first byte, then moves the cursor
  // home; the second chunk must wait until the first is done.
  std::string chunk1 = "\033[30;1Hx\033[1;1H";
  while (chunk1.size() < 96) chunk1 += static_cast<char>('a' + chunk1.size() % 26);
  std::string chunk2(60, 'Z');
  ASSERT_TRUE(server.Write(chunk1 + chunk2));

  int depth = 0, deepest = 0, ticks = 0;
  std::string seenDuringReport;
  SetWhileMessageOpen([&] {
    ++depth;
    deepest = depth > deepest ? depth : deepest;
    // As the real box would: run the message loop for a while, letting the
    // 10 ms poll timer tick.
    const DWORD until = GetTickCount() + 120;
    while (GetTickCount() < until) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ticks += message.message == WM_TIMER && message.wParam == TimerLinkPoll;
        DispatchMessageA(&message);
      }
      Sleep(5);
    }
    seenDuringReport = Row(*screen, 0, 0, 4);
    --depth;
  });
  for (int i = 0; i < 3; ++i) PollTick();
  SetWhileMessageOpen(nullptr);

  EXPECT_GT(ticks, 3) << "poll ticks did run inside the report";
  EXPECT_EQ(deepest, 1);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_EQ(RecordedMessages()[0].text, "dropping message at (0, 29):\n\nx");
  EXPECT_EQ(seenDuringReport, "    ") << "nothing later was interpreted meanwhile";
  const std::string text = chunk1.substr(std::strlen("\033[30;1Hx\033[1;1H")) + chunk2;
  EXPECT_EQ(Row(*screen, 0, 0, static_cast<int>(text.size())), text) << "every byte, in order";
}

// A peer whose 64-byte pipe is full because it never reads.
class StalledPeerTest : public LinkedScreenTest {
 protected:
  StalledPeerTest() { pipeBuffer = 64; }
  // Sends keys until the first one the peer does not take; the keys taken.
  int FillThePipe() {
    for (int keys = 0; keys < 1000; ++keys) {
      if (!screen->SendBytes(keys % 2 ? "\033[A" : "\033[B", 3)) return keys;
    }
    return -1;
  }
};

TEST_F(StalledPeerTest, AFullPipeCostsOneBoundedWaitAndLeavesOnlyWholeKeys) {
  const int taken = FillThePipe();
  ASSERT_GT(taken, 0) << "a 64-byte pipe takes a few keys, then no more";
  EXPECT_TRUE(screen->link->stalled);

  // While stalled, a burst of keys is dropped without waiting for each.
  const DWORD start = GetTickCount();
  for (int i = 0; i < 300; ++i) EXPECT_FALSE(screen->SendBytes("\033[A", 3)) << "key " << i;
  EXPECT_LT(GetTickCount() - start, 1000u);
  EXPECT_TRUE(screen->link->stalled);

  // The link stays open and the screen goes on reading the peer.
  EXPECT_TRUE(screen->link->IsAlive());
  ASSERT_TRUE(server.Write("still here"));
  EXPECT_TRUE(screen->PollLink());
  EXPECT_EQ(Row(*screen, 0, 0, 10), "still here");
  CheckTick();
  EXPECT_TRUE(Shown());
  EXPECT_NE(screen->link->handle, INVALID_HANDLE_VALUE);

  // The peer holds exactly the keys that were taken, none of them cut.
  const std::string held = server.ReadAvailable();
  EXPECT_EQ(held.size(), static_cast<size_t>(taken) * 3);
  EXPECT_TRUE(WholeArrowKeys(held)) << "no cancelled key left a part behind";

  // Reading again, the peer gets every later key once, and whole.
  EXPECT_TRUE(screen->SendBytes("\033[B", 3)) << "the first write that completes ends the stall";
  EXPECT_FALSE(screen->link->stalled);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(screen->SendBytes("\033[A", 3));
  EXPECT_EQ(server.ReadAvailable(), "\033[B\033[A\033[A\033[A\033[A\033[A");
}

TEST_F(StalledPeerTest, TheFirstWriteToAFullPipeWaitsAboutItsBound) {
  const DWORD start = GetTickCount();
  ASSERT_GT(FillThePipe(), 0);
  const DWORD waited = GetTickCount() - start;
  EXPECT_GE(waited, 80u) << "the peer is given its chance to read";
  EXPECT_LT(waited, 600u);
  server.ReadAvailable();
  screen->link->Connect();
  EXPECT_FALSE(screen->link->stalled) << "a new connection starts afresh";
}

TEST(PipeLinkName, IsCutTo255Characters) {
  const std::string longName(300, 'n');
  PipeLink link(longName.c_str());
  EXPECT_EQ(std::strlen(link.name), 255u);
  EXPECT_EQ(std::string(link.name), longName.substr(0, 255));
  EXPECT_EQ(link.handle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(link.Connect()) << "no such pipe";
  EXPECT_FALSE(link.Disconnect());
}

TEST(PipeLinkWait, ConnectWaitsBrieflyForABusyPipeAndNotAtAllForNone) {
  // The wait holds the program's only thread.
  PipeLink absent("\\\\.\\pipe\\korvane-test-absent");
  DWORD start = GetTickCount();
  EXPECT_FALSE(absent.Connect());
  EXPECT_LT(GetTickCount() - start, 100u);

  const char* name = "\\\\.\\pipe\\korvane-test-busy";
  HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096,
                                   4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  ConnectNamedPipe(server, nullptr);
  PipeLink first(name), second(name);
  ASSERT_TRUE(first.Connect());
  start = GetTickCount();
  EXPECT_FALSE(second.Connect()) << "the only instance is taken";
  const DWORD waited = GetTickCount() - start;
  EXPECT_GE(waited, 150u);
  EXPECT_LT(waited, 600u);
  first.Disconnect();
  CloseHandle(server);
}

}  // namespace
