/* The library's version and a pipe served for a moment: prints the version
 * and korvane_open's status text; exit code 0 when the version is the
 * header's and the pipe was served. */
#include <stdio.h>
#include <string.h>

#include "korvane_peer.h"

int main(void) {
  korvane_peer* peer = NULL;
  const int status = korvane_open("\\\\.\\pipe\\korvane-sdk-consumer", &peer, NULL);
  printf("%s %s\n", korvane_version(), korvane_status_text(status));
  korvane_close(peer);
  return strcmp(korvane_version(), KORVANE_PEER_VERSION) == 0 && status == KORVANE_OK ? 0 : 1;
}
