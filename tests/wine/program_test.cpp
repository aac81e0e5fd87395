// The whole program in-process: start-up, the tray icon, the menus, Close
// and the session's end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/globals.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/window_proc.h"
#include "korvane_version.h"
#include "pipe/pipe_link.h"
#include "support/import_patch.h"
#include "support/menu_driver.h"
#include "support/recorded_messages.h"
#include "support/test_pipe_server.h"

namespace {

// Runs inside the program's message loop once the main window exists.
struct Script {
  int menuItem = -1;  // the tray menu item to choose
  bool iconWhileRunning = false;
  NOTIFYICONDATAA icon = {};
  bool visibleAtStart = true;
  std::string titleAtStart;
  TrackedMenu menu;
  TestPipeServer* peer = nullptr;
  LRESULT queryAnswer = 0;
  bool iconAfterEnd = true;
  DWORD linkErrorAfterEnd = 0;
  bool neededClose = false;
  bool helperMade = false;
};
Script* g_script = nullptr;

bool IconPresent(NOTIFYICONDATAA icon) {
  // Modifying succeeds only for an icon the notification area holds.
  icon.uFlags = NIF_TIP;
  return Shell_NotifyIconA(NIM_MODIFY, &icon) != 0;
}

// The script runs from a timer of the main window, set by a hook the moment
// it is created.
TIMERPROC g_scriptStep = nullptr;
HHOOK g_creationHook = nullptr;
constexpr UINT_PTR kScriptTimer = 0x4B56;

LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    char name[32] = {};
    GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
    if (std::string(name) == kWindowClass) {
      SetTimer(reinterpret_cast<HWND>(wParam), kScriptTimer, 50, g_scriptStep);
    }
  }
  return CallNextHookEx(g_creationHook, code, wParam, lParam);
}

int RunScripted(Script* script, TIMERPROC step) {
  g_script = script;
  g_scriptStep = step;
  RecordedMessages().clear();
  g_creationHook = SetWindowsHookExA(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
  const int code = RunKorvane(GetModuleHandleA(nullptr));
  UnhookWindowsHookEx(g_creationHook);
  return code;
}

void CALLBACK OpenTrayMenu(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  Script& s = *g_script;
  s.icon = g_trayIcon;
  s.iconWhileRunning = IconPresent(g_trayIcon);
  s.visibleAtStart = IsWindowVisible(g_mainWindow) != 0;
  char title[64] = {};
  GetWindowTextA(g_mainWindow, title, sizeof title);
  s.titleAtStart = title;
  const UINT_PTR chooser = ChooseFromNextMenu(s.menuItem, &s.menu);
  SendMessageA(g_mainWindow, WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
  Disarm(chooser);
  if (s.menuItem != 4) PostMessageA(g_mainWindow, WM_COMMAND, CmdClose, 0);
}

int RunWith(Script* script) {
  return RunScripted(script, OpenTrayMenu);
}

TEST(Program, CloseInTheTrayMenuEndsWithZeroAndRemovesTheIcon) {
  Script script;
  script.menuItem = 4;  // "Close"
  EXPECT_EQ(RunWith(&script), 0);
  ASSERT_TRUE(script.menu.seen);
  EXPECT_EQ(script.menu.items, (std::vector<std::string>{"Show", "", "About", "", "Close"}));
  EXPECT_FALSE(script.visibleAtStart) << "no peer: the window stays hidden";
  EXPECT_EQ(script.titleAtStart, "Korvane [132x24]");
  EXPECT_TRUE(script.iconWhileRunning);
  EXPECT_EQ(script.icon.cbSize, 88u);
  EXPECT_EQ(script.icon.uID, 0u);
  EXPECT_EQ(script.icon.uCallbackMessage, 1029u);
  EXPECT_EQ(script.icon.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_STREQ(script.icon.szTip, "Korvane");
  EXPECT_FALSE(IconPresent(script.icon)) << "the icon goes with the window";
  EXPECT_FALSE(IsWindow(script.icon.hWnd));
  WNDCLASSEXA info = {};
  info.cbSize = sizeof info;
  EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), kWindowClass, &info))
      << "the class is unregistered";
  EXPECT_TRUE(RecordedMessages().empty());
}

