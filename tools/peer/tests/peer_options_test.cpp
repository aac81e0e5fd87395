/*
 * Holds the command line parser to exact results, mostly in tables of argument lists. Parse runs
 * the parser on one list and returns its verdict, options and error text together, which the tests
 * then compare. Accepted lines and their defaults come first, then help and version, then log
 * paths that name devices or merely look like them, and last the refusals. Error texts are
 * compared whole, so rewording a message in the parser means changing the rows here.
 */
#include "peer_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
  bool ok;
  PeerOptions options;
  std::string error;
};

Parsed Parse(std::vector<const char*> args) {
  // The parser gets the program's name as argument 0, as main would. Unlike main's array, this one
  // has no null pointer after the last argument, so the parser has to go by the count.
  args.insert(args.begin(), "korvane-peer");
  Parsed parsed;
  parsed.ok =
      ParsePeerOptions(static_cast<int>(args.size()), args.data(), &parsed.options, &parsed.error);
  return parsed;
}

TEST(PeerOptions, AcceptsTheCommandsAndOptions) {
  // Rows without options show the defaults: the pipe korvane, no log and 132 columns. The input is
  // "-" for a cat without a file and empty for demo. A bare pipe name gets the prefix, so test-1
  // becomes \\.\pipe\test-1, while a full name is kept as it is. An inline value starts after the
  // first "=", so --log=a=b names the log a=b.
  struct {
    std::vector<const char*> args;
    PeerCommand command;
    const char* pipe;
    const char* log;
    const char* input;
    int columns;
  } cases[] = {
      {{"demo"}, PeerCommand::kDemo, "\\\\.\\pipe\\korvane", "", "", 132},
      {{"cat"}, PeerCommand::kCat, "\\\\.\\pipe\\korvane", "", "-", 132},
      {{"cat", "-"}, PeerCommand::kCat, "\\\\.\\pipe\\korvane", "", "-", 132},
      {{"cat", "notes.txt"}, PeerCommand::kCat, "\\\\.\\pipe\\korvane", "", "notes.txt", 132},
      {{"--log", "keys.bin", "demo"},
       PeerCommand::kDemo,
       "\\\\.\\pipe\\korvane",
       "keys.bin",
       "",
       132},
      {{"demo", "--log", "keys.bin"},
       PeerCommand::kDemo,
       "\\\\.\\pipe\\korvane",
       "keys.bin",
       "",
       132},
      {{"--pipe", "test-1", "demo"}, PeerCommand::kDemo, "\\\\.\\pipe\\test-1", "", "", 132},
      {{"--pipe", "\\\\.\\pipe\\other", "cat", "a"},
       PeerCommand::kCat,
       "\\\\.\\pipe\\other",
       "",
       "a",
       132},
      {{"--columns", "80", "demo"}, PeerCommand::kDemo, "\\\\.\\pipe\\korvane", "", "", 80},
      {{"cat", "x", "--columns", "132"}, PeerCommand::kCat, "\\\\.\\pipe\\korvane", "", "x", 132},
      // A value after "=".
      {{"--log=keys.bin", "demo"}, PeerCommand::kDemo, "\\\\.\\pipe\\korvane", "keys.bin", "", 132},
      {{"demo", "--log=a=b"}, PeerCommand::kDemo, "\\\\.\\pipe\\korvane", "a=b", "", 132},
      {{"--pipe=test-2", "--columns=80", "cat"},
       PeerCommand::kCat,
       "\\\\.\\pipe\\test-2",
       "",
       "-",
       80},
      // "--" ends the options: a file may then start with a dash.
      {{"--", "demo"}, PeerCommand::kDemo, "\\\\.\\pipe\\korvane", "", "", 132},
      {{"--columns", "80", "--", "cat", "-x"},
       PeerCommand::kCat,
       "\\\\.\\pipe\\korvane",
       "",
       "-x",
       80},
      {{"cat", "--", "--log"}, PeerCommand::kCat, "\\\\.\\pipe\\korvane", "", "--log", 132},
      {{"cat", "--", "--"}, PeerCommand::kCat, "\\\\.\\pipe\\korvane", "", "--", 132},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    // Needs at least one argument in each row, since front and back of an empty list are
    // undefined.
    const std::string where = c.args.front() + std::string(" ... ") + c.args.back();
    // An ASSERT, because the options of a refused line are not worth comparing; it ends the whole
    // test, so later rows do not run.
    ASSERT_TRUE(parsed.ok) << where << ": " << parsed.error;
    EXPECT_FALSE(parsed.options.help) << where;
    EXPECT_EQ(parsed.options.command, c.command) << where;
    EXPECT_EQ(parsed.options.pipeName, c.pipe) << where;
    EXPECT_EQ(parsed.options.logPath, c.log) << where;
    EXPECT_EQ(parsed.options.input, c.input) << where;
    EXPECT_EQ(parsed.options.columns, c.columns) << where;
  }
}

