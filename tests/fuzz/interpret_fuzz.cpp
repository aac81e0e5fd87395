// libFuzzer target: the interpreter over the counting screen. The first
// input byte chooses how the rest is cut into calls (every file in corpus/
// begins with such a byte); the screen's invariants are checked after every
// call, and the outcome must match the same bytes fed in a single call.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/support/counting_screen.h"

#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
      __builtin_trap();                                                            \
    }                                                                              \
  } while (0)

namespace {

void CheckInvariants(const CharacterGrid& grid) {
  FUZZ_CHECK(grid.sequenceLength >= 0 && grid.sequenceLength < kSequenceCapacity);
  FUZZ_CHECK(grid.sequenceLength == 0 || grid.sequence[0] == 0x1B);
  FUZZ_CHECK(std::memchr(grid.cells, 0, sizeof grid.cells) == nullptr);
  FUZZ_CHECK(grid.rows == kGridRows);
  FUZZ_CHECK(grid.columns == kNarrowColumns || grid.columns == kWideColumns);
  for (uint8_t flag : grid.dirtyRows) FUZZ_CHECK(flag <= 1);
}

void CheckSameOutcome(const CountingScreen& a, const CountingScreen& b) {
  FUZZ_CHECK(std::memcmp(a.grid.cells, b.grid.cells, sizeof a.grid.cells) == 0);
  FUZZ_CHECK(std::memcmp(a.grid.dirtyRows, b.grid.dirtyRows, sizeof a.grid.dirtyRows) == 0);
  FUZZ_CHECK(a.grid.cursorColumn == b.grid.cursorColumn);
  FUZZ_CHECK(a.grid.cursorRow == b.grid.cursorRow);
  FUZZ_CHECK(a.grid.columns == b.grid.columns);
  FUZZ_CHECK(a.grid.sequenceLength == b.grid.sequenceLength);
  FUZZ_CHECK(std::memcmp(a.grid.sequence, b.grid.sequence, a.grid.sequenceLength) == 0);
  FUZZ_CHECK(a.clears == b.clears);
  FUZZ_CHECK(a.resizes == b.resizes);
  FUZZ_CHECK(a.refusedRuns == b.refusedRuns);
  FUZZ_CHECK(a.lastRefusedColumn == b.lastRefusedColumn);
  FUZZ_CHECK(a.lastRefusedRow == b.lastRefusedRow);
}

// Longest call for each choice: byte by byte, small cuts that land inside
// sequences, the pipe's 96-byte reads, and everything at once.
constexpr int32_t kLongestCall[8] = {1, 2, 3, 5, 8, 17, 96, 1 << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  const uint8_t* bytes = data + 1;
  const int32_t length = static_cast<int32_t>(size - 1);
  const int32_t longest = kLongestCall[choice & 7];
  uint32_t random = choice >> 3;  // which cut of that size

  CountingScreen cut;
  CountingScreen whole;

  bool changed = false;
  for (int32_t at = 0; at < length;) {
    random = random * 1103515245u + 12345u;
    int32_t call = 1 + static_cast<int32_t>((random >> 8) % static_cast<uint32_t>(longest));
    if (call > length - at) call = length - at;
    changed = cut.Interpret(bytes + at, call) || changed;
    CheckInvariants(cut.grid);
    at += call;
  }

  FUZZ_CHECK(whole.Interpret(bytes, length) == changed);
  CheckInvariants(whole.grid);
  CheckSameOutcome(cut, whole);

  // An empty or negative length changes nothing.
  FUZZ_CHECK(!whole.Interpret(bytes, 0));
  FUZZ_CHECK(!whole.Interpret(bytes, -1));
  CheckSameOutcome(cut, whole);
  return 0;
}
