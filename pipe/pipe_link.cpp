#include "pipe/pipe_link.h"

#include <cstring>

#include "pipe/pipe_owner.h"

namespace {
// A cancelled operation on a pipe completes at once; this only bounds the
// wait should it not.
constexpr DWORD kCancelWaitMs = 100;

// Makes a record ready for a new operation. Its offsets stay 0 from the
// link's construction: a pipe has none.
OVERLAPPED* Begin(OVERLAPPED* record) {
  record->Internal = 0;
  record->InternalHigh = 0;
  ResetEvent(record->hEvent);
  return record;
}
}  // namespace

PipeLink::PipeLink(const char* pipeName)
    : handle(INVALID_HANDLE_VALUE), stalled(false), reading(), writing() {
  reading.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  writing.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::strncpy(name, pipeName, kPipeNameCapacity - 1);
  name[kPipeNameCapacity - 1] = '\0';
}

PipeLink::~PipeLink() {
  Disconnect();
  if (reading.hEvent) CloseHandle(reading.hEvent);
  if (writing.hEvent) CloseHandle(writing.hEvent);
}

bool PipeLink::Connect() {
  Disconnect();
  stalled = false;
  // The wait holds the only thread, so keep it short; a busy pipe is tried
  // again on the next link-check tick.
  WaitNamedPipeA(name, 200);
  handle =
      CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // Another account could have created the pipe first to read the keys.
  if (!PipeHasTrustedOwner(handle)) {
    Disconnect();
    return false;
  }
  return true;
}

bool PipeLink::Disconnect() {
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
  return true;
}

int PipeLink::Finish(OVERLAPPED* overlapped, BOOL started, DWORD waitMs, bool* gaveUp) {
  *gaveUp = false;
  if (!started && GetLastError() != ERROR_IO_PENDING) return -1;
  DWORD moved = 0;
  if (!started && WaitForSingleObject(overlapped->hEvent, waitMs) != WAIT_OBJECT_0) {
    *gaveUp = true;
    CancelIoEx(handle, overlapped);
    if (WaitForSingleObject(overlapped->hEvent, kCancelWaitMs) != WAIT_OBJECT_0) {
      // Still in flight: the link is given up, which ends the operation,
      // and the next link check opens a new one. The record is the link's
      // own, so the operation's late end has somewhere to land.
      Disconnect();
      return -1;
    }
  }
  if (!GetOverlappedResult(handle, overlapped, &moved, FALSE)) return -1;
  return static_cast<int>(moved);
}

int PipeLink::Read(void* buffer, int capacity) {
  DWORD waiting = 0;
  if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return 0;
  OVERLAPPED* overlapped = Begin(&reading);
  // What was reported waiting is read at once; there is nothing to wait for.
  const BOOL started = ReadFile(handle, buffer, static_cast<DWORD>(capacity), nullptr, overlapped);
  bool gaveUp = false;
  return Finish(overlapped, started, 0, &gaveUp);
}

int PipeLink::Write(const void* data, int length) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED* overlapped = Begin(&writing);
  const BOOL started = WriteFile(handle, data, static_cast<DWORD>(length), nullptr, overlapped);
  bool gaveUp = false;
  const int written = Finish(overlapped, started, stalled ? 0 : kWriteWaitMs, &gaveUp);
  // A write that ended whole, even one that was being cancelled as it did,
  // shows that the peer reads again.
  if (written == length) {
    stalled = false;
  } else if (gaveUp) {
    stalled = true;
  }
  return written;
}

bool PipeLink::IsAlive() {
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD state = 0;
  if (!GetNamedPipeHandleStateA(handle, &state, nullptr, nullptr, nullptr, nullptr, 0))
    return false;
  // When the server ends or closes its end without disconnecting, the state
  // can still be read for ever; only a look at the pipe tells it is broken.
  DWORD waiting = 0;
  if (PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) return true;
  const DWORD error = GetLastError();
  return error != ERROR_BROKEN_PIPE && error != ERROR_PIPE_NOT_CONNECTED;
}
