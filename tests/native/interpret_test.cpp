// The interpreter over the counting screen: the protocol's edge cases, the
// same inputs cut into calls in every way, the reading of cursor numbers at
// their bounds, and text refused at a cursor outside the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/counting_screen.h"
#include "terminal/core/sequence_decoder.h"

namespace {

using namespace std::string_literals;
using Bytes = std::string;

// Printable ASCII as itself, the escape byte as \e, every other byte as \xHH.
std::string Escaped(const Bytes& bytes) {
  std::string out;
  // Read as unsigned, so that byte 0x80 reaches %02X as 128. Widened from a signed char it would
  // print as FFFFFF80 and overrun the four characters meant for it.
  for (unsigned char b : bytes) {
    char hex[8];
    if (b == 0x1B) {
      out += "\\e";
    } else if (b == '\\') {
      // Doubled, so that a backslash in the input can't be taken for the start of an escape in the
      // message.
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return "\"" + out + "\"";
}

std::string EscapedCalls(const std::vector<Bytes>& calls) {
  std::string out;
  // A call without bytes still adds a pair of quotes, so it stays visible and differs from a list
  // without calls.
  for (const Bytes& call : calls) out += (out.empty() ? "" : " | ") + Escaped(call);
  return out.empty() ? "(no calls)" : out;
}

// Interprets from a heap copy of exactly the call's size, so that a read past
// the end trips AddressSanitizer.
bool Feed(CountingScreen& screen, const Bytes& bytes) {
  // For an empty call the vector's data() may be null, so Interpret has to accept a null pointer
  // together with length 0.
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  return screen.Interpret(copy.data(), static_cast<int32_t>(copy.size()));
}

// Every case starts here: the cursor away from home and every cell a dot, so
// that a cursor move, a clear and a stored byte all show; no row marked.
constexpr int32_t kStartColumn = 3;
constexpr int32_t kStartRow = 2;
// No input in the tables contains a dot, so a cell that still holds one was not written.
constexpr uint8_t kUntouched = '.';

// Sets the grid's fields directly instead of through the screen's methods, so that the counts of
// clears and resizes stay at zero. The open sequence and the row count are left as the constructor
// set them, which is why this belongs on a new screen.
void Prepare(CountingScreen& screen, int32_t columns) {
  std::memset(screen.grid.cells, kUntouched, sizeof screen.grid.cells);
  std::memset(screen.grid.dirtyRows, 0, sizeof screen.grid.dirtyRows);
  screen.grid.columns = columns;
  screen.grid.cursorColumn = kStartColumn;
  screen.grid.cursorRow = kStartRow;
}

// Up to a few differing cells, as "(row, column) expected 'a' saw 'b'".
std::string CellDifferences(const uint8_t* expected, const uint8_t* seen) {
  // Both pointers must reach kGridCells bytes. The listing stops after six cells but the counting
  // goes on, so that a wrongly cleared grid doesn't bury the message under 3168 lines.
  std::string out;
  int32_t count = 0;
  for (int32_t i = 0; i < kGridCells; ++i) {
    if (expected[i] == seen[i]) continue;
    if (++count <= 6) {
      char line[96];
      std::snprintf(line, sizeof line, "  cell (row %d, column %d): expected %s, saw %s\n",
                    i / kGridStride, i % kGridStride,
                    Escaped(Bytes(1, static_cast<char>(expected[i]))).c_str(),
                    Escaped(Bytes(1, static_cast<char>(seen[i]))).c_str());
      out += line;
    }
  }
  if (count > 6) out += "  ... " + std::to_string(count) + " cells differ in all\n";
  return out;
}

// Zero-based and column first, while the sequence is one-based and names the row first: ESC
// [10;20H becomes {19, 9}.
struct Cursor {
  int32_t column;
  int32_t row;
};

struct Call {
  Bytes bytes;
  bool result;
  int32_t open;  // sequenceLength after the call
};

// The defaults describe an input that changes nothing, so a case names just what differs from
// that. A case that starts at 80 columns must also give `columns`, since the expected width is not
// derived from startColumns.
struct EdgeCase {
  const char* what;
  std::vector<Call> calls;
  int32_t startColumns = 132;
  bool cleared = false;          // every cell a space, before any text was stored
  Bytes stored;                  // text expected from the start cursor on
  std::optional<Cursor> cursor;  // default: the start cursor moved past `stored`
  int32_t columns = 132;
  int32_t resizes = 0;
};

// Shared by the test of single cases and the test of cuts. The traces rest on a limit of 16
// collected bytes: a sequence not ended by its sixteenth byte is dropped and text resumes. In "H
// too early, then past the buffer", ESC [ H and the letters a to m make 16, so "nop" is stored. An
// H as the sixteenth byte still moves the cursor; one byte later it is text.
const std::vector<EdgeCase>& EdgeCases() {
  static const std::vector<EdgeCase> cases = {
      {.what = "no bytes", .calls = {{"", false, 0}}},
      {.what = "clear", .calls = {{"\033[2J", true, 0}}, .cleared = true},
      {.what = "J with a wrong parameter, then text",
       .calls = {{"\033[0JAB", true, 0}},
       .stored = "AB"},
      {.what = "J with another parameter", .calls = {{"\033[3J", false, 0}}},
      {.what = "J too early collects on", .calls = {{"\033[JHello", false, 8}}},
      {.what = "H with one number too early", .calls = {{"\033[5Hx", false, 5}}},
      {.what = "H too early, then past the buffer",
       .calls = {{"\033[Habcdefghijklmnop", true, 0}},
       .stored = "nop"},
      {.what = "cursor with one number", .calls = {{"\033[12Hx", true, 0}}, .stored = "x"},
      {.what = "cursor home", .calls = {{"\033[1;1H", true, 0}}, .cursor = Cursor{0, 0}},
      {.what = "cursor row 10 column 20",
       .calls = {{"\033[10;20H", true, 0}},
       .cursor = Cursor{19, 9}},
      {.what = "white space before each number",
       .calls = {{"\033[ 5; 7H", true, 0}},
       .cursor = Cursor{6, 4}},
      {.what = "white space before the ';'", .calls = {{"\033[5 ;7H", false, 0}}},
      {.what = "no second number", .calls = {{"\033[1;H", false, 0}}},
      {.what = "signed numbers", .calls = {{"\033[-3;+4H", true, 0}}, .cursor = Cursor{3, -4}},
      {.what = "zero row and column", .calls = {{"\033[0;0H", true, 0}}, .cursor = Cursor{-1, -1}},
      {.what = "132 columns",
       .calls = {{"\033[?3h", true, 0}},
       .startColumns = 80,
       .columns = 132,
       .resizes = 1},
      {.what = "80 columns",
       .calls = {{"\033[?3l", true, 0}},
       .startColumns = 132,
       .columns = 80,
       .resizes = 1},
      {.what = "132 columns twice, already in force",
       .calls = {{"\033[?3h", true, 0}, {"\033[?3h", true, 0}},
       .columns = 132,
       .resizes = 2},
      {.what = "another mode",
       .calls = {{"\033[?4h", false, 0}},
       .startColumns = 80,
       .columns = 80},
      {.what = "a longer mode ends at the H of the text",
       .calls = {{"\033[?25hHello world", true, 0}},
       .stored = "ello world"},
      {.what = "an unknown final byte collects on",
       .calls = {{"\033[0mHello", true, 0}},
       .stored = "ello"},
      {.what = "escape inside a sequence is collected", .calls = {{"\033\033[2Jabc", false, 8}}},
      {.what = "clear cut between calls",
       .calls = {{"\033[", false, 2}, {"2J", true, 0}},
       .cleared = true},
      {.what = "sixteen escapes", .calls = {{Bytes(16, '\033') + "A", true, 0}}, .stored = "A"},
      {.what = "an escape as the sixteenth byte",
       .calls = {{"\033" + Bytes(14, 'x') + "\033[2J", true, 0}},
       .stored = "[2J"},
      {.what = "control and high bytes are text, zero stores nothing",
       .calls = {{"\0\r\n\b\t\x80\xFF"s, true, 0}},
       .stored = "\r\n\b\t\x80\xFF"},
      {.what = "H at the last position",
       .calls = {{"\033[00000000001;1H", true, 0}},
       .cursor = Cursor{0, 0}},
      {.what = "H one past the last position",
       .calls = {{"\033[000000000001;1H", true, 0}},
       .stored = "H"},
  };
  return cases;
}

Bytes Whole(const EdgeCase& c) {
  Bytes whole;
  for (const Call& call : c.calls) whole += call.bytes;
  return whole;
}

// Keeps the table's own cut, where Whole joins the same bytes into one call.
std::vector<Bytes> CallBytes(const EdgeCase& c) {
  std::vector<Bytes> calls;
  for (const Call& call : c.calls) calls.push_back(call.bytes);
  return calls;
}

TEST(Interpret, EdgeCases) {
  for (const EdgeCase& c : EdgeCases()) {
    SCOPED_TRACE(std::string(c.what) + ": " + EscapedCalls(CallBytes(c)));
    CountingScreen screen;
    Prepare(screen, c.startColumns);
    // The calls share one screen, so a sequence left open by one call is continued by the next:
    // ESC [ leaves 2 bytes open, and 2J then completes the clear.
    for (size_t i = 0; i < c.calls.size(); ++i) {
      const Call& call = c.calls[i];
      EXPECT_EQ(Feed(screen, call.bytes), call.result) << "result of call " << i + 1;
      EXPECT_EQ(screen.grid.sequenceLength, call.open) << "open length after call " << i + 1;
    }

    uint8_t expected[kGridCells];
    std::memset(expected, c.cleared ? ' ' : kUntouched, sizeof expected);
    // Cell 2 * 132 + 3 = 267. The stored text is laid over the background last, because a case's
    // text is expected to follow its clear.
    const int32_t start = kStartRow * kGridStride + kStartColumn;
    std::copy(c.stored.begin(), c.stored.end(), expected + start);
    const std::string differences = CellDifferences(expected, screen.grid.cells);
    EXPECT_TRUE(differences.empty()) << "cells:\n" << differences;

    // Without a cursor of its own, a case expects one column per stored byte: "ello world" moves
    // column 3 to 13. Carriage return, line feed, backspace and tab count as stored bytes too and
    // move the cursor in no other way.
    const Cursor cursor =
        c.cursor.value_or(Cursor{kStartColumn + static_cast<int32_t>(c.stored.size()), kStartRow});
    EXPECT_EQ(screen.grid.cursorColumn, cursor.column) << "cursorColumn";
    EXPECT_EQ(screen.grid.cursorRow, cursor.row) << "cursorRow";
    EXPECT_EQ(screen.grid.columns, c.columns) << "columns";
    EXPECT_EQ(screen.grid.rows, 24) << "rows";
    EXPECT_EQ(screen.resizes, c.resizes) << "size applications";
    EXPECT_EQ(screen.clears, c.cleared ? 1 : 0) << "clears";
    EXPECT_EQ(screen.refusedRuns, 0) << "refused runs";

    // Clearing and resizing mark every row, text only the cursor's row.
    for (int32_t r = 0; r < kGridRows; ++r) {
      const bool marked = c.cleared || c.resizes > 0 || (r == kStartRow && !c.stored.empty());
      EXPECT_EQ(static_cast<int>(screen.grid.dirtyRows[r]), marked ? 1 : 0)
          << "dirtyRows[" << r << "]";
    }

    // An open sequence is the tail of the input, the escape byte first.
    const Bytes whole = Whole(c);
    const int32_t open = screen.grid.sequenceLength;
    // An open length beyond the input has already failed the check after the call. Without this
    // guard the subtraction below would wrap around and substr would throw, ending the test before
    // the remaining cases.
    if (open > 0 && static_cast<size_t>(open) <= whole.size()) {
      EXPECT_EQ(Bytes(reinterpret_cast<const char*>(screen.grid.sequence), open),
                whole.substr(whole.size() - open))
          << "open sequence";
    }
  }
}

// Everything an input leaves behind, for comparing two ways of feeding it.
struct Outcome {
  bool result;  // OR-ed over the calls
  // A copy, since the screen it comes from ends with FeedInCalls.
  CharacterGrid grid;
  int64_t clears, resizes, refusedRuns;
};

Outcome FeedInCalls(int32_t startColumns, const std::vector<Bytes>& calls) {
  CountingScreen screen;
  Prepare(screen, startColumns);
  bool result = false;
  // Feed stands first on purpose: with the operands swapped, the first true result would
  // short-circuit the rest and the later calls would not be fed at all.
  for (const Bytes& call : calls) result = Feed(screen, call) || result;
  return {result, screen.grid, screen.clears, screen.resizes, screen.refusedRuns};
}

// Empty when the two agree, otherwise what differs.
std::string OutcomeDifferences(const Outcome& expected, const Outcome& seen) {
  // Gathers the differences in one text instead of asserting here, so that the caller can report
  // them together with the cut that caused them.
  std::string out;
  auto field = [&out](const char* name, int64_t e, int64_t s) {
    if (e != s) {
      out += "  " + std::string(name) + ": expected " + std::to_string(e) + ", saw " +
             std::to_string(s) + "\n";
    }
  };
  field("result", expected.result, seen.result);
  field("cursorColumn", expected.grid.cursorColumn, seen.grid.cursorColumn);
  field("cursorRow", expected.grid.cursorRow, seen.grid.cursorRow);
  field("columns", expected.grid.columns, seen.grid.columns);
  field("rows", expected.grid.rows, seen.grid.rows);
  field("sequenceLength", expected.grid.sequenceLength, seen.grid.sequenceLength);
  field("clears", expected.clears, seen.clears);
  field("resizes", expected.resizes, seen.resizes);
  field("refusedRuns", expected.refusedRuns, seen.refusedRuns);
  // Bytes past the open length are not part of the outcome and are not compared. If the lengths
  // differ, the field above has already said so, and comparing the bytes would add nothing.
  const int32_t open = expected.grid.sequenceLength;
  if (open == seen.grid.sequenceLength && open > 0 &&
      std::memcmp(expected.grid.sequence, seen.grid.sequence, open) != 0) {
    out += "  the open sequence's bytes differ\n";
  }
  if (std::memcmp(expected.grid.dirtyRows, seen.grid.dirtyRows, kGridRows) != 0) {
    out += "  dirtyRows differ\n";
  }
  out += CellDifferences(expected.grid.cells, seen.grid.cells);
  return out;
}

TEST(Interpret, SameOutcomeHoweverTheInputIsCut) {
  for (const EdgeCase& c : EdgeCases()) {
    const Bytes whole = Whole(c);
    SCOPED_TRACE(std::string(c.what) + ": " + Escaped(whole));
    // The input fed in one call is the yardstick. The table is checked against it below, so that a
    // wrong reference can't pass just because the cuts share its result.
    const Outcome reference = FeedInCalls(c.startColumns, {whole});

    bool tableResult = false;
    for (const Call& call : c.calls) tableResult = tableResult || call.result;
    EXPECT_EQ(reference.result, tableResult) << "whole feed against the table's calls";

    // Starts with the table's own cut and an empty list, which the next line fills byte by byte
    // through back(). That has to happen before the two-part cuts are appended, or back() would
    // name another list.
    std::vector<std::vector<Bytes>> cuts = {CallBytes(c), {}};
    for (char b : whole) cuts.back().push_back(Bytes(1, b));
    // Runs up to and including the full size, so that an empty first call and an empty last call
    // are tried as well. For the four bytes of ESC [2J that gives five two-part cuts, seven ways
    // in total.
    for (size_t at = 0; at <= whole.size(); ++at) {
      cuts.push_back({whole.substr(0, at), whole.substr(at)});
    }
    for (const std::vector<Bytes>& calls : cuts) {
      const std::string differences =
          OutcomeDifferences(reference, FeedInCalls(c.startColumns, calls));
      EXPECT_TRUE(differences.empty()) << "fed as " << EscapedCalls(calls) << ":\n" << differences;
    }
  }
}

const char* StateName(SequenceState state) {
  // Without a default label, a compiler that checks switches over enums can point out a state
  // added later. The return after the switch serves values outside the enumerators.
  switch (state) {
    case SequenceState::kGround:
      return "kGround";
    case SequenceState::kAfterEscape:
      return "kAfterEscape";
    case SequenceState::kAfterBracket:
      return "kAfterBracket";
    case SequenceState::kAfterParameter:
      return "kAfterParameter";
    case SequenceState::kAfterMode:
      return "kAfterMode";
    case SequenceState::kInCursorNumbers:
      return "kInCursorNumbers";
  }
  return "?";
}

// Each input fed to the decoder alone, from no open sequence: the state it
// leaves and the effect of its last byte.
TEST(SequenceDecoder, StatesFollowTheBytesCollected) {
  // StateOf is given the length alone, so the state says how many bytes are open, not which: ESC x
  // leaves kAfterBracket just as ESC [ does. Lengths 1 to 4 have a state each, and from 5 to 15 it
  // is kInCursorNumbers. That is why ESC [5H stays open, its H being the fourth byte, while the H
  // of ESC [;7H is the fifth and ends the sequence, with no effect as the first number is missing.
  const struct {
    Bytes bytes;
    SequenceState state;
    StreamEffect last;
  } cases[] = {
      {"x", SequenceState::kGround, StreamEffect::kText},
      {"\033", SequenceState::kAfterEscape, StreamEffect::kNone},
      {"\033[", SequenceState::kAfterBracket, StreamEffect::kNone},
      {"\033x", SequenceState::kAfterBracket, StreamEffect::kNone},
      {"\033[2", SequenceState::kAfterParameter, StreamEffect::kNone},
      {"\033[?", SequenceState::kAfterParameter, StreamEffect::kNone},
      {"\033[2J", SequenceState::kGround, StreamEffect::kClear},
      {"\033[?J", SequenceState::kGround, StreamEffect::kNone},
      {"\033[?3", SequenceState::kAfterMode, StreamEffect::kNone},
      {"\033[2JJ", SequenceState::kGround, StreamEffect::kText},
      {"\033[?3h", SequenceState::kGround, StreamEffect::kColumns132},
      {"\033[?3l", SequenceState::kGround, StreamEffect::kColumns80},
      {"\033[?4l", SequenceState::kGround, StreamEffect::kNone},
      {"\033[1;1", SequenceState::kInCursorNumbers, StreamEffect::kNone},
      {"\033[1;1H", SequenceState::kGround, StreamEffect::kCursor},
      {"\033[1;1h", SequenceState::kInCursorNumbers, StreamEffect::kNone},
      {"\033[5H", SequenceState::kAfterMode, StreamEffect::kNone},
      {"\033[;7H", SequenceState::kGround, StreamEffect::kNone},
      {"\033" + Bytes(14, 'x'), SequenceState::kInCursorNumbers, StreamEffect::kNone},
      {"\033" + Bytes(15, 'x'), SequenceState::kGround, StreamEffect::kNone},
      {"\033" + Bytes(14, 'x') + "\033", SequenceState::kGround, StreamEffect::kNone},
  };
  for (const auto& c : cases) {
    // The decoder's memory between bytes is this buffer and the length, both held by the caller.
    // They start afresh here, so that no case inherits an open sequence.
    uint8_t sequence[kSequenceCapacity] = {};
    int32_t length = 0;
    DecodedByte last = {};
    for (unsigned char b : c.bytes) last = DecodeByte(sequence, &length, b);
    EXPECT_STREQ(StateName(StateOf(length)), StateName(c.state)) << Escaped(c.bytes);
    // Compared as int because gtest has no readable form for a scoped enum; the states go through
    // StateName for the same reason.
    EXPECT_EQ(static_cast<int>(last.effect), static_cast<int>(c.last)) << Escaped(c.bytes);
  }
}

TEST(ReadCursorPosition, NumbersAtTheirBounds) {
  // The numbers may have leading white space and a sign, but a digit must follow the sign and the
  // ';' must follow the digits directly. Values beyond 32 bits saturate: 2147483648 reads as
  // INT32_MAX, -2147483649 as INT32_MIN. What comes after the second number is ignored, so
  // "5;7;9H" still gives 5 and 7, and the final H is not required.
  const struct {
    Bytes sequence;
    bool read;
    int32_t row, column;
  } cases[] = {
      {"\033[0;0H", true, 0, 0},
      {"\033[-5;-7H", true, -5, -7},
      {"\033[+5;+7H", true, 5, 7},
      {"\033[1234567890;1H", true, 1234567890, 1},  // 10 digits
      {"\033[12345678901;1H", true, INT32_MAX, 1},  // 11 digits, the longest that fits
      {"\033[1;-1234567890H", true, 1, -1234567890},
      {"\033[2147483647;1H", true, INT32_MAX, 1},
      {"\033[2147483648;1H", true, INT32_MAX, 1},
      {"\033[99999999999;1H", true, INT32_MAX, 1},
      {"\033[-2147483648;1H", true, INT32_MIN, 1},
      {"\033[-2147483649;1H", true, INT32_MIN, 1},
      {"\033[1;-9999999999H", true, 1, INT32_MIN},
      {"\033[00000000001;1H", true, 1, 1},
      {"\033[+;1H", false, 0, 0},
      {"\033[-;1H", false, 0, 0},
      {"\033[1;+H", false, 0, 0},
      {"\033[1;-H", false, 0, 0},
      {"\033[- 5;7H", false, 0, 0},
      {"\033[5 ;7H", false, 0, 0},
      {"\033[5\t;7H", false, 0, 0},
      {"\033[5; 7H", true, 5, 7},
      {"\033[ 5;7H", true, 5, 7},
      {"\033[\t\n\v\f\r 5;\r\n7H", true, 5, 7},
      {"\033[5;7;9H", true, 5, 7},
      {"\033[5;7xH", true, 5, 7},
      {"\033[;7H", false, 0, 0},
      {"\033[5;H", false, 0, 0},
      {"\033[5H", false, 0, 0},
      {"\033[5:7H", false, 0, 0},
      {"\033[5\0;7H"s, false, 0, 0},
      {"\033[\0"s
       "5;7H",
       false, 0, 0},
      {"\033]5;7H", false, 0, 0},
      {"x[5;7H", false, 0, 0},
      // Bounded by the length: nothing past it is read.
      {"\033[5;", false, 0, 0},
      {"\033[5;  ", false, 0, 0},
      {"\033[5;7", true, 5, 7},
      {"\033[", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Exactly as long as the sequence and without a terminating zero, so that a scan running on
    // past "5;7" trips AddressSanitizer.
    const std::vector<uint8_t> bytes(c.sequence.begin(), c.sequence.end());
    int32_t row = 0;
    int32_t column = 0;
    const bool read =
        ReadCursorPosition(bytes.data(), static_cast<int32_t>(bytes.size()), &row, &column);
    EXPECT_EQ(read, c.read) << Escaped(c.sequence);
    // Row and column are compared just where a read was expected and happened; what a failed read
    // leaves in them is not tested.
    if (read && c.read) {
      EXPECT_EQ(row, c.row) << Escaped(c.sequence);
      EXPECT_EQ(column, c.column) << Escaped(c.sequence);
    }
  }
}

TEST(Interpret, RefusedTextIsAChangeAndIsCounted) {
  // The place uses one-based numbers, row first, and `last` is zero-based: 25;1 is column 0 of row
  // 24, one below the last row. In the last case 'a' fills cell 3167 and moves the cursor to
  // column 132, so 'b' would need cell 23 * 132 + 132 = 3168 and is refused.
  const struct {
    Bytes place;  // fed first
    Bytes text;   // fed in a call of its own
    int64_t refused;
    Cursor last;            // where the last refused run was
    int32_t storedAt = -1;  // a cell that took a byte before the refusals, or -1
  } cases[] = {
      {"\033[25;1H", "x", 1, {0, 24}},
      {"\033[0;0H", "x", 1, {-1, -1}},
      {"\033[1;0H", "x", 1, {-1, 0}},
      {"\033[0;5H", "xyz", 3, {4, -1}},                 // one refusal per byte
      {"\033[25;1H", "\0"s, 1, {0, 24}},                // an empty run is refused as well
      {"\033[-9999999999;1H", "x", 1, {0, INT32_MIN}},  // the row saturated
      {"\033[1;99999999999H", "x", 1, {INT32_MAX - 1, 0}},
      {"\033[24;132H", "ab", 1, {132, 23}, kGridCells - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(EscapedCalls({c.place, c.text}));
    CountingScreen screen;
    Prepare(screen, 132);
    // Moving the cursor outside the grid succeeds and counts as a change; the refusal comes with
    // the text. Feeding the two separately lets both results be checked.
    EXPECT_TRUE(Feed(screen, c.place));
    EXPECT_TRUE(Feed(screen, c.text)) << "a refused byte still counts as a change";
    EXPECT_EQ(screen.refusedRuns, c.refused);
    EXPECT_EQ(screen.lastRefusedColumn, c.last.column);
    EXPECT_EQ(screen.lastRefusedRow, c.last.row);
    EXPECT_EQ(screen.grid.cursorColumn, c.last.column) << "a refusal leaves the cursor";
    EXPECT_EQ(screen.grid.cursorRow, c.last.row);

    uint8_t expected[kGridCells];
    std::memset(expected, kUntouched, sizeof expected);
    if (c.storedAt >= 0) expected[c.storedAt] = static_cast<uint8_t>(c.text[0]);
    const std::string differences = CellDifferences(expected, screen.grid.cells);
    EXPECT_TRUE(differences.empty()) << "cells:\n" << differences;
    // A refusal marks no row. The case that stores a byte first is left out, since that byte marks
    // its row.
    if (c.storedAt < 0) {
      for (int32_t r = 0; r < kGridRows; ++r) {
        EXPECT_EQ(static_cast<int>(screen.grid.dirtyRows[r]), 0) << "dirtyRows[" << r << "]";
      }
    }
  }
}

TEST(CountingScreen, FormattedTextIsCutAt255Bytes) {
  CountingScreen screen;
  Prepare(screen, 132);
  screen.grid.cursorColumn = 0;
  screen.grid.cursorRow = 0;
  // The 255 bytes kept run over the end of row 0: 132 fill it and 123 go into row 1. The cursor
  // doesn't wrap, it stays in row 0 at column 255, and the dot expected in cell 255 shows that
  // nothing was written after the cut.
  const std::string long_text(300, 'q');
  screen.PutFormatted("%s", long_text.c_str());
  EXPECT_EQ(screen.refusedRuns, 0);
  EXPECT_EQ(screen.grid.cursorColumn, 255);
  EXPECT_EQ(Bytes(reinterpret_cast<const char*>(screen.grid.cells), 256), Bytes(255, 'q') + ".");
}

TEST(CountingScreen, ARunThatDoesNotFitIsRefusedWhole) {
  CountingScreen screen;
  Prepare(screen, 132);
  // The run would start at cell 3166 with two cells left for three bytes. It is refused as a
  // whole, without storing "ab", and counts once because PutText passes it on as a single run,
  // unlike Interpret's text, which is refused byte by byte.
  screen.grid.cursorColumn = kGridStride - 2;
  screen.grid.cursorRow = kGridRows - 1;
  screen.PutText("abc");
  EXPECT_EQ(screen.refusedRuns, 1);
  EXPECT_EQ(screen.lastRefusedColumn, kGridStride - 2);
  EXPECT_EQ(screen.lastRefusedRow, kGridRows - 1);
  EXPECT_EQ(screen.grid.cursorColumn, kGridStride - 2);
  EXPECT_EQ(screen.grid.cells[kGridCells - 2], kUntouched);
  EXPECT_EQ(screen.grid.cells[kGridCells - 1], kUntouched);
}

}  // namespace
