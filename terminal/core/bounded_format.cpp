#include "terminal/core/bounded_format.h"

#include <cstdio>

void FormatTextV(char* out, size_t capacity, const char* format, va_list arguments) {
  if (capacity == 0) return;
#ifdef _WIN32
  // msvcrt leaves the buffer unterminated when the text fills it: give it
  // one byte less and terminate here.
  _vsnprintf(out, capacity - 1, format, arguments);
  out[capacity - 1] = '\0';
#else
  std::vsnprintf(out, capacity, format, arguments);
#endif
}

void FormatText(char* out, size_t capacity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(out, capacity, format, arguments);
  va_end(arguments);
}
