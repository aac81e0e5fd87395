/*
 * Owns the process and thread handles from CreateProcess, and ends and waits on the program only
 * through them.
 */
#include "support/child_process.h"

ChildProcess::~ChildProcess() {
  if (!process_.hProcess) return;
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 1);
    // TerminateProcess returns before the process is gone; the wait, up to 5 s, lets its ending
    // finish.
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

bool ChildProcess::Start(const char* exe, const std::string& arguments, DWORD flags) {
  std::string command = std::string("\"") + exe + "\"";
  if (!arguments.empty()) command += " " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  return CreateProcessA(exe, &command[0], nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &process_) != 0;
}

int ChildProcess::WaitExit(DWORD timeoutMs) {
  DWORD code = 0;
  // A failed wait or an exit code of 0xFFFFFFFF gives -1 too.
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process_.hProcess, &code)) {
    return -1;
  }
  return static_cast<int>(code);
}
