#pragma once
// The command line of korvane-peer.
#include <string>

#include "korvane_peer.h"

enum class PeerCommand { kNone, kDemo, kCat };

constexpr char kDefaultPipeName[] = "\\\\.\\pipe\\korvane";

struct PeerOptions {
  PeerCommand command = PeerCommand::kNone;
  bool help = false;
  bool version = false;
  std::string pipeName = kDefaultPipeName;
  std::string logPath;  // empty: no log
  std::string input;    // cat: a file name, or "-" for standard input
  int columns = KORVANE_WIDE_COLUMNS;
};

// Options may come before or after the command, until "--", after which
// everything is the command and its file. A value may follow its option as
// the next argument or after "=" ("--log=FILE"). A pipe name without a
// leading backslash is taken as a name under \\.\pipe\. --help and
// --version end the parsing, and nothing may follow them. A --log that
// names a device (CON, \\.\COM1, C:\logs\nul.log) is refused. On failure
// error says, in one line, what was wrong.
bool ParsePeerOptions(int argc, const char* const* argv, PeerOptions* options, std::string* error);

const char* PeerUsage();
