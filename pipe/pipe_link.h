#pragma once
// The client end of the peer's named pipe: a byte stream both ways. The
// handle is overlapped so that nothing the peer does can hold the program's
// only thread: reads take only what is already waiting, and a write that the
// peer does not take in time is cancelled.
#include <windows.h>

constexpr char kPipeName[] = "\\\\.\\pipe\\korvane";
constexpr int kPipeNameCapacity = 256;
// How long a write may wait for a peer whose pipe is full.
constexpr DWORD kWriteWaitMs = 100;

class PipeLink {
 public:
  explicit PipeLink(const char* pipeName);
  ~PipeLink();
  PipeLink(const PipeLink&) = delete;
  PipeLink& operator=(const PipeLink&) = delete;

  // Opens the pipe, closing an open handle first; true when open afterwards.
  bool Connect();
  // True when a handle was open and has been closed.
  bool Disconnect();
  // Bytes read (> 0), 0 when nothing was waiting, -1 when the read failed.
  int Read(void* buffer, int capacity);
  // Bytes written, or -1: also when the peer did not take them within
  // kWriteWaitMs, or at once while the link is stalled.
  int Write(const void* data, int length);
  bool IsAlive();

  HANDLE handle;
  char name[kPipeNameCapacity];
  // A write gave up on a peer that is not reading. Until one completes again,
  // writes do not wait, so a burst of keys costs one wait, not one each.
  bool stalled;

 private:
  // Ends the operation started on `overlapped`: waits for it up to waitMs,
  // cancels it if it is still pending (*gaveUp), and gives the bytes it
  // moved, or -1.
  int Finish(OVERLAPPED* overlapped, BOOL started, DWORD waitMs, bool* gaveUp);

  // The records of the read and the write, each with its event. They belong
  // to the link, not to a call, because an operation that a cancel has not
  // ended yet still writes into its record.
  OVERLAPPED reading;
  OVERLAPPED writing;
};
