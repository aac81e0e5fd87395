// Which pipe owners the link accepts: the pure decision over a table of
// SIDs, and the real check against pipes made by a test server.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "pipe/pipe_link.h"
#include "pipe/pipe_owner.h"

namespace {

// Pipe ownership is checked at three levels: the decision function called directly on SIDs,
// PipeLink::Connect against pipes this process serves, and Connect against a separate peer
// process. Sid turns table text into SIDs for the first level. For the second, CurrentUserSid
// supplies the running account's SID, which goes into the SDDL that ServePipe gives the pipe. The
// server end must exist before the link connects, and both ends are closed before the next case
// reuses the name.
struct Sid {
  explicit Sid(const char* text) {
    if (text) ConvertStringSidToSidA(text, &sid);
  }
  // LocalFree accepts null, so a Sid made from null text needs no check here. A Sid must not be
  // copied, or both copies would free the same block.
  ~Sid() { LocalFree(sid); }
  PSID sid = nullptr;
};

// The user and the default owner end differently (1000 and 513), so each token match is exercised
// on its own.
TEST(PipeOwner, TheDecisionTable) {
  const char* user = "S-1-5-21-0-0-0-1000";
  const char* defaultOwner = "S-1-5-21-0-0-0-513";
  const struct {
    const char* owner;
    bool trusted;
  } cases[] = {
      {nullptr, true},                 // no owner at all: Wine's default pipes
      {user, true},                    // the user itself
      {defaultOwner, true},            // the user's default owner for new objects
      {"S-1-5-18", true},              // LocalSystem
      {"S-1-5-32-544", true},          // Administrators
      {"S-1-5-21-0-0-0-1001", false},  // another account
      {"S-1-5-21-9-9-9-1000", false},  // same RID, another domain
      {"S-1-1-0", false},              // Everyone
      {"S-1-5-32-545", false},         // Users
      {"S-1-5-7", false},              // Anonymous
      {"S-1-5-20", false},             // Network Service
  };
  Sid tokenUser(user), tokenOwner(defaultOwner);
  ASSERT_NE(tokenUser.sid, nullptr);
  for (const auto& c : cases) {
    Sid owner(c.owner);
    // A failed conversion would also leave a null SID and pass for the no-owner row, so rows with
    // text must prove that they parsed.
    if (c.owner) {
      ASSERT_NE(owner.sid, nullptr) << c.owner;
    }
    EXPECT_EQ(IsTrustedPipeOwner(owner.sid, tokenUser.sid, tokenOwner.sid), c.trusted)
        << (c.owner ? c.owner : "(none)");
  }
  // Without token information only the well-known owners remain trusted.
  Sid other(user), system("S-1-5-18");
  // The table accepts this same SID, so the refusal shows that the match with the token user made
  // the difference.
  EXPECT_FALSE(IsTrustedPipeOwner(other.sid, nullptr, nullptr));
  EXPECT_TRUE(IsTrustedPipeOwner(system.sid, nullptr, nullptr));
}

std::string CurrentUserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  // Holds the TOKEN_USER and, behind it, the SID its pointer refers to; a SID takes at most 68
  // bytes.
  BYTE buffer[256];
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
  CloseHandle(token);
  char* text = nullptr;
  ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
  std::string sid = text ? text : "";
  LocalFree(text);
  return sid;
}

// A server pipe whose descriptor is given in SDDL (empty: default security).
HANDLE ServePipe(const char* name, const std::string& sddl) {
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
  if (!sddl.empty() &&
      !ConvertStringSecurityDescriptorToSecurityDescriptorA(
          sddl.c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr)) {
    return INVALID_HANDLE_VALUE;
  }
  // PIPE_NOWAIT lets ConnectNamedPipe return without a client, so one thread can play both ends.
  HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096,
                                 4096, 0, sddl.empty() ? nullptr : &attributes);
  LocalFree(attributes.lpSecurityDescriptor);
  if (pipe != INVALID_HANDLE_VALUE) ConnectNamedPipe(pipe, nullptr);
  return pipe;
}

TEST(PipeOwner, ConnectAcceptsTheUsersPipesAndRefusesAnotherAccounts) {
  const std::string me = CurrentUserSid();
  ASSERT_FALSE(me.empty());
  // Everyone gets full access, so the access list refuses no open and the owner alone decides the
  // case.
  const std::string everyone = "D:(A;;GA;;;WD)";
  const struct {
    const char* what;
    std::string sddl;
    bool connects;
  } cases[] = {
      {"default security", "", true},
      {"owned by the user", "O:" + me + everyone, true},
      {"a DACL only", "D:(A;;GA;;;" + me + ")", true},
      {"owned by LocalSystem", "O:SY" + everyone, true},
      {"owned by another account", "O:S-1-5-21-0-0-0-1001" + everyone, false},
  };
  for (const auto& c : cases) {
    const char* name = "\\\\.\\pipe\\korvane-owner-test";
    HANDLE server = ServePipe(name, c.sddl);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << c.what;
    PipeLink link(name);
    EXPECT_EQ(link.Connect(), c.connects) << c.what;
    EXPECT_EQ(link.handle != INVALID_HANDLE_VALUE, c.connects) << c.what;
    if (!c.connects) {
      DWORD written = 0;
      // The link is still in scope, so Connect itself must have closed the client end, not the
      // destructor.
      EXPECT_FALSE(WriteFile(server, "x", 1, &written, nullptr))
          << c.what << ": the refused handle was closed";
    }
    link.Disconnect();
    // The pipe allows one instance, so the next case could not create the same name while this
    // handle is open.
    CloseHandle(server);
  }
}

// The real peer, korvane-peer.exe, made as users run it: its pipe passes.
TEST(PipeOwner, TheShippedPeersPipeIsAccepted) {
  const char* name = "\\\\.\\pipe\\korvane-owner-peer";
  std::string command = std::string("\"") + KORVANE_PEER_EXE + "\" --pipe korvane-owner-peer demo";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &process))
      << command;
  PipeLink link(name);
  bool connected = false;
  // The peer needs time to create its pipe; 100 tries with 50 ms pauses allow about 5 seconds,
  // plus the time spent in Connect.
  for (int i = 0; i < 100 && !connected; ++i) {
    connected = link.Connect();
    if (!connected) Sleep(50);
  }
  EXPECT_TRUE(connected) << "korvane-peer's pipe is owned by the user";
  link.Disconnect();
  TerminateProcess(process.hProcess, 0);
  // TerminateProcess returns before the process has ended, so this waits for the end, up to 5
  // seconds.
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace
