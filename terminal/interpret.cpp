/*
 * Runs the shared interpreter loop on this screen and its grid.
 */
#include "terminal/interpret_stream.h"
#include "terminal/terminal_screen.h"

// On false, PollLink requests no redraw.
bool TerminalScreen::Interpret(const uint8_t* bytes, int32_t length) {
  return InterpretStream(*this, grid, bytes, length);
}
