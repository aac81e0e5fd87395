// Process entry. The command line gives only the session's mark; the show
// state is not used: the window shows itself when the peer connects.
#include <windows.h>

#include "app/one_instance.h"
#include "app/program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  return RunKorvane(instance, StartedBySession(arguments));
}
