#pragma once
// Runs korvane-peer.exe as a child process and talks to it as the display
// does, over the real pipe.
#include <windows.h>

#include <string>

#include "peer_library/tests/support/replayed_display.h"

// A pipe name no other test uses.
std::string UniquePipeName();
// A file name in the temporary directory no other test uses; the file is
// not created.
std::string UniqueTempPath(const char* suffix);
// The whole content of a file, "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& content);
// The current user's SID as a string, e.g. "S-1-5-21-...-1000"; empty on
// failure.
std::string CurrentUserSid();

class PeerProcess {
 public:
  PeerProcess();
  ~PeerProcess();  // ends the child if it is still running
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Starts korvane-peer.exe with the arguments; input, when given, becomes
  // its standard input. Standard output and error go to one file.
  bool Start(const std::string& arguments, HANDLE input = nullptr);
  // True when the child ended within the time; code gets its exit code.
  bool WaitForExit(DWORD timeoutMs, DWORD* code);
  std::string Output() const { return ReadWholeFile(outputPath_); }
  // Waits until the output holds text or the time is up; returns whether
  // it does.
  bool WaitForOutput(const std::string& text, DWORD timeoutMs) const;
  DWORD id() const { return process_.dwProcessId; }

 private:
  PROCESS_INFORMATION process_;
  std::string outputPath_;
};

// The display's end of the pipe, opened as the display opens it.
class DisplayClient {
 public:
  DisplayClient() : pipe_(INVALID_HANDLE_VALUE) {}
  ~DisplayClient() { Close(); }
  DisplayClient(const DisplayClient&) = delete;
  DisplayClient& operator=(const DisplayClient&) = delete;

  // Tries until the pipe can be opened or the time is up.
  bool Connect(const std::string& name, DWORD timeoutMs);
  void Close();
  bool Write(const std::string& bytes);
  // Reads and replays whatever arrives until done(display) holds or the
  // time is up; returns whether done held.
  template <class Done>
  bool ReadUntil(Done done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
      ReadWaiting();
      if (done(display)) return true;
      if (GetTickCount() - start > timeoutMs) return false;
      Sleep(10);
    }
  }
  // Reads what is waiting now; false when the pipe has failed.
  bool ReadWaiting();

  HANDLE handle() const { return pipe_; }
  peer_test::ReplayedDisplay display;
  std::string received;

 private:
  HANDLE pipe_;
};
