#pragma once
// --log FILE: every byte the display sends, appended raw as it arrives and
// flushed at once, so that the file can be watched while the peer runs.
#include <windows.h>

#include <cstdint>

class ReceiveLog {
 public:
  ReceiveLog() : file_(INVALID_HANDLE_VALUE) {}
  ~ReceiveLog();
  ReceiveLog(const ReceiveLog&) = delete;
  ReceiveLog& operator=(const ReceiveLog&) = delete;

  // False with GetLastError() set when the file cannot be opened for appending.
  bool Open(const char* path);
  // False when the bytes could not all be written.
  bool Append(const uint8_t* data, int length);
  bool open() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE file_;
};
