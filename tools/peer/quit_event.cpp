#include "quit_event.h"

#include <sddl.h>

#include <cstdio>

#include "end_event_name.h"
#include "input_source.h"

namespace {

HANDLE g_quitEvent = nullptr;
volatile LONG g_quitRequests = 0;

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (InterlockedIncrement(&g_quitRequests) > 1) ExitProcess(1);
      SetEvent(g_quitEvent);
      // Give the main thread a moment to close the pipe before a close
      // event ends the process.
      if (type == CTRL_CLOSE_EVENT) Sleep(500);
      return TRUE;
    default:
      return FALSE;
  }
}

// The current user's SID in SDDL's text; "" on failure, with the error.
std::string UserSidText(DWORD* error) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    *error = GetLastError();
    return std::string();
  }
  std::string text;
  union {
    TOKEN_USER user;
    char room[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } buffer;
  DWORD size = 0;
  char* sid = nullptr;
  if (GetTokenInformation(token, TokenUser, &buffer, sizeof buffer, &size) &&
      ConvertSidToStringSidA(buffer.user.User.Sid, &sid)) {
    text = sid;
    LocalFree(sid);
  } else {
    *error = GetLastError();
  }
  CloseHandle(token);
  return text;
}

// The event by its name, owned by the user and open to the user alone (a
// protected DACL of one entry: nothing inherited, no SYSTEM, no
// Administrators), so that only the user's own programs can end the peer.
HANDLE CreateEndEvent(std::string* warning) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%lu", KORVANE_PEER_END_EVENT_PREFIX,
                static_cast<unsigned long>(GetCurrentProcessId()));
  DWORD error = 0;
  const std::string user = UserSidText(&error);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (user.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorA(
                          ("O:" + user + "D:P(A;;GA;;;" + user + ")").c_str(), SDDL_REVISION_1,
                          &descriptor, nullptr)) {
    if (error == 0) error = GetLastError();
    *warning = std::string("cannot make the security of the event ") + name + ": " +
               SystemErrorText(error);
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
  HANDLE event = CreateEventA(&attributes, TRUE, FALSE, name);
  error = GetLastError();
  LocalFree(descriptor);
  if (event && error == ERROR_ALREADY_EXISTS) {
    // Not ours: whoever made it could set it, or keep it from being set.
    CloseHandle(event);
    *warning = std::string("the event ") + name + " already exists";
    return nullptr;
  }
  if (!event)
    *warning = std::string("cannot create the event ") + name + ": " + SystemErrorText(error);
  return event;
}

}  // namespace

HANDLE QuitEvent(std::string* warning) {
  if (!g_quitEvent) {
    g_quitEvent = CreateEndEvent(warning);
    if (!g_quitEvent) g_quitEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  }
  return g_quitEvent;
}
