// korvane_peer.dll as another language would use it: loaded at run time,
// every function looked up by its plain name and called through cdecl
// pointers. A wrong calling convention or a missing export fails here.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "korvane_peer.h"
#include "korvane_version.h"

namespace {

// The display's end, opened blocking, as a plain client would.
struct PipeClient {
  explicit PipeClient(const char* name)
      : handle(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr)) {}
  ~PipeClient() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  PipeClient(const PipeClient&) = delete;
  PipeClient& operator=(const PipeClient&) = delete;
  HANDLE handle;
};

struct Library {
  HMODULE module = LoadLibraryA(KORVANE_PEER_DLL_PATH);
  ~Library() {
    if (module != nullptr) FreeLibrary(module);
  }
  template <class Function>
  Function* Find(const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
};

// Every exported function, looked up as a program without the header would.
TEST(Dll, ExportsEveryFunctionUnderItsPlainName) {
  Library library;
  ASSERT_NE(library.module, nullptr) << "LoadLibrary failed: " << GetLastError();
  const char* names[] = {"korvane_version",    "korvane_status_text", "korvane_open",
                         "korvane_close",      "korvane_wait",        "korvane_set_columns",
                         "korvane_columns",    "korvane_clear",       "korvane_put_text",
                         "korvane_fill",       "korvane_set_cursor",  "korvane_cell",
                         "korvane_present",    "korvane_redraw",      "korvane_connected",
                         "korvane_up_to_date", "korvane_get_stats",   "korvane_system_error"};
  for (const char* name : names) {
    EXPECT_NE(GetProcAddress(library.module, name), nullptr) << name;
  }
}

TEST(Dll, ServesADisplayThroughPointersLookedUpByName) {
  Library library;
  ASSERT_NE(library.module, nullptr);
  auto version = library.Find<const char * KORVANE_CALL()>("korvane_version");
  auto open =
      library.Find<int KORVANE_CALL(const char*, korvane_peer**, unsigned long*)>("korvane_open");
  auto close = library.Find<void KORVANE_CALL(korvane_peer*)>("korvane_close");
  auto put =
      library.Find<int KORVANE_CALL(korvane_peer*, int, int, const char*, int)>("korvane_put_text");
  auto fill =
      library.Find<int KORVANE_CALL(korvane_peer*, int, int, int, int, int)>("korvane_fill");
  auto cell = library.Find<int KORVANE_CALL(const korvane_peer*, int, int)>("korvane_cell");
  auto present = library.Find<int KORVANE_CALL(korvane_peer*)>("korvane_present");
  auto wait =
      library
          .Find<int KORVANE_CALL(korvane_peer*, unsigned int, int, void* const*, korvane_event*)>(
              "korvane_wait");
  auto upToDate = library.Find<int KORVANE_CALL(const korvane_peer*)>("korvane_up_to_date");
  ASSERT_TRUE(version && open && close && put && fill && cell && present && wait && upToDate);
  // The library is versioned with the programs.
  EXPECT_STREQ(version(), KORVANE_VERSION_TEXT);

  korvane_peer* peer = nullptr;
  const char* pipe = "\\\\.\\pipe\\korvane-dll-test";
  ASSERT_EQ(open(pipe, &peer, nullptr), KORVANE_OK);
  korvane_peer* taken = nullptr;
  EXPECT_EQ(open(pipe, &taken, nullptr), KORVANE_ERROR_NAME_TAKEN);
  EXPECT_EQ(put(peer, 2, 3, "dll", -1), 3);
  EXPECT_EQ(fill(peer, 30, 1, 1, 1, 'x'), KORVANE_ERROR_RANGE);
  EXPECT_EQ(cell(peer, 2, 4), 'l');
  EXPECT_EQ(present(peer), KORVANE_OK);

  const PipeClient end(pipe);
  const HANDLE client = end.handle;
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  korvane_event event = {};
  ASSERT_EQ(wait(peer, 1000, 0, nullptr, &event), KORVANE_OK);
  EXPECT_EQ(event.type, KORVANE_EVENT_CONNECTED);
  std::string got;
  for (int i = 0; i < 100 && upToDate(peer) != 1; ++i) {
    wait(peer, 5, 0, nullptr, &event);
    DWORD available = 0;
    PeekNamedPipe(client, nullptr, 0, nullptr, &available, nullptr);
    if (available == 0) continue;
    std::string chunk(available, '\0');
    DWORD read = 0;
    ReadFile(client, &chunk[0], available, &read, nullptr);
    got += chunk.substr(0, read);
  }
  EXPECT_EQ(got, "\033[?3l\033[2J\033[2;3Hdll\033[1;1H");

  DWORD written = 0;
  ASSERT_TRUE(WriteFile(client, "\033[6", 3, &written, nullptr));
  do {
    ASSERT_EQ(wait(peer, 1000, 0, nullptr, &event), KORVANE_OK);
  } while (event.type == KORVANE_EVENT_TIMEOUT);
  EXPECT_EQ(event.type, KORVANE_EVENT_KEY);
  EXPECT_EQ(event.key, KORVANE_KEY_PAGE_DOWN);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(event.bytes), event.length), "\033[6");
  close(peer);
}

}  // namespace
