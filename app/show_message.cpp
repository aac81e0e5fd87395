/*
 * Formats into a stack buffer and passes it to ShowMessageText, which must not keep the pointer.
 */
#include "app/show_message.h"

#include <cstdarg>

#include "terminal/core/bounded_format.h"

void ShowMessage(UINT type, const char* format, ...) {
  char text[kShowMessageCapacity];
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(text, sizeof text, format, arguments);
  va_end(arguments);
  ShowMessageText(type, text);
}