TEST(PeerOptions, HelpWinsOverEverythingElse) {
  for (const char* flag : {"--help", "-h", "/?"}) {
    // "bogus" alone would be an unknown command; a help flag after it turns the line into a good
    // one.
    const Parsed parsed = Parse({"bogus", flag});
    EXPECT_TRUE(parsed.ok) << flag;
    EXPECT_TRUE(parsed.options.help) << flag;
  }
  EXPECT_NE(std::string(PeerUsage()).find("korvane-peer [options] cat [FILE|-]"),
            std::string::npos);
  // What else ends it, by the name the installer sets.
  EXPECT_NE(std::string(PeerUsage()).find("end event Local\\korvane-peer-end-PID"),
            std::string::npos);
  // After "--" nothing is an option.
  EXPECT_FALSE(Parse({"cat", "--", "--help"}).options.help);
}

TEST(PeerOptions, VersionWinsLikeHelp) {
  // The first list spells out its type so that the compiler can deduce the type of the whole; the
  // braced ones after it are converted.
  for (std::vector<const char*> args :
       {std::vector<const char*>{"--version"}, {"demo", "--version"}, {"bogus", "--version"}}) {
    const Parsed parsed = Parse(args);
    EXPECT_TRUE(parsed.ok) << args.back();
    EXPECT_TRUE(parsed.options.version);
    EXPECT_FALSE(parsed.options.help);
  }
  EXPECT_FALSE(Parse({"demo"}).options.version);
}

// Whatever follows --help or --version is a mistake to report, not to skip.
TEST(PeerOptions, NothingMayFollowHelpOrVersion) {
  // The message names the flag as it was typed, -h and not --help, and the first argument after
  // it: in the last row --log is reported, not x. An empty argument counts too, which leaves the
  // message ending in a space.
  struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--help", "--bogus"}, "--help takes no argument: --bogus"},
      {{"--help", "cat"}, "--help takes no argument: cat"},
      {{"--help", "--version"}, "--help takes no argument: --version"},
      {{"--help", "--"}, "--help takes no argument: --"},
      {{"--help", ""}, "--help takes no argument: "},
      {{"-h", "demo"}, "-h takes no argument: demo"},
      {{"/?", "x"}, "/? takes no argument: x"},
      {{"--version", "extra"}, "--version takes no argument: extra"},
      {{"--version", "--help"}, "--version takes no argument: --help"},
      {{"demo", "--version", "demo"}, "--version takes no argument: demo"},
      {{"--columns", "80", "--help", "--log", "x"}, "--help takes no argument: --log"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.error;
    EXPECT_EQ(parsed.error, c.error);
    // The flag was read before the mistake was found, yet a refused line must leave both false.
    EXPECT_FALSE(parsed.options.help) << c.error;
    EXPECT_FALSE(parsed.options.version) << c.error;
  }
  // Last, after other arguments, they still win.
  for (std::vector<const char*> args : {std::vector<const char*>{"--columns", "80", "--help"},
                                        {"cat", "a", "-h"},
                                        {"demo", "/?"}}) {
    const Parsed parsed = Parse(args);
    EXPECT_TRUE(parsed.ok) << args.back() << ": " << parsed.error;
    EXPECT_TRUE(parsed.options.help) << args.back();
  }
}

