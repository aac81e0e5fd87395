#pragma once
// The client end of the peer's named pipe: a byte stream both ways, opened
// synchronously and read without ever blocking.
#include <windows.h>

#include <cstdlib>

constexpr char kPipeName[] = "\\\\.\\pipe\\korvane";
constexpr int kPipeNameCapacity = 256;

class PipeLink {
 public:
  explicit PipeLink(const char* pipeName);
  // Allocated without the C++ runtime's operator new, which would bring its
  // exception machinery into the program; a failed allocation yields null.
  static void* operator new(size_t size) noexcept { return std::malloc(size); }
  static void operator delete(void* memory) noexcept { std::free(memory); }
  PipeLink(const PipeLink&) = delete;
  PipeLink& operator=(const PipeLink&) = delete;

  // Opens the pipe, closing an open handle first; true when open afterwards.
  bool Connect();
  // True when a handle was open and has been closed.
  bool Disconnect();
  // Bytes read (> 0), 0 when nothing was waiting, -1 when the read failed.
  int Read(void* buffer, int capacity);
  // Bytes written, or -1.
  int Write(const void* data, int length);
  bool IsAlive();

  HANDLE handle;
  char name[kPipeNameCapacity];
};
