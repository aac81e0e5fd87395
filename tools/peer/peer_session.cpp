#include "peer_session.h"

#include <cstdio>

#include "cat_screen.h"
#include "demo_screen.h"

namespace {

ClockTime Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wHour, now.wMinute, now.wSecond};
}

DWORD MillisToNextSecond() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return 1000 - now.wMilliseconds + 5;
}

// Waits for the next event with the quit event (index 0) and, when given,
// the input's (index 1) beside the pipe. False, with the exit code, when the
// loop is to end: Ctrl+C, or a pipe that cannot be served any more.
bool Next(korvane_peer* peer, HANDLE quit, HANDLE input, DWORD timeoutMs, korvane_event* event,
          int* exitCode) {
  void* const handles[2] = {quit, input};
  const int status = korvane_wait(peer, timeoutMs, input ? 2 : 1, handles, event);
  if (status != KORVANE_OK) {
    std::fprintf(stderr, "korvane-peer: the pipe failed: %s\n",
                 SystemErrorText(korvane_system_error(peer)).c_str());
    *exitCode = 1;
    return false;
  }
  if (event->type == KORVANE_EVENT_HANDLE && event->handle == 0) {
    std::fprintf(stderr, "korvane-peer: ending\n");
    *exitCode = 0;
    return false;
  }
  return true;
}

// What both loops do with the link itself.
void Report(const korvane_event& event, ReceiveLog* log) {
  switch (event.type) {
    case KORVANE_EVENT_CONNECTED:
      std::fprintf(stderr, "korvane-peer: display connected\n");
      break;
    case KORVANE_EVENT_DISCONNECTED:
      std::fprintf(stderr, "korvane-peer: display left; waiting for the next one\n");
      break;
    case KORVANE_EVENT_KEY:
      if (log && !log->Append(event.bytes, event.length)) {
        std::fprintf(stderr, "korvane-peer: writing the log failed: %s\n",
                     SystemErrorText(GetLastError()).c_str());
      }
      break;
    default:
      break;
  }
}

}  // namespace

int RunDemo(korvane_peer* peer, HANDLE quit, ReceiveLog* log, const PeerOptions& options) {
  DemoScreen demo(options.columns, options.pipeName);
  ClockTime now = Now();
  demo.Draw(peer, now);
  int shownSecond = now.second;
  int exitCode = 0;
  for (;;) {
    korvane_event event;
    const DWORD timeout = korvane_connected(peer) == 1 ? MillisToNextSecond() : INFINITE;
    if (!Next(peer, quit, nullptr, timeout, &event, &exitCode)) return exitCode;
    Report(event, log);
    now = Now();
    if (event.type == KORVANE_EVENT_KEY) demo.OnKey(peer, event, now);
    // Every second, and at once for a display that has just connected. A
    // display that reads slowly is sent the newest time, never a backlog.
    if (now.second != shownSecond) {
      demo.DrawClock(peer, now);
      shownSecond = now.second;
    }
  }
}

int RunCat(korvane_peer* peer, HANDLE quit, ReceiveLog* log, InputSource* input,
           const PeerOptions& options) {
  LineStore lines;
  CatScreen screen(&lines, options.columns);
  screen.Draw(peer);
  int exitCode = 0;
  for (;;) {
    korvane_event event;
    if (!Next(peer, quit, input->ended() ? nullptr : input->ready(), INFINITE, &event, &exitCode)) {
      return exitCode;
    }
    Report(event, log);
    if (event.type == KORVANE_EVENT_HANDLE) {
      const char* data = nullptr;
      int length = 0;
      input->Take(&data, &length);
      lines.Feed(data, length);
      input->Done();
      if (input->ended()) {
        screen.SetInputEnded(true);
        if (!input->error().empty()) {
          std::fprintf(stderr, "korvane-peer: reading the input failed: %s\n",
                       input->error().c_str());
        }
        std::fprintf(stderr, "korvane-peer: end of input; Ctrl+C ends the peer\n");
      }
    } else if (event.type == KORVANE_EVENT_KEY) {
      screen.OnKey(event);
    }
    if (screen.Changed()) screen.Draw(peer);
  }
}
