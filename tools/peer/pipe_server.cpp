#include "pipe_server.h"

#include <sddl.h>

#include <cstring>

namespace {

// Small buffers keep the display close behind: a write larger than the free
// room stays pending until the display has read enough, which is what paces
// the peer to the display's 96 bytes per 10 ms.
constexpr DWORD kOutBufferSize = 2048;
constexpr DWORD kInBufferSize = 512;

void ResetOverlapped(OVERLAPPED* overlapped) {
  HANDLE event = overlapped->hEvent;
  std::memset(overlapped, 0, sizeof *overlapped);
  overlapped->hEvent = event;
  ResetEvent(event);
}

}  // namespace

std::string CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string sid;
  if (size > 0) {
    std::string buffer(size, '\0');
    char* text = nullptr;
    if (GetTokenInformation(token, TokenUser, &buffer[0], size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &text)) {
      sid = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

PipeServer::PipeServer()
    : pipe_(INVALID_HANDLE_VALUE),
      state_(State::kClosed),
      readOverlapped_(),
      writeOverlapped_(),
      readPending_(false),
      writePending_(false),
      connectedEarly_(false),
      gone_(false),
      readBuffer_(),
      receivedLength_(0),
      error_(0) {
  readOverlapped_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  writeOverlapped_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

PipeServer::~PipeServer() {
  if (pipe_ != INVALID_HANDLE_VALUE) {
    DWORD count = 0;
    if (readPending_ || writePending_) CancelIo(pipe_);
    if (readPending_) GetOverlappedResult(pipe_, &readOverlapped_, &count, TRUE);
    if (writePending_) GetOverlappedResult(pipe_, &writeOverlapped_, &count, TRUE);
    // Disconnect before closing: under Wine a client whose server only
    // closed its handle can still query the pipe's state, so the display
    // would go on taking the dead link for a live one.
    if (state_ == State::kConnected) DisconnectNamedPipe(pipe_);
    CloseHandle(pipe_);
  }
  CloseHandle(readOverlapped_.hEvent);
  CloseHandle(writeOverlapped_.hEvent);
}

CreateResult PipeServer::Create(const char* name) {
  // Owner and DACL both name the user: the display checks the owner, and
  // the DACL keeps other accounts from opening the pipe at all.
  const std::string sid = CurrentUserSid();
  if (sid.empty()) {
    error_ = GetLastError();
    return CreateResult::kFailed;
  }
  const std::string descriptor = "O:" + sid + "D:P(A;;GA;;;" + sid + ")(A;;GA;;;SY)(A;;GA;;;BA)";
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor.c_str(), SDDL_REVISION_1,
                                                            &security, nullptr)) {
    error_ = GetLastError();
    return CreateResult::kFailed;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
  pipe_ = CreateNamedPipeA(
      name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kOutBufferSize, kInBufferSize, 0, &attributes);
  error_ = GetLastError();
  LocalFree(security);
  if (pipe_ == INVALID_HANDLE_VALUE) {
    // Windows answers a name held elsewhere with ACCESS_DENIED, Wine with PIPE_BUSY.
    return error_ == ERROR_ACCESS_DENIED || error_ == ERROR_PIPE_BUSY ? CreateResult::kNameTaken
                                                                      : CreateResult::kFailed;
  }
  return Listen() ? CreateResult::kCreated : CreateResult::kFailed;
}

bool PipeServer::Listen() {
  // A display that connected and left before we asked leaves ERROR_NO_DATA;
  // clear it and ask again, a few times at most.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ResetOverlapped(&readOverlapped_);
    const BOOL done = ConnectNamedPipe(pipe_, &readOverlapped_);
    const DWORD error = GetLastError();
    if (done || error == ERROR_PIPE_CONNECTED) {
      state_ = State::kConnected;
      connectedEarly_ = true;
      return true;
    }
    if (error == ERROR_IO_PENDING) {
      state_ = State::kListening;
      readPending_ = true;
      return true;
    }
    error_ = error;
    if (error != ERROR_NO_DATA) break;
    DisconnectNamedPipe(pipe_);
  }
  state_ = State::kClosed;
  return false;
}

void PipeServer::StartRead() {
  ResetOverlapped(&readOverlapped_);
  if (!ReadFile(pipe_, readBuffer_, sizeof readBuffer_, nullptr, &readOverlapped_) &&
      GetLastError() != ERROR_IO_PENDING) {
    error_ = GetLastError();
    Drop();
    return;
  }
  // The event is set on completion even when the read finished at once.
  readPending_ = true;
}

void PipeServer::StartWrite() {
  inFlight_.swap(queued_);
  queued_.clear();
  ResetOverlapped(&writeOverlapped_);
  if (!WriteFile(pipe_, inFlight_.data(), static_cast<DWORD>(inFlight_.size()), nullptr,
                 &writeOverlapped_) &&
      GetLastError() != ERROR_IO_PENDING) {
    error_ = GetLastError();
    Drop();
    return;
  }
  writePending_ = true;
}

void PipeServer::Send(const std::string& bytes) {
  if (!connected() || bytes.empty()) return;
  queued_ += bytes;
  if (!writePending_) StartWrite();
}

void PipeServer::Drop() {
  DWORD count = 0;
  if (readPending_ || writePending_) CancelIo(pipe_);
  if (readPending_) GetOverlappedResult(pipe_, &readOverlapped_, &count, TRUE);
  if (writePending_) GetOverlappedResult(pipe_, &writeOverlapped_, &count, TRUE);
  readPending_ = false;
  writePending_ = false;
  connectedEarly_ = false;
  inFlight_.clear();
  queued_.clear();
  if (state_ == State::kConnected) gone_ = true;
  DisconnectNamedPipe(pipe_);
  Listen();
}

PipeEvent PipeServer::Wait(HANDLE quit, HANDLE extra, DWORD timeoutMs) {
  for (;;) {
    if (state_ == State::kConnected && !readPending_ && !connectedEarly_ && !gone_) StartRead();
    if (gone_) {
      gone_ = false;
      return PipeEvent::kGone;
    }
    if (connectedEarly_) {
      connectedEarly_ = false;
      return PipeEvent::kConnected;
    }
    if (state_ == State::kClosed) return PipeEvent::kFailed;

    HANDLE handles[4];
    PipeEvent meaning[4];
    DWORD count = 0;
    auto watch = [&](HANDLE handle, PipeEvent event) {
      handles[count] = handle;
      meaning[count++] = event;
    };
    // The lowest index wins when several are set: quitting first, then
    // writes before reads, and the input of cat last.
    if (quit) watch(quit, PipeEvent::kQuit);
    if (writePending_) watch(writeOverlapped_.hEvent, PipeEvent::kWritten);
    if (readPending_) watch(readOverlapped_.hEvent, PipeEvent::kReceived);
    if (extra) watch(extra, PipeEvent::kOther);
    if (count == 0) {
      Sleep(timeoutMs == INFINITE ? 0 : timeoutMs);
      return PipeEvent::kTimeout;
    }
    const DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    if (result == WAIT_TIMEOUT) return PipeEvent::kTimeout;
    if (result >= WAIT_OBJECT_0 + count) {
      error_ = GetLastError();
      return PipeEvent::kFailed;
    }
    const PipeEvent event = meaning[result - WAIT_OBJECT_0];
    DWORD transferred = 0;
    if (event == PipeEvent::kWritten) {
      const BOOL ok = GetOverlappedResult(pipe_, &writeOverlapped_, &transferred, FALSE);
      writePending_ = false;
      inFlight_.clear();
      if (!ok) {
        error_ = GetLastError();
        Drop();
        continue;
      }
      if (!queued_.empty()) StartWrite();
      return PipeEvent::kWritten;
    }
    if (event == PipeEvent::kReceived) {
      const BOOL ok = GetOverlappedResult(pipe_, &readOverlapped_, &transferred, FALSE);
      readPending_ = false;
      if (state_ == State::kListening) {
        if (!ok) {
          error_ = GetLastError();
          Drop();
          continue;
        }
        state_ = State::kConnected;
        return PipeEvent::kConnected;
      }
      if (!ok) {
        // Broken pipe or no data: the display has closed its end.
        error_ = GetLastError();
        Drop();
        continue;
      }
      if (transferred == 0) continue;
      receivedLength_ = static_cast<int>(transferred);
      return PipeEvent::kReceived;
    }
    return event;
  }
}
