// The unit tests' ShowMessageText: each report is recorded, and no modal box
// opens.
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

void ShowMessageText(UINT type, const char* text) {
  RecordedMessages().push_back({type, text});
  if (WhileOpen()) WhileOpen()();
}
