// The interpreter's throughput over the counting screen, for three kinds of
// stream, each fed in calls of 96 bytes as the poll tick reads them. After
// Google Benchmark's figures it prints each stream's rate against the
// pipe's drain rate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/support/counting_screen.h"

namespace {

constexpr int32_t kCallLength = 96;  // the most one poll tick reads
constexpr double kDrainRate = 9600;  // bytes/s: 96 bytes every 10 ms
constexpr double kWantedFactor = 1000;
constexpr size_t kStreamLength = 64 * 1024;

std::string CursorTo(int32_t row, int32_t column) {
  return "\033[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Whole rows of printable text, with one cursor move at the start of each
// row, so the cursor never leaves the grid.
std::string PlainText() {
  std::string stream;
  for (int32_t line = 0; stream.size() < kStreamLength; ++line) {
    stream += CursorTo(1 + line % kGridRows, 1);
    for (int32_t c = 0; c < kWideColumns; ++c)
      stream += static_cast<char>('!' + (line * 7 + c) % 94);
  }
  return stream;
}

// A cursor move before every three bytes of text, all inside the grid.
std::string CursorHeavy() {
  std::string stream;
  for (int32_t i = 0; stream.size() < kStreamLength; ++i) {
    stream += CursorTo(1 + i % kGridRows, 1 + (i * 37) % (kWideColumns - 3));
    stream += "abc";
  }
  return stream;
}

// Sequences that complete without effect or fill the buffer and are
// dropped, each ending exactly where it is dropped, so that no byte of it
// becomes text.
std::string Junk() {
  const std::string pieces[] = {
      std::string(16, '\033'),                  // escape flood
      "\033[" + std::string(13, 'x') + "\033",  // unterminated
      "\033[Kabcdefgijkmno",                    // unknown final, then collected to 16
      "\033[0J",
      "\033[?4h",
      "\033[1;H",
      "\033[5 ;7H",
      "\033[;7H",
  };
  std::string stream;
  for (size_t i = 0; stream.size() < kStreamLength; ++i) {
    stream += pieces[i % (sizeof pieces / sizeof pieces[0])];
  }
  return stream;
}

struct Measured {
  const char* name;
  double bytes;
  double seconds;  // CPU time, as Google Benchmark's rate uses
};
Measured g_measured[3];

double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What each stream must leave behind for its figure to measure decoding and
// nothing else; an empty string when it did.
const char* Unexpected(const CountingScreen& screen, bool expectText) {
  if (screen.refusedRuns != 0) return "text was refused";
  if (screen.grid.sequenceLength != 0) return "a sequence was left open";
  if (!expectText && (screen.grid.cursorColumn != 0 || screen.grid.cursorRow != 0 ||
                      screen.grid.cells[0] != ' ')) {
    return "junk reached the grid as text";
  }
  return "";
}

void Run(benchmark::State& state, int32_t which, const char* name, const std::string& stream,
         bool expectText) {
  CountingScreen screen;
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  const int32_t length = static_cast<int32_t>(stream.size());
  const double start = CpuSeconds();
  // The loop variable of Google Benchmark's idiom is never read, by design.
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    for (int32_t at = 0; at < length; at += kCallLength) {
      const int32_t call = length - at < kCallLength ? length - at : kCallLength;
      benchmark::DoNotOptimize(screen.Interpret(bytes + at, call));
    }
    benchmark::ClobberMemory();
  }
  const double seconds = CpuSeconds() - start;
  const char* unexpected = Unexpected(screen, expectText);
  if (*unexpected != '\0') {
    state.SkipWithError(unexpected);
    return;
  }
  const double total = static_cast<double>(state.iterations()) * length;
  state.SetBytesProcessed(static_cast<int64_t>(total));
  g_measured[which] = {name, total, seconds};  // the last run is the one reported
}

void BM_PlainText(benchmark::State& state) {
  static const std::string stream = PlainText();
  Run(state, 0, "plain text", stream, true);
}
void BM_CursorHeavy(benchmark::State& state) {
  static const std::string stream = CursorHeavy();
  Run(state, 1, "cursor-heavy", stream, true);
}
void BM_Junk(benchmark::State& state) {
  static const std::string stream = Junk();
  Run(state, 2, "junk sequences", stream, false);
}
BENCHMARK(BM_PlainText);
BENCHMARK(BM_CursorHeavy);
BENCHMARK(BM_Junk);

void PrintDrainRatios() {
  std::printf("\nagainst the pipe's drain rate of %.0f bytes/s (wanted: %.0fx, %.1f MB/s)\n",
              kDrainRate, kWantedFactor, kDrainRate * kWantedFactor / 1e6);
  std::printf("%-16s %12s %12s %8s\n", "stream", "MB/s", "x drain", "1000x");
  for (const Measured& m : g_measured) {
    if (m.name == nullptr || m.seconds <= 0) continue;
    const double rate = m.bytes / m.seconds;
    std::printf("%-16s %12.1f %12.0f %8s\n", m.name, rate / 1e6, rate / kDrainRate,
                rate >= kDrainRate * kWantedFactor ? "yes" : "no");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintDrainRatios();
  return 0;
}
