#pragma once
// The server end of one named pipe: one instance, byte mode, local clients
// only, the user's own (pipe_security.h). Connecting, reading and writing
// are overlapped and never waited for here: the caller waits on the
// events, then asks what ended. At most one read (or the connect) and one
// write are in flight; their records live in this object, so an operation
// that ends late never lands in a stack that is gone.
//
// The handle may move between threads, and the thread that started an
// operation may end while it is in flight. The system then aborts it
// (Windows for a handle without a completion port, Wine always when the
// operation has an event), and the event is signalled: an abort this
// object did not ask for is started again at once, a connect or a read as
// it was, a write with the bytes the system says it had not handed over.
// (Wine says none for a write that a reader had taken part of, and drops
// the rest; korvane.exe reads 96 bytes, a whole piece, so it takes each
// write whole or not at all.) Cancels name each operation, so they reach
// I/O that any thread started.
#include <windows.h>

#include <cstdint>

namespace peer_library {

enum class PipeCheck {
  kNothing,    // still in flight, or nothing was in flight
  kConnected,  // the connect ended: a display is there
  kDone,       // the read or write ended; for a read, count says how much came
  kLost,       // the display went, or the pipe failed: error()
};

class PipeEndpoint {
 public:
  // The out-buffer: none, so that a write ends only once the display has
  // read all of it, and so the library always knows how far behind the
  // display is. The in-buffer holds keys while the caller is busy.
  static constexpr DWORD kOutBufferSize = 0;
  static constexpr DWORD kInBufferSize = 512;

  PipeEndpoint() = default;
  PipeEndpoint(const PipeEndpoint&) = delete;
  PipeEndpoint& operator=(const PipeEndpoint&) = delete;

  // Creates the pipe and starts listening: KORVANE_OK, or
  // KORVANE_ERROR_NAME_TAKEN or KORVANE_ERROR_SYSTEM with error(). The name
  // counts as taken also when the new pipe is not its only instance (Wine
  // lets a second creator in whatever the first-instance flag says); error()
  // is then ERROR_ACCESS_DENIED, as Windows reports the flag's refusal.
  int32_t Create(const char* name);
  // Cancels what is in flight, ends the link and closes everything. False
  // when a cancelled operation did not end within its bound: then this
  // object's memory must never be freed.
  bool Destroy();

  // Ends the link, if any, and listens for the next display. False when the
  // pipe cannot listen any more.
  bool Relisten();

  bool listening() const { return state_ == State::kListening; }
  bool connected() const { return state_ == State::kConnected; }
  bool reading() const { return readPending_; }
  bool writing() const { return writePending_; }
  // Signalled when the connect or the read ends, and when the write ends.
  HANDLE readEvent() const { return readOverlapped_.hEvent; }
  HANDLE writeEvent() const { return writeOverlapped_.hEvent; }

  // Starts a read into buffer, which must stay until it ends; false when
  // the display has gone.
  bool StartRead(uint8_t* buffer, DWORD size);
  // Starts a write of data, which must stay until it ends; false when the
  // display has gone.
  bool StartWrite(const uint8_t* data, DWORD size);
  // What became of the connect or the read; an abort that was not asked for
  // starts it again and reports kNothing.
  PipeCheck CheckRead(DWORD* count);
  // What became of the write; an abort that was not asked for resumes it.
  PipeCheck CheckWrite();

  DWORD error() const { return error_; }
  // The out-buffer size the system reports for the pipe.
  DWORD grantedOutBuffer() const { return grantedOutBuffer_; }

 private:
  enum class State { kClosed, kListening, kConnected };

  bool Listen();
  bool IssueRead();
  bool IssueWrite();
  // Cancels the reads and writes in flight and waits, within a bound, for
  // them to end; false when one did not.
  bool CancelPending();

  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  State state_ = State::kClosed;
  OVERLAPPED readOverlapped_ = {};  // connecting, then reading
  OVERLAPPED writeOverlapped_ = {};
  bool readPending_ = false;
  bool writePending_ = false;
  // What the read and the write in flight were asked, to start them again.
  uint8_t* readBuffer_ = nullptr;
  DWORD readSize_ = 0;
  const uint8_t* writeData_ = nullptr;
  DWORD writeLeft_ = 0;
  DWORD error_ = 0;
  DWORD grantedOutBuffer_ = 0;
};

}  // namespace peer_library