// A log that names a device is refused before anything is opened: a
// device's name as the last part of the path, the \\.\ and \\?\ namespaces
// but for a drive or a share, and another machine's pipes and mailslots.
TEST(PeerOptions, RefusesALogThatIsADevice) {
  struct Group {
    const char* what;
    std::vector<const char*> paths;
  };
  const Group devices[] = {
      {"a device's name, in any case",
       {"CON", "con", "Con", "PRN", "AUX", "NUL", "nul", "COM1", "com5", "COM9", "LPT1", "lpt9"}},
      {"with an extension or a stream after it",
       {"con.txt", "NUL.log", "com1.tar.gz", "aux:", "nul:x", "con .txt", "com1  .log"}},
      {"with the trailing dots and spaces Windows drops",
       {"nul.", "con ", "aux. . ", "con.txt.", "lpt3..."}},
      {"the console by CreateFile's names", {"CONIN$", "conout$", "CONOUT$ ."}},
      {"the last part of a path, either slash, or after a drive",
       {"C:\\logs\\nul.log", "C:/logs/con", "logs\\aux.txt", "..\\PRN", "C:nul", "d:COM2.bin",
        "\\\\server\\share\\nul", "\\\\?\\C:\\logs\\con.txt"}},
      {"the device namespaces",
       {"\\\\.\\COM1", "\\\\.\\pipe\\korvane", "\\\\.\\PhysicalDrive0", "\\\\.\\C:", "\\\\.\\",
        "\\\\.", "//./COM1", "\\\\?\\GLOBALROOT\\Device\\Null", "\\\\?\\COM1", "//?/pipe/x",
        "\\\\?\\C:", "\\\\?\\UNC\\server\\pipe\\x"}},
      {"another machine's pipes and mailslots",
       {"\\\\server\\pipe\\korvane", "//host/PIPE/x", "\\\\host\\mailslot\\m"}},
  };
  for (const Group& group : devices) {
    for (const char* path : group.paths) {
      // Kept in a variable because the argument list below holds just a pointer into it, which
      // must stay good until Parse returns.
      const std::string inlineArg = std::string("--log=") + path;
      // Each path is tried both as a separate value and after "=", before one command and after
      // the other.
      for (const std::vector<const char*>& args :
           {std::vector<const char*>{"--log", path, "demo"}, {"cat", inlineArg.c_str()}}) {
        const Parsed parsed = Parse(args);
        EXPECT_FALSE(parsed.ok) << group.what << ": " << path;
        // The path comes back in the message as it was typed, with its case, slashes and trailing
        // dots.
        EXPECT_EQ(parsed.error, std::string("--log needs a file, not a device: ") + path);
      }
    }
  }
  // Near misses, which keep the device check from growing too wide. COM and LPT need a single
  // digit from 1 to 9, so COM0 and COM10 are files. CONIN$ stops being the console once it has an
  // extension. In "file:con" the name is what stands before the colon. A share called pipes, or a
  // server called pipe, is an ordinary one.
  const Group files[] = {
      {"names that only look like devices",
       {"keys.log", "CON1", "COM0", "COM10", "LPT", "LPT0", "lptx", "NULL", "console.log", "xcon",
        "conx.txt", ".con", "_nul", "con-log.txt", "file:con", "CONIN$.log", "conout"}},
      {"a device's name as a folder, not the last part",
       {"C:\\con\\keys.log", "nul/keys.log", "C:\\logs\\com1x"}},
      {"files on a drive or a share, by any prefix",
       {"C:keys.log", "\\\\?\\C:\\logs\\keys.log", "\\\\.\\C:\\logs\\keys.log",
        "\\\\?\\UNC\\server\\share\\keys.log", "\\\\server\\share\\keys.log",
        "\\\\server\\pipes\\keys.log", "\\\\pipe\\share\\keys.log", "pipe\\keys.log"}},
  };
  for (const Group& group : files) {
    for (const char* path : group.paths) {
      const Parsed parsed = Parse({"--log", path, "demo"});
      EXPECT_TRUE(parsed.ok) << group.what << ": " << path << ": " << parsed.error;
      EXPECT_EQ(parsed.options.logPath, path);
    }
  }
}

TEST(PeerOptions, RefusesBadArgumentsWithAReason) {
  // Windows allows 256 characters for a whole pipe name, so 300 are too many even before the
  // prefix. The table keeps a pointer into this string, which must therefore outlive it.
  const std::string longName(300, 'p');
  // The first row passes no arguments at all, which is why the checks below are labelled with the
  // expected error and not with the arguments. An empty value is refused like a missing one.
  // --logfile=x makes sure that --log is not matched as a mere prefix, and after "--" even
  // --verbose is a plain argument, here one too many for demo.
  struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{}, "no command given"},
      {{"show"}, "unknown command show"},
      {{"demo", "extra"}, "demo takes no argument: extra"},
      {{"cat", "a", "b"}, "cat takes one file at most"},
      {{"cat", "a", "b", "c"}, "too many arguments"},
      {{"demo", "--log"}, "--log needs a value"},
      {{"demo", "--log", ""}, "--log needs a value"},
      {{"demo", "--pipe"}, "--pipe needs a value"},
      {{"demo", "--pipe", longName.c_str()}, "pipe name too long"},
      {{"demo", "--columns", "100"}, "--columns takes 80 or 132, not 100"},
      {{"demo", "--verbose"}, "unknown option --verbose"},
      {{"-x", "demo"}, "unknown option -x"},
      {{"demo", "--log="}, "--log needs a value"},
      {{"demo", "--pipe="}, "--pipe needs a value"},
      {{"demo", "--columns=90"}, "--columns takes 80 or 132, not 90"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--version=2"}, "--version takes no value"},
      {{"--logfile=x", "demo"}, "unknown option --logfile=x"},
      {{"--"}, "no command given"},
      {{"demo", "--", "--verbose"}, "demo takes no argument: --verbose"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.error;
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
