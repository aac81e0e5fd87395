#include "app/commands.h"

#include "app/globals.h"
#include "app/show_message.h"
#include "app/tray_icon.h"
#include "app/window_proc.h"
#include "korvane_version.h"
#include "pipe/pipe_link.h"
#include "terminal/terminal_screen.h"

namespace {
constexpr double kVersion = KORVANE_VERSION_NUMBER;
constexpr char kMaker[] = "Korvane developers";
constexpr char kReleaseDate[] = "2005-11-01";
}  // namespace

void RunCommand(WORD command) {
  switch (command) {
    case CmdShow:
      if (!g_screen) return;
      g_screen->ShowScreen(false);
      g_userShown = true;
      return;
    case CmdHide:
      if (!g_screen) return;
      g_screen->HideScreen();
      g_userShown = false;
      return;
    case CmdClose:
      PostQuitMessage(0);
      return;
    case CmdAbout:
      ShowMessage(MB_ICONINFORMATION, "%s v%2.2f\n\n%s [%s]\n", "Korvane", kVersion, kMaker,
                  kReleaseDate);
      return;
    default:
      return;
  }
}

void EndWithTheSession() {
  RemoveTrayIcon();
  if (g_screen && g_screen->link) g_screen->link->Disconnect();
  // The screen is not deleted here: this can run inside a box that the
  // screen opened, and it returns into the screen. Unset, it is reached by
  // nothing but the teardown, which deletes it.
  g_screen = nullptr;
  PostQuitMessage(0);
}
