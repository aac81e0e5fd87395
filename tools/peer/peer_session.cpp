#include "peer_session.h"

#include <cstdio>

#include "cat_screen.h"
#include "demo_screen.h"
#include "screen_writer.h"

namespace {

// Input is gathered this long before the cat screen is drawn again, so that
// a fast producer costs one redraw rather than one per line.
constexpr DWORD kFrameIntervalMs = 50;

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

// What both loops do with the connection itself; false means stop.
bool Report(PipeServer* server, PipeEvent event, ReceiveLog* log, int* exitCode) {
  switch (event) {
    case PipeEvent::kQuit:
      std::fprintf(stderr, "korvane-peer: ending\n");
      *exitCode = 0;
      return false;
    case PipeEvent::kFailed:
      std::fprintf(stderr, "korvane-peer: the pipe failed: %s\n",
                   SystemErrorText(server->error()).c_str());
      *exitCode = 1;
      return false;
    case PipeEvent::kConnected:
      std::fprintf(stderr, "korvane-peer: display connected\n");
      return true;
    case PipeEvent::kGone:
      std::fprintf(stderr, "korvane-peer: display left; waiting for the next one\n");
      return true;
    case PipeEvent::kReceived:
      if (log && !log->Append(server->received(), server->receivedLength())) {
        std::fprintf(stderr, "korvane-peer: writing the log failed: %s\n",
                     SystemErrorText(GetLastError()).c_str());
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

int RunDemo(PipeServer* server, HANDLE quit, ReceiveLog* log, const PeerOptions& options) {
  DemoScreen demo(options.columns, options.pipeName);
  ScreenWriter writer(options.columns);
  int shownSecond = -1;
  int exitCode = 0;
  for (;;) {
    const PipeEvent event =
        server->Wait(quit, nullptr, server->connected() ? MillisToNextSecond() : INFINITE);
    if (!Report(server, event, log, &exitCode)) return exitCode;
    const ClockTime now = Now();
    if (event == PipeEvent::kConnected) {
      writer.Reset(demo.columns());
      demo.Draw(&writer, now);
      shownSecond = now.second;
    } else if (event == PipeEvent::kReceived) {
      demo.OnKeys(server->received(), server->receivedLength(), &writer, now);
    } else if (server->Idle() && now.second != shownSecond) {
      // A display that is not reading (its window hidden) gets no ticks
      // queued up; the clock catches up once it reads again.
      demo.DrawClock(&writer, now);
      shownSecond = now.second;
    }
    server->Send(writer.Take());
  }
}

int RunCat(PipeServer* server, HANDLE quit, ReceiveLog* log, InputSource* input,
           const PeerOptions& options) {
  LineStore lines;
  CatScreen screen(&lines, options.columns);
  ScreenWriter writer(options.columns);
  DWORD lastFrame = GetTickCount() - kFrameIntervalMs;
  int exitCode = 0;
  for (;;) {
    DWORD timeout = INFINITE;
    if (server->Idle() && screen.Changed()) {
      const DWORD since = GetTickCount() - lastFrame;
      timeout = since >= kFrameIntervalMs ? 0 : kFrameIntervalMs - since;
    }
    const PipeEvent event = server->Wait(quit, input->ended() ? nullptr : input->ready(), timeout);
    if (!Report(server, event, log, &exitCode)) return exitCode;
    if (event == PipeEvent::kOther) {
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
    } else if (event == PipeEvent::kConnected) {
      writer.Reset(options.columns);
      screen.Redraw(&writer);
      lastFrame = GetTickCount();
    } else if (event == PipeEvent::kReceived) {
      screen.OnKeys(server->received(), server->receivedLength());
    }
    if (server->Idle() && screen.Changed() && GetTickCount() - lastFrame >= kFrameIntervalMs) {
      screen.Update(&writer);
      lastFrame = GetTickCount();
    }
    server->Send(writer.Take());
  }
}
