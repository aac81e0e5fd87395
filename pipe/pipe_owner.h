#pragma once
// Whom the program trusts to serve its pipe. The peer receives the user's
// keys, so a pipe created first by another account must be refused.
#include <windows.h>

// True when owner is the user itself, the user's default owner for new
// objects, LocalSystem or the Administrators group. A null owner is taken as
// trusted: Wine reports none for a pipe made with default security, which no
// Windows object lacks.
bool IsTrustedPipeOwner(PSID owner, PSID tokenUser, PSID tokenDefaultOwner);

// Reads the owner of an open pipe handle and the current token, and decides.
bool PipeHasTrustedOwner(HANDLE pipe);
