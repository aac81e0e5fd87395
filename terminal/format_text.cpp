#include "terminal/format_text.h"

#include <cstdio>

void FormatTextV(char* out, size_t capacity, const char* format, va_list arguments) {
  if (capacity == 0) return;
  // msvcrt leaves the buffer unterminated when the text fills it: give it
  // one byte less and terminate here.
  _vsnprintf(out, capacity - 1, format, arguments);
  out[capacity - 1] = '\0';
}

void FormatText(char* out, size_t capacity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(out, capacity, format, arguments);
  va_end(arguments);
}
