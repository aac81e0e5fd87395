/*
 * Runs the peer program for the tests and plays the display's side of its pipe. PeerProcess starts
 * the program with its output going to a temporary file, which WaitForOutput searches while the
 * program runs and the destructor deletes. DisplayClient connects to the pipe by name, and
 * ReadWaiting passes what has arrived both to a raw record and to the display replay. The free
 * functions supply unique names, whole-file reading and writing, and the user's SID.
 */
#include "peer_process.h"

#include <sddl.h>

#include <cstdio>

namespace {

// Where korvane-peer.exe lies, from this test program's own place.
std::string PeerExePath() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path(self, length);
  // Keeps the last slash: C:\out\tests\t.exe leaves C:\out\tests\, to which the relative path is
  // added.
  path.erase(path.find_last_of("\\/") + 1);
  std::string relative = KORVANE_PEER_RELATIVE_PATH;
  for (char& c : relative) {
    if (c == '/') c = '\\';
  }
  return path + relative;
}

}  // namespace

std::string UniquePipeName() {
  static int counter = 0;
  char name[96];
  // The process id keeps test programs running side by side apart; the counter does so for two
  // names made within one clock tick.
  std::snprintf(name, sizeof name, "\\\\.\\pipe\\korvane-peer-test-%lu-%lu-%d",
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetTickCount()), ++counter);
  return name;
}

std::string UniqueTempPath(const char* suffix) {
  static int counter = 0;
  char directory[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  char name[MAX_PATH + 64];
  std::snprintf(name, sizeof name, "%skorvane-peer-test-%lu-%lu-%d%s", directory,
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetTickCount()), ++counter, suffix);
  return name;
}

std::string ReadWholeFile(const std::string& path) {
  // The program under test may still have the file open for writing; without FILE_SHARE_WRITE this
  // open would then fail.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened and an empty one look the same to the caller.
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  CloseHandle(file);
  return content;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == content.size();
}

std::string CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  DWORD size = 0;
  // Expected to fail: with no buffer, it just reports the size needed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string sid;
  if (size > 0) {
    std::string buffer(size, '\0');
    char* text = nullptr;
    // The SID lies inside buffer, which must live until the conversion is done. The text is
    // allocated by Windows and goes back through LocalFree.
    if (GetTokenInformation(token, TokenUser, &buffer[0], size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &text)) {
      sid = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

// Zeroes the handles, so that the destructor can tell when no process was started.
PeerProcess::PeerProcess() : process_() {}

PeerProcess::~PeerProcess() {
  if (process_.hProcess) {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 99);
      // Termination is not immediate. The program holds its output file open without delete
      // sharing, so deleting it below would fail before the program is gone.
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  if (!outputPath_.empty()) DeleteFileA(outputPath_.c_str());
}

bool PeerProcess::Start(const std::string& arguments, HANDLE input) {
  outputPath_ = UniqueTempPath(".out");
  // The child can use these handles only if they are inheritable; an input handle passed in by the
  // caller must be so too.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE output =
      CreateFileA(outputPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                  CREATE_ALWAYS, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return false;
  HANDLE nul = nullptr;
  // Without an input the program reads from NUL, which is at its end at once.
  if (!input) {
    nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                      OPEN_EXISTING, 0, nullptr);
    input = nul;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::string commandLine = "\"" + PeerExePath() + "\" " + arguments;
  const BOOL ok = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &process_);
  // The child has its own copies by now, so these can go whether or not it started.
  CloseHandle(output);
  if (nul) CloseHandle(nul);
  return ok != 0;
}

// The code is written only when the process has ended in time.
bool PeerProcess::WaitForExit(DWORD timeoutMs, DWORD* code) {
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(process_.hProcess, code);
  return true;
}

bool PeerProcess::WaitForOutput(const std::string& text, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  for (;;) {
    if (Output().find(text) != std::string::npos) return true;
    // Unsigned subtraction survives the tick counter's wrap: from FFFFFFF0 to 00000010 is 32 ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
}

bool DisplayClient::Connect(const std::string& name, DWORD timeoutMs) {
  Close();
  const DWORD start = GetTickCount();
  for (;;) {
    // The result is not needed. While no such pipe exists this returns at once, the open below
    // fails too, and the Sleep paces the retries.
    WaitNamedPipeA(name.c_str(), 200);
    // The identification level lets the server learn who the client is, but not act in its name.
    pipe_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe_ != INVALID_HANDLE_VALUE) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
}

void DisplayClient::Close() {
  if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
}

bool DisplayClient::Write(const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// Peeks before each read so that ReadFile never waits for bytes. True means that nothing is left
// to read for now, false that the pipe failed or was closed.
bool DisplayClient::ReadWaiting() {
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &waiting, nullptr)) return false;
    if (waiting == 0) return true;
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe_, buffer, sizeof buffer, &got, nullptr)) return false;
    const std::string bytes(buffer, got);
    received += bytes;
    // Each chunk is a Feed of its own, so a fault's byte number counts from the start of its
    // chunk, not of received.
    display.Feed(bytes);
  }
}
