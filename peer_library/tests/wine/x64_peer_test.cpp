// A 64-bit peer on the 64-bit DLL (dll_peer.c, which loads it by name)
// against the 32-bit korvane.exe, in a 64-bit prefix: after each of its
// scenes, the display's own copy of its screen equals the peer's shadow.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/display_copy.h"
#include "support/korvane_process.h"
#include "support/test_window.h"

namespace {

constexpr int kScenes = 6;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// An auto-reset event named for this process, for the peer to open.
struct NamedEvent {
  explicit NamedEvent(const char* what)
      : name(std::string("korvane-x64-test-") + what + "-" + std::to_string(GetCurrentProcessId())),
        handle(CreateEventA(nullptr, FALSE, FALSE, name.c_str())) {}
  ~NamedEvent() {
    if (handle != nullptr) CloseHandle(handle);
  }
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  std::string name;
  HANDLE handle;
};

TEST(DllPeer64, TheScreenEqualsTheShadowOfA64BitPeerAfterEachScene) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  const std::string shadow =
      std::string(folder) + "korvane-x64-shadow-" + std::to_string(GetCurrentProcessId()) + ".txt";
  NamedEvent ready("ready");
  NamedEvent next("next");
  ASSERT_TRUE(ready.handle && next.handle);
  ChildProcess peer;
  ASSERT_TRUE(peer.Start(KORVANE_DLL_PEER_EXE,
                         std::string("\"") + KORVANE_PEER_DLL_PATH + "\" \"" + shadow + "\" " +
                             ready.name + " " + next.name + " " + std::to_string(kScenes),
                         CREATE_NO_WINDOW));
  Settle(300);
  KorvaneProcess korvane;
  ASSERT_TRUE(korvane.Start());
  ASSERT_TRUE(korvane.WaitVisible(3000));

  for (int scene = 1; scene <= kScenes; ++scene) {
    ASSERT_EQ(WaitForSingleObject(ready.handle, 15000), WAIT_OBJECT_0)
        << "scene " << scene << ": the peer did not bring the display up to date; exit code "
        << peer.WaitExit(0);
    const std::string expected = ReadWhole(shadow);
    ASSERT_EQ(expected.size(), (scene % 2 == 0 ? 134u : 82u) * 24) << "scene " << scene;
    EXPECT_EQ(DisplayCopy(), expected) << "scene " << scene;
    ASSERT_TRUE(SetEvent(next.handle));
  }
  EXPECT_EQ(peer.WaitExit(5000), 0);
  EXPECT_FALSE(korvane.ShowsMessageBox());
  DeleteFileA(shadow.c_str());
}

}  // namespace
