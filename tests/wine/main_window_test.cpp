// The window class, the main window and the message loop.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/main_window.h"
#include "app/window_proc.h"
#include "support/test_window.h"

namespace {

TEST(MainWindow, ClassAndWindowAreMadeAsTheProgramNeedsThem) {
  HWND window = TestWindow();
  ASSERT_NE(window, nullptr);
  WNDCLASSEXA info = {};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetClassInfoExA(g_instance, "korvane", &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_OWNDC | CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(info.lpfnWndProc, MainWindowProc);
  EXPECT_NE(info.hIcon, nullptr);
  EXPECT_NE(info.hIconSm, nullptr);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_VISIBLE));
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST(MessageLoop, EndsWithTheQuitCode) {
  TestWindow();
  PostQuitMessage(7);
  EXPECT_EQ(RunMessageLoop(), 7);
}

TEST(MessageLoop, EndsOnceTheSessionHasEndedThoughTheQuitMessageWasTaken) {
  TestWindow();
  g_sessionEnded = true;  // and the quit message gone with a modal loop
  EXPECT_EQ(RunMessageLoop(), 0);
  g_sessionEnded = false;
}

// While the terminal screen does not exist, every handler that would use it
// must leave it alone; the program then behaves as a plain hidden window.
TEST(MainWindowProcWithoutScreen, HandlersSkipTheAbsentScreen) {
  HWND window = TestWindow();
  ASSERT_EQ(g_screen, nullptr);
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } messages[] = {
      {WM_CLOSE, 0, 0},         {WM_SIZE, SIZE_MINIMIZED, 0},
      {WM_COMMAND, CmdShow, 0}, {WM_COMMAND, CmdHide, 0},
      {WM_TIMER, 1, 0},         {WM_TIMER, 2, 0},
      {WM_TIMER, 3, 0},         {WM_KEYDOWN, VK_UP, 0},
      {WM_KEYDOWN, 'C', 0},     {WM_KEYDOWN, VK_F1, 0},
      {WM_CHAR, 'a', 0},        {WM_TRAYNOTIFY, 0, WM_LBUTTONDOWN},
  };
  for (const auto& m : messages) {
    SendMessageA(window, m.message, m.wParam, m.lParam);
  }
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);  // a paint with no screen
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(g_userShown) << "a Show that did nothing must not pin";
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 1);
}

}  // namespace
