#include "app/show_message.h"

#include <cstdarg>
#include <cstdio>

#include "app/globals.h"

void ShowMessage(UINT type, const char* format, ...) {
  char text[kShowMessageCapacity];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  MessageBoxA(g_mainWindow, text, "Korvane", type);
}
