#pragma once
// A program the test starts, and ends by its handle if it still runs when
// the test is done with it: this one only, never another by its name.
#include <windows.h>

#include <string>

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts exe with its quoted path, then arguments if any, as its command
  // line; flags as CreateProcess takes them (CREATE_SUSPENDED, say).
  bool Start(const char* exe, const std::string& arguments = std::string(), DWORD flags = 0);

  // Waits for the program to end: its exit code, or -1 when it still runs.
  int WaitExit(DWORD timeoutMs);

  HANDLE handle() const { return process_.hProcess; }
  HANDLE thread() const { return process_.hThread; }
  DWORD id() const { return process_.dwProcessId; }
  DWORD threadId() const { return process_.dwThreadId; }

 private:
  PROCESS_INFORMATION process_ = {};
};
