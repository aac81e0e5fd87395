#include "peer_options.h"

#include <cctype>
#include <cstring>

#include "end_event_name.h"

namespace {

constexpr size_t kMaxPipeName = 256;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool EqualsNoCase(const std::string& text, const char* word) {
  if (text.size() != std::strlen(word)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return true;
}

// Whether a file name, the last part of a path, is one that Windows opens as
// a device whatever folder it is in: CON, PRN, AUX, NUL, COM1-9 or LPT1-9,
// with any extension or stream after it and spaces before that, with the
// trailing dots and spaces Windows drops; and CONIN$ and CONOUT$, which
// CreateFile opens as the console.
bool IsDeviceFileName(std::string name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (EqualsNoCase(name, "CONIN$") || EqualsNoCase(name, "CONOUT$")) return true;
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (EqualsNoCase(name, "CON") || EqualsNoCase(name, "PRN") || EqualsNoCase(name, "AUX") ||
      EqualsNoCase(name, "NUL")) {
    return true;
  }
  return name.size() == 4 && name[3] >= '1' && name[3] <= '9' &&
         (EqualsNoCase(name.substr(0, 3), "COM") || EqualsNoCase(name.substr(0, 3), "LPT"));
}

bool IsDriveColon(const std::string& text) {
  return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

// Whether a path leads to a device rather than a file: a device's name as
// its last part; any path in the \\.\ or \\?\ namespaces (either slash)
// but one on a drive (\\?\C:\...) or a share (\\?\UNC\...); and a pipe
// or mailslot on another machine (\\server\pipe\...). Opening a device can
// take a serial port or answer another program's pipe, and what fails then
// says nothing of a device, so these are refused before anything is opened.
bool IsDevicePath(const std::string& path) {
  std::string rest = path;
  bool unc = rest.size() > 2 && IsSeparator(rest[0]) && IsSeparator(rest[1]);
  if (unc) {
    rest = rest.substr(2);
    if (!rest.empty() && (rest[0] == '.' || rest[0] == '?') &&
        (rest.size() == 1 || IsSeparator(rest[1]))) {
      rest = rest.substr(rest.size() == 1 ? 1 : 2);
      unc = rest.size() > 3 && EqualsNoCase(rest.substr(0, 3), "UNC") && IsSeparator(rest[3]);
      if (unc) {
        rest = rest.substr(4);
      } else if (!IsDriveColon(rest) || rest.size() < 3 || !IsSeparator(rest[2])) {
        return true;
      }
    }
  }
  if (unc) {
    // \\server\share\...: the share's name is the second part.
    const size_t server = rest.find_first_of("\\/");
    if (server != std::string::npos) {
      const size_t end = rest.find_first_of("\\/", server + 1);
      const std::string share =
          rest.substr(server + 1, end == std::string::npos ? std::string::npos : end - server - 1);
      if (EqualsNoCase(share, "PIPE") || EqualsNoCase(share, "MAILSLOT")) return true;
    }
  }
  const size_t last = rest.find_last_of("\\/");
  // "C:nul" is nul in the drive's current folder.
  const size_t start = last != std::string::npos ? last + 1 : IsDriveColon(rest) ? 2 : 0;
  return IsDeviceFileName(rest.substr(start));
}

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

// --help and --version stand last: anything after them is a mistake, not
// something to ignore.
bool NothingFollows(int argc, const char* const* argv, int at, std::string* error) {
  if (at + 1 >= argc) return true;
  *error = std::string(argv[at]) + " takes no argument: " + argv[at + 1];
  return false;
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
      if (!NothingFollows(argc, argv, at, error)) return false;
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
      if (!NothingFollows(argc, argv, at, error)) return false;
      options->help = true;
      return true;
    } else if (name == "--version") {
      if (!NothingFollows(argc, argv, at, error)) return false;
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
      if (IsDevicePath(options->logPath)) {
        *error = "--log needs a file, not a device: " + options->logPath;
        return false;
      }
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
         "until Ctrl+C or Ctrl+Break is pressed, the console is closed, or its\n"
         "end event " KORVANE_PEER_END_EVENT_PREFIX
         "PID (PID: its process id) is set.\n"
         "\n"
         "  demo            a frame, a clock and every key you type, in hex;\n"
         "                  type 8 or 1 in the display for 80 or 132 columns\n"
         "  cat [FILE|-]    shows FILE, or standard input (- or no FILE), following\n"
         "                  its end; Page Up, Page Down and the arrows scroll back\n"
         "\n"
         "  --pipe NAME     serve NAME instead of \\\\.\\pipe\\korvane (a NAME without\n"
         "                  a leading backslash goes under \\\\.\\pipe\\)\n"
         "  --log FILE      append every byte the display sends to FILE; a device\n"
         "                  (CON, NUL, COM1, nul.txt, \\\\.\\...) is refused\n"
         "  --columns N     80 or 132 (default) columns to start with\n"
         "  --              ends the options: what follows is the command and its FILE\n"
         "\n"
         "An option's value may also follow it after '=', as in --log=keys.bin.\n"
         "--help and --version come last: nothing may follow them.\n"
         "\n"
         "cat lays its text out byte by byte (values in hex): 0A (LF) ends a line,\n"
         "so CR LF ends it once; a lone 0D (CR) returns to the start of the line;\n"
         "09 (tab) goes to the next multiple of 8. Every other byte below 20, and\n"
         "7F, shows as '.' (backspace and ESC too); 20 to 7E and 80 to FF show as\n"
         "themselves, in the ANSI code page. Lines are cut at the screen's width.\n"
         "\n"
         "Exit codes: 0 ended by the user, 1 a file or the pipe failed,\n"
         "2 bad arguments, 3 another program still serves the pipe after 2 s.\n";
}
