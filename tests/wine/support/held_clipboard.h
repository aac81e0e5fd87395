#pragma once
// korvane_clipboard_holder (clipboard_holder.cpp) started by the test:
// another program holding the clipboard open.
#include <windows.h>

#include <string>

#include "support/child_process.h"

class ClipboardHolder {
 public:
  // Starts it with "HOLD_MS [EMPTY_AT_MS]" and waits until it holds the
  // clipboard. The waits answer this thread's messages: the holder may be
  // waiting on the test window, which owns the clipboard.
  explicit ClipboardHolder(const std::string& arguments);
  // Ends it, by its handle, if it still runs.
  ~ClipboardHolder();
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;

  // Its exit code (0: it held the clipboard as asked), or -1 while it runs.
  int WaitExit(DWORD timeoutMs);

  bool holds = false;

 private:
  HANDLE ready_ = nullptr;
  ChildProcess process_;
};

// Whether the clipboard is free this moment, tried once.
bool ClipboardOpensAtOnce();
