/* minimal_peer.c: the smallest correct peer for Korvane, in plain C.

   It serves the pipe \\.\pipe\korvane, draws one screen with the four
   sequences, and prints in hex every key the display sends, one display
   after another, until Ctrl+C. Typing 1 or 8 in Korvane redraws the screen
   at 132 or 80 columns.

   Build with mingw-w64:  i686-w64-mingw32-gcc -O2 -o minimal_peer.exe minimal_peer.c -ladvapi32
   or with Visual C++:    cl minimal_peer.c advapi32.lib
*/
#include <windows.h>
#include <sddl.h>
#include <stdio.h>
#include <string.h>

#define PIPE_NAME "\\\\.\\pipe\\korvane"

/* A descriptor that lets only this user (and the system and the
   administrators) open the pipe, with the user as its owner. */
static PSECURITY_DESCRIPTOR UserOnlyDescriptor(void) {
  HANDLE token;
  DWORD user[64], size; /* a TOKEN_USER, suitably aligned */
  char *sid = NULL, sddl[400];
  PSECURITY_DESCRIPTOR descriptor = NULL;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return NULL;
  if (GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
      ConvertSidToStringSidA(((TOKEN_USER *)user)->User.Sid, &sid)) {
    _snprintf(sddl, sizeof sddl, "O:%sD:P(A;;GA;;;%s)(A;;GA;;;SY)(A;;GA;;;BA)", sid, sid);
    sddl[sizeof sddl - 1] = 0;
    ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, NULL);
    LocalFree(sid);
  }
  CloseHandle(token);
  return descriptor;
}

static BOOL Send(HANDLE pipe, const char *bytes) {
  DWORD written;
  return WriteFile(pipe, bytes, (DWORD)strlen(bytes), &written, NULL) && written == strlen(bytes);
}

/* The width, a clear, then every line placed with a cursor move: Korvane
   has no line breaks, and the clear leaves the cursor where it was. */
static void DrawScreen(HANDLE pipe, int columns) {
  Send(pipe, columns == 132 ? "\033[?3h" : "\033[?3l");
  Send(pipe, "\033[2J");
  Send(pipe, "\033[1;1HKorvane minimal peer");
  Send(pipe, "\033[3;1HType here: the keys show in the peer's console.");
  Send(pipe, "\033[4;1HType 1 for 132 columns, 8 for 80.");
  Send(pipe, columns == 132 ? "\033[24;1H132 columns" : "\033[24;1H80 columns");
  Send(pipe, "\033[6;1H");
}

int main(void) {
  SECURITY_ATTRIBUTES security = {sizeof security, UserOnlyDescriptor(), FALSE};
  HANDLE pipe;
  if (!security.lpSecurityDescriptor) {
    fprintf(stderr, "minimal_peer: no security descriptor (error %lu)\n", GetLastError());
    return 1;
  }
  /* The first instance only, so that nobody else can serve the name beside
     us; one display at a time; local clients only; a byte stream. */
  pipe = CreateNamedPipeA(PIPE_NAME, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                              PIPE_REJECT_REMOTE_CLIENTS,
                          1, 4096, 4096, 0, &security);
  LocalFree(security.lpSecurityDescriptor);
  if (pipe == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError(); /* Windows says access denied, Wine busy */
    if (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY)
      fprintf(stderr, "minimal_peer: another program already serves %s\n", PIPE_NAME);
    else
      fprintf(stderr, "minimal_peer: cannot create %s (error %lu)\n", PIPE_NAME, error);
    return 1;
  }
  for (;;) {
    unsigned char keys[64];
    DWORD got, i;
    printf("waiting for Korvane on %s\n", PIPE_NAME);
    fflush(stdout);
    if (!ConnectNamedPipe(pipe, NULL)) {
      DWORD error = GetLastError();
      if (error == ERROR_NO_DATA) { /* it came and went already */
        DisconnectNamedPipe(pipe);
        continue;
      }
      if (error != ERROR_PIPE_CONNECTED) { /* connected before the call: fine */
        fprintf(stderr, "minimal_peer: cannot wait for a display (error %lu)\n", error);
        return 1;
      }
    }
    printf("display connected\n");
    DrawScreen(pipe, 80);
    /* The screen is small enough for the pipe's buffer, so these writes do
       not wait for the display. A read fails when the display goes. */
    while (ReadFile(pipe, keys, sizeof keys, &got, NULL)) {
      printf("key:");
      for (i = 0; i < got; ++i) printf(" %02X", keys[i]);
      printf("\n");
      fflush(stdout);
      if (got == 1 && (keys[0] == '1' || keys[0] == '8')) DrawScreen(pipe, keys[0] == '1' ? 132 : 80);
    }
    printf("display left\n");
    DisconnectNamedPipe(pipe);
  }
}
