#include "pipe/pipe_link.h"

#include <cstring>

#include "pipe/pipe_owner.h"

PipeLink::PipeLink(const char* pipeName) : handle(INVALID_HANDLE_VALUE) {
  std::strncpy(name, pipeName, kPipeNameCapacity - 1);
  name[kPipeNameCapacity - 1] = '\0';
}

bool PipeLink::Connect() {
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  // The wait holds the only thread, so keep it short; a busy pipe is tried
  // again on the next link-check tick.
  WaitNamedPipeA(name, 200);
  handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // Another account could have created the pipe first to read the keys.
  if (!PipeHasTrustedOwner(handle)) {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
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

int PipeLink::Read(void* buffer, int capacity) {
  DWORD waiting = 0;
  if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(handle, buffer, static_cast<DWORD>(capacity), &got, nullptr)) return -1;
  return static_cast<int>(got);
}

int PipeLink::Write(const void* data, int length) {
  DWORD written = 0;
  if (!WriteFile(handle, data, static_cast<DWORD>(length), &written, nullptr)) return -1;
  return static_cast<int>(written);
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
