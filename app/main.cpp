// Process entry. The command line and the show state are not used: the
// window shows itself when the peer connects.
#include <windows.h>

#include "app/program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return RunKorvane(instance);
}
