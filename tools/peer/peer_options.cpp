#include "peer_options.h"

#include <cstring>

namespace {

constexpr size_t kMaxPipeName = 256;

// The value of an option given as "--name VALUE" or "--name=VALUE"; inline
// is what followed the "=", or null.
bool TakeValue(int argc, const char* const* argv, int* at, const std::string& name,
               const char* inlineValue, std::string* value, std::string* error) {
  if (inlineValue) {
    *value = inlineValue;
  } else if (*at + 1 < argc) {
    *value = argv[++*at];
  } else {
    value->clear();
  }
  if (value->empty()) {
    *error = name + " needs a value";
    return false;
  }
  return true;
}

}  // namespace

bool ParsePeerOptions(int argc, const char* const* argv, PeerOptions* options, std::string* error) {
  *options = PeerOptions();
  std::string positional[3];
  int positionals = 0;
  bool optionsEnded = false;
  for (int at = 1; at < argc; ++at) {
    const std::string arg = argv[at];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg == "/?") {
      options->help = true;
      return true;
    }
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (positionals == 3) {
        *error = "too many arguments";
        return false;
      }
      positional[positionals++] = arg;
      continue;
    }
    // "--name=value" is "--name value".
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const char* inlineValue = equals == std::string::npos ? nullptr : argv[at] + equals + 1;
    std::string value;
    if (inlineValue && (name == "--help" || name == "--version")) {
      *error = name + " takes no value";
      return false;
    } else if (name == "--help" || name == "-h") {
      options->help = true;
      return true;
    } else if (name == "--version") {
      options->version = true;
      return true;
    } else if (name == "--pipe") {
      if (!TakeValue(argc, argv, &at, name, inlineValue, &value, error)) return false;
      options->pipeName = value[0] == '\\' ? value : "\\\\.\\pipe\\" + value;
      if (options->pipeName.size() >= kMaxPipeName) {
        *error = "pipe name too long";
        return false;
      }
    } else if (name == "--log") {
      if (!TakeValue(argc, argv, &at, name, inlineValue, &options->logPath, error)) return false;
    } else if (name == "--columns") {
      if (!TakeValue(argc, argv, &at, name, inlineValue, &value, error)) return false;
      if (value == std::to_string(KORVANE_NARROW_COLUMNS)) {
        options->columns = KORVANE_NARROW_COLUMNS;
      } else if (value == std::to_string(KORVANE_WIDE_COLUMNS)) {
        options->columns = KORVANE_WIDE_COLUMNS;
      } else {
        *error = "--columns takes 80 or 132, not " + value;
        return false;
      }
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  if (positionals == 0) {
    *error = "no command given";
    return false;
  }
  if (positional[0] == "demo") {
    options->command = PeerCommand::kDemo;
    if (positionals > 1) {
      *error = "demo takes no argument: " + positional[1];
      return false;
    }
  } else if (positional[0] == "cat") {
    options->command = PeerCommand::kCat;
    if (positionals > 2) {
      *error = "cat takes one file at most";
      return false;
    }
    options->input = positionals == 2 ? positional[1] : "-";
  } else {
    *error = "unknown command " + positional[0];
    return false;
  }
  return true;
}

const char* PeerUsage() {
  return "usage: korvane-peer [options] demo\n"
         "       korvane-peer [options] cat [FILE|-]\n"
         "       korvane-peer --help | --version\n"
         "\n"
         "Serves the Korvane display over a named pipe, one display at a time,\n"
         "until Ctrl+C or Ctrl+Break is pressed or the console is closed.\n"
         "\n"
         "  demo            a frame, a clock and every key you type, in hex;\n"
         "                  type 8 or 1 in the display for 80 or 132 columns\n"
         "  cat [FILE|-]    shows FILE, or standard input (- or no FILE), following\n"
         "                  its end; Page Up, Page Down and the arrows scroll back\n"
         "\n"
         "  --pipe NAME     serve NAME instead of \\\\.\\pipe\\korvane (a NAME without\n"
         "                  a leading backslash goes under \\\\.\\pipe\\)\n"
         "  --log FILE      append every byte the display sends to FILE\n"
         "  --columns N     80 or 132 (default) columns to start with\n"
         "  --              ends the options: what follows is the command and its FILE\n"
         "\n"
         "An option's value may also follow it after '=', as in --log=keys.bin.\n"
         "\n"
         "Exit codes: 0 ended by the user, 1 a file or the pipe failed,\n"
         "2 bad arguments, 3 another program already serves the pipe.\n";
}
