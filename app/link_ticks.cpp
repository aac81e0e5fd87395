/*
 * Runs one link check or poll per tick; any id but TimerLinkCheck polls.
 */
#include "app/link_ticks.h"

#include "app/globals.h"
#include "terminal/terminal_screen.h"

void OnLinkTimer(WPARAM timerId) {
  if (!g_screen) return;
  const bool ok = timerId == TimerLinkCheck ? g_screen->CheckLink() : g_screen->PollLink();
  if (!ok && !g_userShown) g_screen->HideScreen();
}
