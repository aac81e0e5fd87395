/*
 * Formats each report as printf does, stores it in a list and then runs the action set by a test.
 * Storing comes first, so the action already finds the report.
 */
#include <cstdarg>
#include <cstdio>

#include "app/show_message.h"
#include "support/recorded_messages.h"

namespace {
std::function<void()>& WhileOpen() {
  static std::function<void()> action;
  return action;
}
}  // namespace

std::vector<RecordedMessage>& RecordedMessages() {
  static std::vector<RecordedMessage> messages;
  return messages;
}

void SetWhileMessageOpen(std::function<void()> action) {
  WhileOpen() = std::move(action);
}

void ShowMessage(UINT type, const char* format, ...) {
  char text[kShowMessageCapacity];
  va_list arguments;
  va_start(arguments, format);
  // Text beyond kShowMessageCapacity - 1 characters is cut.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  RecordedMessages().push_back({type, text});
  if (WhileOpen()) WhileOpen()();
}
