#include "input_source.h"

#include <cstdio>

namespace {
constexpr int kChunkSize = 64 * 1024;
}

std::string SystemErrorText(DWORD error) {
  char text[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                error, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    text[--length] = '\0';
  }
  char code[32];
  std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(error));
  return length > 0 ? std::string(text) + " (" + code + ")" : std::string(code);
}

InputSource::InputSource()
    : file_(INVALID_HANDLE_VALUE),
      ownsFile_(false),
      threaded_(false),
      ready_(nullptr),
      consumed_(nullptr),
      thread_(nullptr),
      buffer_(new char[kChunkSize]),
      length_(0),
      readError_(0),
      ended_(false) {}

InputSource::~InputSource() {
  if (thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT) {
    // The reader is still blocked in ReadFile and will be ended with the
    // process; it must not find its buffer and events gone first.
    return;
  }
  if (thread_) CloseHandle(thread_);
  if (ownsFile_) CloseHandle(file_);
  if (ready_) CloseHandle(ready_);
  if (consumed_) CloseHandle(consumed_);
  delete[] buffer_;
}

bool InputSource::Open(const std::string& path) {
  if (path == "-") {
    file_ = GetStdHandle(STD_INPUT_HANDLE);
    if (file_ == nullptr || file_ == INVALID_HANDLE_VALUE) {
      error_ = "no standard input";
      return false;
    }
  } else {
    file_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      error_ = SystemErrorText(GetLastError());
      return false;
    }
    ownsFile_ = true;
  }
  threaded_ = GetFileType(file_) != FILE_TYPE_DISK;
  // A disk file is always ready until its end; the thread's chunks are
  // announced one by one.
  ready_ = CreateEventA(nullptr, TRUE, threaded_ ? FALSE : TRUE, nullptr);
  if (!threaded_) return true;
  consumed_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, ReaderThread, this, 0, nullptr);
  if (!thread_) {
    error_ = SystemErrorText(GetLastError());
    return false;
  }
  return true;
}

DWORD WINAPI InputSource::ReaderThread(void* self) {
  InputSource* source = static_cast<InputSource*>(self);
  for (;;) {
    DWORD got = 0;
    const BOOL ok = ReadFile(source->file_, source->buffer_, kChunkSize, &got, nullptr);
    // The writer closing its end of a pipe is the normal end of input.
    const DWORD error = ok ? 0 : GetLastError();
    source->readError_ = error == ERROR_BROKEN_PIPE ? 0 : error;
    source->length_ = ok ? static_cast<int>(got) : 0;
    const bool last = source->length_ == 0;
    SetEvent(source->ready_);
    if (last) return 0;
    WaitForSingleObject(source->consumed_, INFINITE);
  }
}

void InputSource::Take(const char** data, int* length) {
  if (!threaded_) {
    DWORD got = 0;
    length_ = 0;
    if (!ReadFile(file_, buffer_, kChunkSize, &got, nullptr)) {
      readError_ = GetLastError();
    } else {
      length_ = static_cast<int>(got);
    }
  }
  *data = buffer_;
  *length = length_;
  if (length_ == 0) {
    ended_ = true;
    if (readError_ != 0) error_ = SystemErrorText(readError_);
  }
}

void InputSource::Done() {
  if (ended_) {
    ResetEvent(ready_);
    return;
  }
  if (threaded_) {
    ResetEvent(ready_);
    SetEvent(consumed_);
  }
}
