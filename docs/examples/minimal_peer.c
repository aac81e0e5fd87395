/* minimal_peer.c: the smallest correct peer for Korvane, in plain C, on the
   raw pipe. (The peer library, korvane_peer.h, does all of this for you.)

   It serves the pipe \\.\pipe\korvane, draws one screen with the four
   sequences, and prints in hex every key the display sends, one display
   after another, until Ctrl+C. Typing 1 or 8 in Korvane redraws the screen
   at 132 or 80 columns.

   One thread and plain blocking calls are enough for a peer that only
   answers keys. The pipe's out-buffer is 0 bytes, so each write ends only
   when the display has read it: the peer never runs ahead of the display,
   and the keys typed meanwhile wait in the pipe's in-buffer. A write or a
   read that fails means the display has gone: the peer waits for the next.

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

/* One small write. It ends when the display has read every byte, and fails
   when the display has gone. */
static BOOL Send(HANDLE pipe, const char *bytes) {
  DWORD length = (DWORD)strlen(bytes), written;
  return WriteFile(pipe, bytes, length, &written, NULL) && written == length;
}

/* The width, a clear, then every line placed with a cursor move: Korvane
   has no line breaks, and the clear leaves the cursor where it was. The
   cursor, a blinking underscore, is parked at the start of a blank row. */
static BOOL DrawScreen(HANDLE pipe, int columns) {
  return Send(pipe, columns == 132 ? "\033[?3h" : "\033[?3l") && Send(pipe, "\033[2J") &&
         Send(pipe, "\033[1;1HKorvane minimal peer") &&
         Send(pipe, "\033[3;1HType here: the keys show in the peer's console.") &&
         Send(pipe, "\033[4;1HType 1 for 132 columns, 8 for 80.") &&
         Send(pipe, columns == 132 ? "\033[24;1H132 columns" : "\033[24;1H80 columns") &&
         Send(pipe, "\033[6;1H");
}

/* How many bytes the key at the start of `bytes` takes. ESC [ and one of
   5 6 A B C D is Page Up, Page Down or an arrow, three bytes; any other byte
   is a key of its own (ESC alone is the Escape key). 0 when the bytes end
   inside what may be a three-byte key and `more` bytes are waiting. */
static DWORD KeyLength(const unsigned char *bytes, DWORD count, BOOL more) {
  if (bytes[0] != 0x1B || (count >= 2 && bytes[1] != '[')) return 1;
  if (count < 3) return more ? 0 : 1;
  return memchr("56ABCD", bytes[2], 6) ? 3 : 1;
}

/* Serves one display until it goes. A read may bring several keys, and may
   end inside one: its start is kept for the next read. */
static void Serve(HANDLE pipe) {
  unsigned char keys[64];
  DWORD kept = 0, got, waiting, i, length, j;
  if (!DrawScreen(pipe, 80)) return;
  while (ReadFile(pipe, keys + kept, sizeof keys - kept, &got, NULL)) {
    BOOL more = PeekNamedPipe(pipe, NULL, 0, NULL, &waiting, NULL) && waiting > 0;
    int columns = 0; /* the last 1 or 8: only the newest screen is drawn */
    got += kept;
    for (i = 0; i < got; i += length) {
      length = KeyLength(keys + i, got - i, more);
      if (length == 0) break;
      printf("key:");
      for (j = 0; j < length; ++j) printf(" %02X", keys[i + j]);
      printf("\n");
      if (length == 1 && (keys[i] == '1' || keys[i] == '8')) columns = keys[i] == '1' ? 132 : 80;
    }
    kept = got - i;
    memmove(keys, keys + i, kept);
    fflush(stdout);
    if (columns != 0 && !DrawScreen(pipe, columns)) return;
  }
}

int main(void) {
  SECURITY_ATTRIBUTES security = {sizeof security, UserOnlyDescriptor(), FALSE};
  HANDLE pipe;
  if (!security.lpSecurityDescriptor) {
    fprintf(stderr, "minimal_peer: no security descriptor (error %lu)\n", GetLastError());
    return 1;
  }
  /* The first instance only, so that nobody else can serve the name beside
     us; one display at a time; local clients only; a byte stream; no
     out-buffer, 512 bytes of in-buffer for the keys. */
  pipe = CreateNamedPipeA(PIPE_NAME, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                              PIPE_REJECT_REMOTE_CLIENTS,
                          1, 0, 512, 0, &security);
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
    fflush(stdout);
    Serve(pipe);
    printf("display left (error %lu)\n", GetLastError());
    DisconnectNamedPipe(pipe);
  }
}
