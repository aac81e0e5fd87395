#pragma once
// The command line of korvane-peer.
#include <string>

enum class PeerCommand { kNone, kDemo, kCat };

constexpr char kDefaultPipeName[] = "\\\\.\\pipe\\korvane";

struct PeerOptions {
  PeerCommand command = PeerCommand::kNone;
  bool help = false;
  std::string pipeName = kDefaultPipeName;
  std::string logPath;  // empty: no log
  std::string input;    // cat: a file name, or "-" for standard input
  int columns = 132;
};

// Options may come before or after the command. A pipe name without a
// leading backslash is taken as a name under \\.\pipe\. On failure error
// says what was wrong.
bool ParsePeerOptions(int argc, const char* const* argv, PeerOptions* options, std::string* error);

const char* PeerUsage();
