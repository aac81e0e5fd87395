#pragma once
// The peer's end of the program's pipe, for the benchmarks: one instance,
// overlapped so that every wait has a deadline.
#include <windows.h>

#include <string>

class BenchPipe {
 public:
  BenchPipe();
  ~BenchPipe();
  BenchPipe(const BenchPipe&) = delete;
  BenchPipe& operator=(const BenchPipe&) = delete;

  bool Create(const char* name);
  // Waits for the client to open the pipe.
  bool WaitConnected(DWORD timeoutMs);
  // Returns once the system has taken all the bytes, or false on failure or
  // after timeoutMs.
  bool Write(const std::string& bytes, DWORD timeoutMs);
  // Drops the client and closes the instance.
  void Close();

  HANDLE handle;

 private:
  bool Finish(DWORD timeoutMs, DWORD* transferred);
  OVERLAPPED overlapped_;
};
