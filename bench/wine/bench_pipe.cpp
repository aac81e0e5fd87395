/*
 * Serves one pipe client at a time with overlapped calls. Create comes first, then WaitConnected,
 * then Write; the last two share one OVERLAPPED and its event, so they must not overlap, and they
 * leave a pending operation to Finish, which limits the wait.
 */
#include "bench_pipe.h"

BenchPipe::BenchPipe() : handle(INVALID_HANDLE_VALUE), overlapped_() {
  overlapped_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

BenchPipe::~BenchPipe() {
  Close();
  if (overlapped_.hEvent) CloseHandle(overlapped_.hEvent);
}

bool BenchPipe::Create(const char* name) {
  Close();
  // A large outbound buffer, so that a backlog is queued at once rather than
  // written as the program reads it.
  handle = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 1 << 20, 4096, 0,
                            nullptr);
  return handle != INVALID_HANDLE_VALUE;
}

bool BenchPipe::Finish(DWORD timeoutMs, DWORD* transferred) {
  if (WaitForSingleObject(overlapped_.hEvent, timeoutMs) != WAIT_OBJECT_0) {
    CancelIo(handle);
    // The system may use overlapped_ until the cancelled operation completes, so this waits for
    // that; the next call would otherwise reuse it too early.
    GetOverlappedResult(handle, &overlapped_, transferred, TRUE);
    return false;
  }
  return GetOverlappedResult(handle, &overlapped_, transferred, FALSE) != 0;
}

bool BenchPipe::WaitConnected(DWORD timeoutMs) {
  ResetEvent(overlapped_.hEvent);
  if (ConnectNamedPipe(handle, &overlapped_)) return true;
  const DWORD error = GetLastError();
  // The client connected between Create and this call. Nothing is pending then, so waiting on the
  // event would only time out.
  if (error == ERROR_PIPE_CONNECTED) return true;
  if (error != ERROR_IO_PENDING) return false;
  DWORD ignored = 0;
  return Finish(timeoutMs, &ignored);
}

bool BenchPipe::Write(const std::string& bytes, DWORD timeoutMs) {
  ResetEvent(overlapped_.hEvent);
  DWORD written = 0;
  if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &overlapped_)) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    if (!Finish(timeoutMs, &written)) return false;
  } else if (!GetOverlappedResult(handle, &overlapped_, &written, FALSE)) {
    return false;
  }
  return written == bytes.size();
}

void BenchPipe::Close() {
  if (handle == INVALID_HANDLE_VALUE) return;
  // Disconnecting discards whatever the client has not read yet.
  DisconnectNamedPipe(handle);
  CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}
