// The real box behind ShowMessage; linked into the program, not into the
// unit tests.
#include "app/globals.h"
#include "app/show_message.h"

void ShowMessageText(UINT type, const char* text) {
  MessageBoxA(g_mainWindow, text, "Korvane", type);
}
