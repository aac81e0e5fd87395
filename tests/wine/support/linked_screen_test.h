#pragma once
// A fresh terminal screen linked to the test's end of the program's own
// pipe, and shown, so that its poll tick reads and keys reach the peer.
#include <gtest/gtest.h>

#include "pipe/pipe_link.h"
#include "support/test_pipe_server.h"
#include "support/test_window.h"
#include "terminal/terminal_screen.h"

class LinkedScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(server.Listen(pipeBuffer));
    ASSERT_TRUE(screen->link->Connect());
    screen->ShowScreen(false);
  }
  void TearDown() override {
    server.CloseAbruptly();
    ScreenTest::TearDown();
  }

  DWORD pipeBuffer = 65536;  // a fixture's constructor may make the pipe smaller
  TestPipeServer server{kPipeName};
};
