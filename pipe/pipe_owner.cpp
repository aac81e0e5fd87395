/*
 * Accepts or refuses an open pipe by its owner's SID, matched against the process token's user and
 * default owner, then SYSTEM and Administrators.
 */
#include "pipe/pipe_owner.h"

#include <aclapi.h>

bool IsTrustedPipeOwner(PSID owner, PSID tokenUser, PSID tokenDefaultOwner) {
  if (!owner) return true;
  // EqualSid needs valid SIDs, so a malformed owner is refused before any comparison.
  if (!IsValidSid(owner)) return false;
  if (tokenUser && EqualSid(owner, tokenUser)) return true;
  if (tokenDefaultOwner && EqualSid(owner, tokenDefaultOwner)) return true;
  return IsWellKnownSid(owner, WinLocalSystemSid) ||
         IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
}

namespace {

// Token information in a fixed buffer: no allocation.
struct TokenSid {
  // The pointer the system fills in leads to a SID stored further on in these same bytes.
  union {
    TOKEN_USER user;
    TOKEN_OWNER owner;
    BYTE bytes[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  };
};

}  // namespace

bool PipeHasTrustedOwner(HANDLE pipe) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  HANDLE token = nullptr;
  TokenSid user = {};
  TokenSid defaultOwner = {};
  DWORD size = 0;
  bool haveUser = false;
  bool haveOwner = false;
  // When a token query fails, its SID is passed as null and that comparison is skipped.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    haveUser = GetTokenInformation(token, TokenUser, &user, sizeof user, &size) != 0;
    haveOwner =
        GetTokenInformation(token, TokenOwner, &defaultOwner, sizeof defaultOwner, &size) != 0;
    CloseHandle(token);
  }
  const bool trusted = IsTrustedPipeOwner(owner, haveUser ? user.user.User.Sid : nullptr,
                                          haveOwner ? defaultOwner.owner.Owner : nullptr);
  // owner points into descriptor, so this is freed only after the decision.
  LocalFree(descriptor);
  return trusted;
}