TEST(Program, AboutShowsTheVersionBoxWhileHidden) {
  Script script;
  script.menuItem = 2;  // "About"
  EXPECT_EQ(RunWith(&script), 0);
  ASSERT_EQ(RecordedMessages().size(), 1u);
  EXPECT_EQ(RecordedMessages()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
  char expected[64];
  std::snprintf(expected, sizeof expected, "Korvane v%2.2f\n\nKorvane developers [2005-11-01]\n",
                KORVANE_VERSION_NUMBER);
  EXPECT_EQ(RecordedMessages()[0].text, expected);
}

void CALLBACK RestartTray(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  Script& s = *g_script;
  s.icon = g_trayIcon;
  Shell_NotifyIconA(NIM_DELETE, &g_trayIcon);  // as a notification area that restarted
  s.visibleAtStart = IconPresent(g_trayIcon);
  SendMessageA(g_mainWindow, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  s.iconWhileRunning = IconPresent(g_trayIcon);
  PostMessageA(g_mainWindow, WM_COMMAND, CmdClose, 0);
}

TEST(Program, TheIconComesBackWhenTheNotificationAreaRestarts) {
  Script script;
  EXPECT_EQ(RunScripted(&script, RestartTray), 0);
  EXPECT_FALSE(script.visibleAtStart) << "the icon was gone";
  EXPECT_TRUE(script.iconWhileRunning) << "and was added again";
}

void CALLBACK CloseAfterAll(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  g_script->neededClose = true;
  PostMessageA(g_mainWindow, WM_COMMAND, CmdClose, 0);
}

void CALLBACK EndTheSession(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  Script& s = *g_script;
  s.icon = g_trayIcon;
  s.iconWhileRunning = IconPresent(g_trayIcon);
  s.visibleAtStart = IsWindowVisible(g_mainWindow) != 0;
  s.queryAnswer = SendMessageA(g_mainWindow, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
  SendMessageA(g_mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  // Nothing of the program has run since the handler returned: what is
  // gone now went before the system could end the process.
  s.iconAfterEnd = IconPresent(s.icon);
  s.linkErrorAfterEnd = s.peer->LinkError();
  SendMessageA(g_mainWindow, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);  // told twice: no harm
  // Should the loop go on, Close ends it (and the test fails).
  SetTimer(window, timer, 3000, CloseAfterAll);
}

TEST(Program, TheSessionsEndRemovesTheIconAndClosesTheLinkAtOnceThenEndsWithZero) {
  TestPipeServer peer{kPipeName};
  ASSERT_TRUE(peer.Listen());
  Script script;
  script.peer = &peer;
  EXPECT_EQ(RunScripted(&script, EndTheSession), 0);
  EXPECT_TRUE(script.visibleAtStart) << "linked to the peer";
  EXPECT_TRUE(script.iconWhileRunning);
  EXPECT_EQ(script.queryAnswer, TRUE);
  EXPECT_FALSE(script.iconAfterEnd);
  EXPECT_EQ(script.linkErrorAfterEnd, static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_FALSE(script.neededClose) << "the loop ended by itself";
  EXPECT_FALSE(IsWindow(script.icon.hWnd));
  WNDCLASSEXA info = {};
  info.cbSize = sizeof info;
  EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), kWindowClass, &info))
      << "the rest of the teardown ran";
}

void CALLBACK CloseAtOnce(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  PostMessageA(g_mainWindow, WM_COMMAND, CmdClose, 0);
}

struct RestartRequest {
  int calls = 0;
  PCWSTR commandLine = L"unset";
  DWORD flags = 0xFFFFFFFF;
};
RestartRequest g_restart;

HRESULT WINAPI RecordRestartRequest(PCWSTR commandLine, DWORD flags) {
  ++g_restart.calls;
  g_restart.commandLine = commandLine;
  g_restart.flags = flags;
  return S_OK;
}

// Wine takes the request and keeps nothing (GetApplicationRestartSettings
// is not implemented), so the call itself is what the test looks at.
TEST(Program, AsksToBeRestartedWithTheSessionsMarkAsItsCommandLine) {
  ImportPatch patch("kernel32.dll", "RegisterApplicationRestart",
                    reinterpret_cast<void*>(&RecordRestartRequest));
  ASSERT_TRUE(patch.Applied());
  Script script;
  EXPECT_EQ(RunScripted(&script, CloseAtOnce), 0);
  EXPECT_EQ(g_restart.calls, 1);
  ASSERT_NE(g_restart.commandLine, nullptr);
  EXPECT_EQ(std::wstring(g_restart.commandLine), L"/session-start");
  EXPECT_EQ(g_restart.flags, 0u) << "restarted in every case Windows offers";
}

// A window of the program's thread that is not the main window, as input
// methods and text services make: what is posted to it is dispatched while
// the program runs, and it ends the program when it has been.
bool g_helperReached = false;
LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
  g_helperReached = true;
  PostMessageA(g_mainWindow, WM_COMMAND, CmdClose, 0);
  return 0;
}

void CALLBACK PostToAHelperWindow(HWND window, UINT, UINT_PTR timer, DWORD) {
  KillTimer(window, timer);
  WNDCLASSA helperClass = {};
  helperClass.lpfnWndProc = HelperProc;
  helperClass.hInstance = GetModuleHandleA(nullptr);
  helperClass.lpszClassName = "korvane-test-ime";
  RegisterClassA(&helperClass);
  HWND helper = CreateWindowExA(0, "korvane-test-ime", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  g_script->helperMade = helper != nullptr;
  PostMessageA(helper, WM_APP, 0, 0);
  // Should the message never be dispatched, Close ends the loop (and the
  // test fails).
  SetTimer(window, timer, 3000, CloseAfterAll);
}

TEST(Program, DispatchesWhatIsPostedToAnotherWindowOfItsThread) {
  g_helperReached = false;
  Script script;
  EXPECT_EQ(RunScripted(&script, PostToAHelperWindow), 0);
  ASSERT_TRUE(script.helperMade);
  EXPECT_TRUE(g_helperReached);
  EXPECT_FALSE(script.neededClose);
}

}  // namespace
