#include "pipe_security.h"

#include <sddl.h>

#include <cstdio>

namespace peer_library {

namespace {

// The token's user as a string SID, "S-1-5-21-..."; false on failure.
bool CurrentUserSid(char* text, size_t size, DWORD* error) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    *error = GetLastError();
    return false;
  }
  // TOKEN_USER and the SID after it; a SID is at most 68 bytes.
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } buffer;
  DWORD length = 0;
  char* sid = nullptr;
  bool ok = GetTokenInformation(token, TokenUser, &buffer, sizeof buffer, &length) &&
            ConvertSidToStringSidA(buffer.user.User.Sid, &sid);
  if (!ok) *error = GetLastError();
  CloseHandle(token);
  if (ok) {
    const int written = std::snprintf(text, size, "%s", sid);
    ok = written > 0 && static_cast<size_t>(written) < size;
    if (!ok) *error = ERROR_INSUFFICIENT_BUFFER;
    LocalFree(sid);
  }
  return ok;
}

}  // namespace

PSECURITY_DESCRIPTOR MakeUserOnlyDescriptor(DWORD* error) {
  char sid[192];
  if (!CurrentUserSid(sid, sizeof sid, error)) return nullptr;
  char descriptor[640];
  const int length = std::snprintf(descriptor, sizeof descriptor,
                                   "O:%sD:P(A;;GA;;;%s)(A;;GA;;;SY)(A;;GA;;;BA)", sid, sid);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof descriptor) {
    *error = ERROR_INSUFFICIENT_BUFFER;
    return nullptr;
  }
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor, SDDL_REVISION_1, &security,
                                                            nullptr)) {
    *error = GetLastError();
    return nullptr;
  }
  return security;
}

}  // namespace peer_library
