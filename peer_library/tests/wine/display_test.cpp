// The library against the real korvane.exe, run as a program of its own:
// what the display shows is read back through its own copy (Ctrl+C, typed
// as a person would) and compared with the shadow, cell for cell.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "korvane_peer.h"
#include "support/korvane_process.h"
#include "support/test_window.h"

namespace {

constexpr char kPipe[] = "\\\\.\\pipe\\korvane";
constexpr int kHide = 0;  // the tray menu's first item: Hide, or Show when hidden

// The shadow's visible screen as the display's copy carries it.
std::string ShadowText(korvane_peer* peer) {
  std::string text;
  const int columns = korvane_columns(peer);
  for (int row = 1; row <= KORVANE_ROWS; ++row) {
    for (int column = 1; column <= columns; ++column) {
      text += static_cast<char>(korvane_cell(peer, row, column));
    }
    text += "\r\n";
  }
  return text;
}

// Runs the library for a while, noting the keys it reports.
void RunPeer(korvane_peer* peer, DWORD milliseconds, std::string* keys = nullptr) {
  const DWORD until = GetTickCount() + milliseconds;
  while (static_cast<LONG>(until - GetTickCount()) > 0) {
    korvane_event event;
    ASSERT_EQ(korvane_wait(peer, 10, 0, nullptr, &event), KORVANE_OK);
    if (keys != nullptr && event.type == KORVANE_EVENT_KEY) {
      *keys += event.key == KORVANE_KEY_CHARACTER
                   ? std::string(1, static_cast<char>(event.character))
                   : "<" + std::to_string(event.key) + ">";
    }
    Settle(0);
  }
}

bool RunUntilUpToDate(korvane_peer* peer, DWORD timeoutMs) {
  const DWORD until = GetTickCount() + timeoutMs;
  while (korvane_up_to_date(peer) != 1) {
    if (static_cast<LONG>(until - GetTickCount()) <= 0) return false;
    RunPeer(peer, 10);
  }
  return true;
}

// The clipboard opened for no window: a window of the test's own could take
// the keyboard focus from the display.
std::string ClipboardNow() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void EmptyClipboardNow() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

// The display's own copy of its screen, taken with Ctrl+C as typed; the
// peer keeps running meanwhile, and gets the 03.
std::string DisplayCopy(korvane_peer* peer, std::string* keys) {
  EmptyClipboardNow();
  INPUT inputs[4] = {};
  for (INPUT& input : inputs) input.type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = VK_LCONTROL;
  inputs[1].ki.wVk = 'C';
  inputs[2].ki.wVk = 'C';
  inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
  inputs[3].ki.wVk = VK_LCONTROL;
  inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, inputs, sizeof(INPUT));
  std::string copied;
  for (int i = 0; i < 100 && copied.empty(); ++i) {
    RunPeer(peer, 20, keys);
    copied = ClipboardNow();
  }
  return copied;
}

// Draws a scene of its own for each number: text at places, a fill, blank
// gaps, sometimes the other width.
void DrawScene(korvane_peer* peer, int scene) {
  std::srand(static_cast<unsigned>(scene));
  if (scene % 3 == 2) korvane_set_columns(peer, KORVANE_WIDE_COLUMNS);
  if (scene % 3 == 0) korvane_set_columns(peer, KORVANE_NARROW_COLUMNS);
  if (scene % 4 == 0) korvane_clear(peer);
  const int columns = korvane_columns(peer);
  korvane_fill(peer, 1 + std::rand() % 24, 1 + std::rand() % columns, 1 + std::rand() % 6,
               1 + std::rand() % 40, '#');
  for (int i = 0; i < 12; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "scene %d item %d %c", scene, i, 'A' + std::rand() % 26);
    korvane_put_text(peer, 1 + std::rand() % 24, 1 + std::rand() % columns, text, -1);
  }
  korvane_set_cursor(peer, 1 + std::rand() % 24, 1 + std::rand() % columns);
}

class LibraryDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(korvane_open(nullptr, &peer, nullptr), KORVANE_OK);
    DrawScene(peer, 1);
    korvane_present(peer);
    // Found at once, so the window comes to the front and takes the keys.
    ASSERT_TRUE(korvane.Start());
    ASSERT_TRUE(korvane.WaitVisible(3000));
    ASSERT_TRUE(RunUntilUpToDate(peer, 5000));
  }
  void TearDown() override {
    EXPECT_FALSE(korvane.ShowsMessageBox()) << "the display opened an error box";
    korvane_close(peer);
  }
  korvane_peer* peer = nullptr;
  KorvaneProcess korvane;
};

TEST_F(LibraryDisplay, TheScreenEqualsTheShadowAfterEachOfASeriesOfPresents) {
  for (int scene = 2; scene <= 7; ++scene) {
    DrawScene(peer, scene);
    korvane_present(peer);
    ASSERT_TRUE(RunUntilUpToDate(peer, 5000)) << "scene " << scene;
    std::string keys;
    EXPECT_EQ(DisplayCopy(peer, &keys), ShadowText(peer)) << "scene " << scene;
    RunPeer(peer, 50, &keys);
    EXPECT_EQ(keys, "\x03") << "Ctrl+C's 03 comes as a character";
  }
}

TEST_F(LibraryDisplay, ReconnectionRedrawsTheWholeScreen) {
  korvane_close(peer);
  // The next peer has a screen of its own: the display still shows the last one's.
  ASSERT_EQ(korvane_open(nullptr, &peer, nullptr), KORVANE_OK);
  korvane_put_text(peer, 12, 30, "the next peer", -1);
  korvane_present(peer);
  const DWORD until = GetTickCount() + 5000;
  while (korvane_connected(peer) != 1 && static_cast<LONG>(until - GetTickCount()) > 0) {
    RunPeer(peer, 20);
  }
  ASSERT_TRUE(RunUntilUpToDate(peer, 5000));
  // Shown only by the reconnection: bring it to the front for the keys.
  ASSERT_TRUE(korvane.ChooseFromTrayMenu(kHide));
  RunPeer(peer, 300);
  if (!korvane.Visible()) {
    ASSERT_TRUE(korvane.ChooseFromTrayMenu(kHide));
  }
  ASSERT_TRUE(korvane.WaitVisible(3000));
  RunPeer(peer, 300);
  std::string keys;
  EXPECT_EQ(DisplayCopy(peer, &keys), ShadowText(peer));
}

TEST_F(LibraryDisplay, AHiddenDisplayNeverHoldsUpTheCallerAndGetsTheNewestFrame) {
  ASSERT_TRUE(korvane.ChooseFromTrayMenu(kHide));
  RunPeer(peer, 500);
  ASSERT_FALSE(korvane.Visible()) << "hidden, the display reads nothing";
  DWORD longest = 0;
  for (int frame = 0; frame < 60; ++frame) {
    korvane_fill(peer, 1, 1, KORVANE_ROWS, korvane_columns(peer), 'a' + frame % 26);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "frame %d", frame);
    korvane_put_text(peer, 1, 1, stamp, -1);
    const DWORD start = GetTickCount();
    korvane_present(peer);
    korvane_event event;
    ASSERT_EQ(korvane_wait(peer, 20, 0, nullptr, &event), KORVANE_OK);
    const DWORD took = GetTickCount() - start;
    if (took > longest) longest = took;
  }
  EXPECT_LE(longest, 20u + 20u) << "present and a 20 ms wait, whatever the display does";
  EXPECT_EQ(korvane_up_to_date(peer), 0);

  ASSERT_TRUE(korvane.ChooseFromTrayMenu(kHide));  // now Show
  ASSERT_TRUE(korvane.WaitVisible(3000));
  ASSERT_TRUE(RunUntilUpToDate(peer, 5000));
  std::string keys;
  const std::string copy = DisplayCopy(peer, &keys);
  EXPECT_EQ(copy, ShadowText(peer));
  EXPECT_EQ(copy.substr(0, 8), "frame 59");
}

}  // namespace
