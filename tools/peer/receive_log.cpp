/*
 * Appends raw bytes to a file through one handle, which Open replaces and the destructor closes;
 * while none is open, Append does nothing and reports success.
 */
#include "receive_log.h"

ReceiveLog::~ReceiveLog() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool ReceiveLog::Open(const char* path) {
  // The old handle goes first, so a failed reopen leaves no log open.
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
  file_ = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file_ != INVALID_HANDLE_VALUE;
}

bool ReceiveLog::Append(const uint8_t* data, int length) {
  if (file_ == INVALID_HANDLE_VALUE || length <= 0) return true;
  DWORD written = 0;
  const BOOL ok = WriteFile(file_, data, static_cast<DWORD>(length), &written, nullptr);
  FlushFileBuffers(file_);
  return ok && written == static_cast<DWORD>(length);
}
