#pragma once
// The server end of the display's named pipe: one instance, byte mode,
// local clients only, open to the current user alone and owned by that
// user (the display refuses a pipe owned by another account). Everything is
// overlapped and waited for in Wait, so the one thread can also watch for
// Ctrl+C, a timer and the input of `cat`.
#include <windows.h>

#include <cstdint>
#include <string>

enum class CreateResult { kCreated, kNameTaken, kFailed };

enum class PipeEvent {
  kTimeout,    // the time given to Wait ran out
  kQuit,       // the quit event was set
  kOther,      // the extra handle given to Wait was signalled
  kConnected,  // a display has connected
  kReceived,   // bytes arrived: received() and receivedLength()
  kWritten,    // a write finished; Idle() may now be true
  kGone,       // the display went; the server listens for the next one
  kFailed,     // the pipe can no longer be served: error()
};

class PipeServer {
 public:
  PipeServer();
  ~PipeServer();
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  // Creates the pipe and starts listening. kNameTaken when another server
  // already holds the name. error() holds the system's error code.
  CreateResult Create(const char* name);

  // Waits for the next event; extra may be null.
  PipeEvent Wait(HANDLE quit, HANDLE extra, DWORD timeoutMs);

  // Queues bytes for the connected display; they go out in order, one write
  // at a time. Dropped when no display is connected.
  void Send(const std::string& bytes);

  bool connected() const { return state_ == State::kConnected; }
  // Connected, and every queued byte has been taken by the pipe.
  bool Idle() const { return connected() && !writePending_ && queued_.empty(); }
  const uint8_t* received() const { return readBuffer_; }
  int receivedLength() const { return receivedLength_; }
  DWORD error() const { return error_; }

 private:
  enum class State { kClosed, kListening, kConnected };

  bool Listen();
  void StartRead();
  void StartWrite();
  // Ends the connection after a failure and listens again.
  void Drop();

  HANDLE pipe_;
  State state_;
  OVERLAPPED readOverlapped_;  // connecting, then reading
  OVERLAPPED writeOverlapped_;
  bool readPending_;
  bool writePending_;
  bool connectedEarly_;  // a display connected before ConnectNamedPipe was called
  bool gone_;            // a Drop to report from the next Wait
  uint8_t readBuffer_[256];
  int receivedLength_;
  std::string inFlight_;
  std::string queued_;
  DWORD error_;
};

// The current user's SID as a string, e.g. "S-1-5-21-...-1000"; empty on
// failure.
std::string CurrentUserSid();
