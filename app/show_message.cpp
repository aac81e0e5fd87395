#include "app/show_message.h"

#include <cstdarg>

#include "app/globals.h"
#include "terminal/core/bounded_format.h"

void ShowMessage(UINT type, const char* format, ...) {
  char text[kShowMessageCapacity];
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(text, sizeof text, format, arguments);
  va_end(arguments);
  MessageBoxA(g_mainWindow, text, "Korvane", type);
}
