#pragma once
// The input of `korvane-peer cat`: a file, or standard input. A disk file is
// read on the main thread, a chunk at a time, since such reads do not wait.
// A pipe or a console cannot be read overlapped, so for those a second
// thread does the blocking reads and hands each chunk over through an event.
#include <windows.h>

#include <string>

class InputSource {
 public:
  InputSource();
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // path "-" is standard input. On failure error() describes it.
  bool Open(const std::string& path);

  // Signalled while a chunk (or the end) can be taken.
  HANDLE ready() const;
  // The next chunk; length 0 means the input has ended, and then ended() is
  // true. Call Done when the chunk has been used.
  void Take(const char** data, int* length);
  void Done();

  bool ended() const { return ended_; }
  // Set when the input ended with a read error rather than at its end.
  const std::string& error() const { return error_; }

 private:
  // What the reader thread touches, and nothing else: see input_source.cpp.
  struct Shared;
  static DWORD WINAPI ReaderThread(void* shared);

  Shared* shared_;
  bool ownsFile_;
  bool threaded_;
  HANDLE thread_;
  bool ended_;
  std::string error_;
};

// The system's text for an error code, without the trailing line break.
std::string SystemErrorText(DWORD error);
