#include "pipe_security.h"

#include <sddl.h>

#include <cstring>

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
    const size_t written = std::strlen(sid);
    ok = written < size;
    if (ok) std::memcpy(text, sid, written + 1);
    if (!ok) *error = ERROR_INSUFFICIENT_BUFFER;
    LocalFree(sid);
  }
  return ok;
}

}  // namespace

PSECURITY_DESCRIPTOR MakeUserOnlyDescriptor(DWORD* error) {
  char sid[192];
  if (!CurrentUserSid(sid, sizeof sid, error)) return nullptr;
  // Pieced together by hand: snprintf would bring mingw's C++ overload of
  // it, a global name, into the library.
  const char* const pieces[] = {"O:", sid, "D:P(A;;GA;;;", sid, ")(A;;GA;;;SY)(A;;GA;;;BA)"};
  char descriptor[640];
  size_t length = 0;
  for (const char* piece : pieces) {
    const size_t add = std::strlen(piece);
    if (length + add >= sizeof descriptor) {
      *error = ERROR_INSUFFICIENT_BUFFER;
      return nullptr;
    }
    std::memcpy(descriptor + length, piece, add);
    length += add;
  }
  descriptor[length] = '\0';
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor, SDDL_REVISION_1, &security,
                                                            nullptr)) {
    *error = GetLastError();
    return nullptr;
  }
  return security;
}

}  // namespace peer_library
