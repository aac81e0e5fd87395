#pragma once
// The unit tests' message box records each report and opens nothing.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct RecordedMessage {
  UINT type;
  std::string text;
};

std::vector<RecordedMessage>& RecordedMessages();
// Runs while a report is "open", where the real box would run its own
// message loop; tests use it to pump messages or look at the state.
void SetWhileMessageOpen(std::function<void()> action);
