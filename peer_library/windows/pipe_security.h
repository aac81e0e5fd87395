#pragma once
// The security of the served pipe: a descriptor owned by the current user
// that lets in the user, SYSTEM and the Administrators and nobody else.
// The display checks the owner of the pipe it opens; the DACL keeps other
// accounts from opening it at all.
#include <windows.h>

namespace peer_library {

// Makes the descriptor; free it with LocalFree. Null on failure, with the
// system's error in *error.
PSECURITY_DESCRIPTOR MakeUserOnlyDescriptor(DWORD* error);

}  // namespace peer_library
