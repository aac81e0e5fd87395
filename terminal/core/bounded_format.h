#pragma once
// printf-style formatting into a fixed buffer, cut to fit and always
// terminated. On Windows it formats with the system's msvcrt, so that the
// program does not carry a formatting library of its own.
#include <cstdarg>
#include <cstddef>

void FormatTextV(char* out, size_t capacity, const char* format, va_list arguments);
void FormatText(char* out, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
