// Frames offered to the running korvane.exe at a steady rate, by two peers
// in turn on its pipe: a naive one that writes every frame whole with a
// blocking WriteFile, and the peer library. For each load it measures how
// old the frame is that the display shows (its stamps read back from the
// screen's pixels at random moments) and how many bytes a frame costs,
// against the least bytes that carry each frame's change.
//
//   korvane-frames-bench [LONG_SECONDS [SHORT_SECONDS]]
//   korvane-frames-bench presents [SECONDS]
//
// Then, or alone with "presents", two peers that present faster than the
// display reads, SECONDS (10) each: one in a tight loop that looks at
// korvane_wait() only after every 100 presents, one at 20 frames a second.
// Both must keep the display reading at its cap: the writes and bytes a
// second it takes.
//
// korvane.exe must already run (bench/run-wine-bench.sh starts it). The
// full load at 20 frames a second runs LONG_SECONDS (60) per peer, every
// other run SHORT_SECONDS (20). It prints figures as Markdown tables and
// asserts nothing; it exits 1 only when a figure could not be taken.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/window_proc.h"
#include "frame_loads.h"
#include "korvane_peer.h"
#include "least_bytes_of_frames.h"
#include "pipe/pipe_link.h"
#include "stamp_reader.h"

namespace {

using frames_bench::Frame;
using frames_bench::kColumns;
using frames_bench::kRows;
using frames_bench::Load;
using frames_bench::StampRead;
using frames_bench::StampReader;

constexpr double kDrainBytesPerSecond = 9600;  // 96 bytes a 10 ms tick, as measured under Wine
constexpr DWORD kNaiveOutBuffer = 2048;        // what korvane-peer asked for
constexpr double kAgeSlackMs = 30;
constexpr double kBytesGoal = 1.05;
constexpr double kWindowMs = 10000;  // the first and last stretch compared for growth
constexpr int kSampleMinMs = 20;
constexpr int kSampleMaxMs = 80;
// Where the library parks the display's cursor: just after the last row's
// stamp, a blank cell in the monitor and scroll loads.
constexpr int kParkRow = kRows;
constexpr int kParkColumn = frames_bench::kStampCells + 1;

// --- the clock both sides share: this process's performance counter ---

LONGLONG g_frequency = 1;
LONGLONG g_start = 0;

double NowMs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - g_start) * 1000.0 / static_cast<double>(g_frequency);
}

uint32_t StampAt(double ms) {
  return static_cast<uint32_t>(ms) % frames_bench::kStampModulus;
}

void Note(const std::string& text) {
  std::printf("# %s\n", text.c_str());
  std::fflush(stdout);
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// --- the display's window ---

HWND g_window = nullptr;

bool WindowReady() {
  if (!IsWindowVisible(g_window)) return false;
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(g_window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
}

bool WaitWindowShown(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!WindowReady()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// Moves Wine's notification-area window off the grid.
void MoveTrayAside() {
  HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
  if (!tray) return;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(tray, HWND_TOPMOST, width - 200, height - 60, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// --- the frame age samples ---

struct AgeSample {
  double atMs;  // since the run's first timed frame
  double ageMs;
};

struct SampleCounts {
  int taken = 0;
  int unknownGlyph = 0;
  int mixed = 0;
  int torn = 0;
  int foreign = 0;  // decoded, but older than the run's first frame or later than now
};

// Looks at the screen at random moments, 20 to 80 ms apart, on a thread of
// its own, while the peer runs on the main thread.
class Sampler {
 public:
  explicit Sampler(StampReader* reader) : reader_(reader) {}
  ~Sampler() { Stop(); }
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  // origin: the run's clock zero; firstStamp: the run's oldest stamp.
  bool Start(double originMs, uint32_t firstStamp) {
    originMs_ = originMs;
    firstStamp_ = firstStamp;
    InterlockedExchange(&stop_, 0);
    thread_ = CreateThread(nullptr, 0, &Sampler::Main, this, 0, nullptr);
    return thread_ != nullptr;
  }

  void Stop() {
    if (!thread_) return;
    InterlockedExchange(&stop_, 1);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

  const std::vector<AgeSample>& samples() const { return samples_; }
  const SampleCounts& counts() const { return counts_; }

 private:
  static DWORD WINAPI Main(void* self) {
    static_cast<Sampler*>(self)->Loop();
    return 0;
  }

  void Loop() {
    while (InterlockedCompareExchange(&stop_, 0, 0) == 0) {
      random_ = random_ * 1103515245u + 12345u;
      Sleep(static_cast<DWORD>(kSampleMinMs + (random_ >> 16) % (kSampleMaxMs - kSampleMinMs + 1)));
      if (InterlockedCompareExchange(&stop_, 0, 0) != 0) break;
      uint32_t first = 0, last = 0;
      const StampRead read = reader_->Read(&first, &last);
      const double now = NowMs();
      ++counts_.taken;
      switch (read) {
        case StampRead::kUnknownGlyph:
          ++counts_.unknownGlyph;
          continue;
        case StampRead::kMixed:
          ++counts_.mixed;
          continue;
        case StampRead::kTorn:
          ++counts_.torn;
          continue;
        case StampRead::kDecoded:
          break;
      }
      const uint32_t older = std::min(first, last);
      if (older < firstStamp_ || std::max(first, last) > StampAt(now) + 1) {
        ++counts_.foreign;
        continue;
      }
      samples_.push_back({now - originMs_, now - static_cast<double>(older)});
    }
  }

  StampReader* reader_;
  HANDLE thread_ = nullptr;
  volatile LONG stop_ = 0;
  double originMs_ = 0;
  uint32_t firstStamp_ = 0;
  uint32_t random_ = 20240611;
  std::vector<AgeSample> samples_;
  SampleCounts counts_;
};

// Waits until the display shows the given stamp in both rows.
bool WaitShown(StampReader& reader, uint32_t stamp, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    uint32_t first = 0, last = 0;
    if (reader.Read(&first, &last) == StampRead::kDecoded && first == stamp && last == stamp) {
      return true;
    }
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(5);
  }
}

// --- one run: a peer offering one load at one rate ---

struct Presented {
  int64_t frame;
  uint32_t stamp;
};

struct RunResult {
  bool taken = false;
  std::string error;
  int offered = 0;
  int presented = 0;
  int late = 0;  // presented over 5 ms after their time (naive: after their interval began)
  double bytes = 0;
  double writes = 0;
  double leastBytes = 0;  // over the frames it presented, each from the one before
  unsigned outBuffer = 0;
  std::vector<AgeSample> samples;
  SampleCounts counts;
};

struct RunPlan {
  Load load;
  double fps;
  double seconds;
};

std::string WholeFrame(const Frame& frame) {
  std::string bytes;
  for (int row = 0; row < kRows; ++row) {
    char move[16];
    std::snprintf(move, sizeof move, "\033[%d;1H", row + 1);
    bytes += move;
    bytes.append(frame.cells[row], kColumns);
  }
  return bytes;
}

double LeastOfSequence(Load load, const std::vector<Presented>& frames) {
  double total = 0;
  Frame before, after;
  frames_bench::DrawFrame(load, frames[0].frame, frames[0].stamp, &before);
  for (size_t i = 1; i < frames.size(); ++i) {
    frames_bench::DrawFrame(load, frames[i].frame, frames[i].stamp, &after);
    total += frames_bench::LeastBytesBetween(before, after, kParkRow, kParkColumn);
    before = after;
  }
  return total;
}

// The naive peer: its own pipe with korvane-peer's 2,048-byte out-buffer,
// and at each frame's time one blocking WriteFile of the whole frame. A
// write that ends late makes it skip to the frame of the current interval.
class NaivePipe {
 public:
  ~NaivePipe() { Close(); }

  bool Create() {
    // Created not waiting, so that listening can time out; waiting again
    // once the display is there, so that every write blocks.
    pipe_ = CreateNamedPipeA(
        kPipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        kNaiveOutBuffer, kNaiveOutBuffer, 0, nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE) return false;
    DWORD out = 0;
    if (GetNamedPipeInfo(pipe_, nullptr, &out, nullptr, nullptr)) granted = out;
    return true;
  }

  bool WaitConnected(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
      const BOOL done = ConnectNamedPipe(pipe_, nullptr);
      const DWORD error = GetLastError();
      if (done || error == ERROR_PIPE_CONNECTED) break;
      if (error == ERROR_NO_DATA)
        DisconnectNamedPipe(pipe_);
      else if (error != ERROR_PIPE_LISTENING)
        return false;
      if (GetTickCount() - start > timeoutMs) return false;
      Sleep(10);
    }
    DWORD mode = PIPE_READMODE_BYTE | PIPE_WAIT;
    return SetNamedPipeHandleState(pipe_, &mode, nullptr, nullptr) != 0;
  }

  bool Write(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
  }

  void Close() {
    if (pipe_ == INVALID_HANDLE_VALUE) return;
    DisconnectNamedPipe(pipe_);
    CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
  }

  unsigned granted = 0;

 private:
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

RunResult Fail(RunResult result, const char* why) {
  result.error = why;
  return result;
}

bool Calibrate(StampReader& reader, NaivePipe& pipe) {
  std::string glyphs = "\033[?3l\033[2J\033[1;1H";
  glyphs += frames_bench::kStampGlyphs;
  if (!pipe.Write(glyphs)) return false;
  const DWORD start = GetTickCount();
  for (;;) {
    bool all = reader.cells().Grab(0, 0, frames_bench::kStampGlyphCount);
    for (int i = 0; all && i < frames_bench::kStampGlyphCount; ++i) {
      all = reader.cells().CellHasText(i);
    }
    if (all) break;
    if (GetTickCount() - start > 5000) return false;
    Sleep(10);
  }
  Sleep(100);  // the row's paint has surely ended
  return reader.Calibrate();
}

RunResult RunNaive(const RunPlan& plan, StampReader& reader) {
  RunResult result;
  NaivePipe pipe;
  if (!pipe.Create()) return Fail(result, "naive: cannot create the pipe");
  result.outBuffer = pipe.granted;
  if (!pipe.WaitConnected(15000)) return Fail(result, "naive: korvane did not connect");
  if (!WaitWindowShown(5000) || !reader.Locate(g_window)) {
    return Fail(result, "naive: no window shown");
  }
  if (!reader.calibrated() && !Calibrate(reader, pipe)) {
    return Fail(result, "cannot take the stamp glyphs from the screen");
  }
  std::vector<Presented> frames;
  Frame frame;
  const uint32_t firstStamp = StampAt(NowMs());
  frames_bench::DrawFrame(plan.load, 0, firstStamp, &frame);
  frames.push_back({0, firstStamp});
  if (!pipe.Write("\033[?3l\033[2J" + WholeFrame(frame))) {
    return Fail(result, "naive: write failed");
  }
  if (!WaitShown(reader, firstStamp, 5000)) return Fail(result, "naive: first frame not shown");

  const double interval = 1000.0 / plan.fps;
  const double durationMs = plan.seconds * 1000;
  Sampler sampler(&reader);
  const double origin = NowMs();
  if (!sampler.Start(origin, firstStamp)) return Fail(result, "cannot start the sampler");
  double next = origin;
  for (;;) {
    const double now = NowMs();
    if (now - origin >= durationMs) break;
    if (now < next) {
      Sleep(static_cast<DWORD>(std::ceil(next - now)));
      continue;
    }
    const int64_t intervalIndex = static_cast<int64_t>((now - origin) / interval);
    const uint32_t stamp = StampAt(now);
    result.late += now - (origin + static_cast<double>(intervalIndex) * interval) > 5;
    frames_bench::DrawFrame(plan.load, intervalIndex + 1, stamp, &frame);
    const std::string bytes = WholeFrame(frame);
    if (!pipe.Write(bytes)) {
      sampler.Stop();
      return Fail(result, "naive: write failed");
    }
    result.bytes += static_cast<double>(bytes.size());
    ++result.writes;
    frames.push_back({intervalIndex + 1, stamp});
    next = origin + static_cast<double>(intervalIndex + 1) * interval;
  }
  sampler.Stop();
  pipe.Close();
  result.offered = static_cast<int>(std::ceil(durationMs / interval));
  result.presented = static_cast<int>(frames.size()) - 1;
  result.leastBytes = LeastOfSequence(plan.load, frames);
  result.samples = sampler.samples();
  result.counts = sampler.counts();
  result.taken = true;
  return result;
}

void PutFrame(korvane_peer* peer, const Frame& frame) {
  for (int row = 0; row < kRows; ++row) {
    korvane_put_text(peer, row + 1, 1, frame.cells[row], kColumns);
  }
}

// Waits on the library until it has sent everything presented, at most
// timeoutMs; false when the display went.
bool Drain(korvane_peer* peer, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (korvane_up_to_date(peer) != 1) {
    if (GetTickCount() - start > timeoutMs) return false;
    korvane_event event;
    if (korvane_wait(peer, 20, 0, nullptr, &event) != KORVANE_OK) return false;
    if (event.type == KORVANE_EVENT_DISCONNECTED) return false;
  }
  return true;
}

RunResult RunLibraryWith(korvane_peer* peer, const RunPlan& plan, StampReader& reader) {
  RunResult result;
  const DWORD start = GetTickCount();
  for (;;) {
    korvane_event event;
    if (korvane_wait(peer, 200, 0, nullptr, &event) != KORVANE_OK) {
      return Fail(result, "library: korvane_wait failed");
    }
    if (event.type == KORVANE_EVENT_CONNECTED) break;
    if (GetTickCount() - start > 15000) return Fail(result, "library: korvane did not connect");
  }
  if (!WaitWindowShown(5000) || !reader.Locate(g_window)) {
    return Fail(result, "library: no window shown");
  }
  korvane_set_columns(peer, kColumns);
  korvane_set_cursor(peer, kParkRow, kParkColumn);
  std::vector<Presented> frames;
  Frame frame;
  const uint32_t firstStamp = StampAt(NowMs());
  frames_bench::DrawFrame(plan.load, 0, firstStamp, &frame);
  frames.push_back({0, firstStamp});
  PutFrame(peer, frame);
  korvane_present(peer);
  if (!Drain(peer, 5000) || !WaitShown(reader, firstStamp, 5000)) {
    return Fail(result, "library: first frame not shown");
  }
  korvane_stats before;
  korvane_get_stats(peer, &before);

  const double interval = 1000.0 / plan.fps;
  const double durationMs = plan.seconds * 1000;
  Sampler sampler(&reader);
  const double origin = NowMs();
  if (!sampler.Start(origin, firstStamp)) return Fail(result, "cannot start the sampler");
  // Frame n (from 1) is due at origin + (n - 1) intervals, and the last one
  // due before the run's end is the last presented.
  const int offered = static_cast<int>(std::ceil(durationMs / interval));
  int64_t number = 1;
  bool lost = false;
  for (;;) {
    const double now = NowMs();
    if (now - origin >= durationMs) break;
    const double due = origin + static_cast<double>(number - 1) * interval;
    if (number <= offered && now >= due) {
      const uint32_t stamp = StampAt(now);
      result.late += now - due > 5;
      frames_bench::DrawFrame(plan.load, number, stamp, &frame);
      PutFrame(peer, frame);
      korvane_present(peer);
      frames.push_back({number, stamp});
      ++number;
      continue;
    }
    // Never past the next frame's time; a fraction of a millisecond is
    // only looked at.
    const double until = number <= offered ? due : origin + durationMs;
    korvane_event event;
    if (korvane_wait(peer, static_cast<unsigned>(until - now), 0, nullptr, &event) != KORVANE_OK ||
        event.type == KORVANE_EVENT_DISCONNECTED) {
      lost = true;
      break;
    }
  }
  sampler.Stop();
  if (lost) return Fail(result, "library: the display went during the run");
  // What is still to go of the last frames counts with them.
  if (!Drain(peer, 5000)) return Fail(result, "library: the last frame did not go out");
  korvane_stats after;
  korvane_get_stats(peer, &after);
  result.offered = offered;
  result.presented = static_cast<int>(after.presents - before.presents);
  result.bytes = after.bytes_written - before.bytes_written;
  result.writes = after.writes - before.writes;
  result.outBuffer = after.out_buffer;
  result.leastBytes = LeastOfSequence(plan.load, frames);
  result.samples = sampler.samples();
  result.counts = sampler.counts();
  result.taken = true;
  return result;
}

// The library on the display's pipe, or null. The peer before may take a
// moment to let go of the name.
korvane_peer* OpenLibrary() {
  korvane_peer* peer = nullptr;
  int status = KORVANE_ERROR_NAME_TAKEN;
  for (int attempt = 0; attempt < 50 && status == KORVANE_ERROR_NAME_TAKEN; ++attempt) {
    status = korvane_open(nullptr, &peer, nullptr);
    if (status == KORVANE_ERROR_NAME_TAKEN) Sleep(100);
  }
  return status == KORVANE_OK ? peer : nullptr;
}

RunResult RunLibrary(const RunPlan& plan, StampReader& reader) {
  korvane_peer* peer = OpenLibrary();
  if (peer == nullptr) {
    RunResult result;
    return Fail(result, "library: korvane_open failed");
  }
  RunResult result = RunLibraryWith(peer, plan, reader);
  korvane_close(peer);
  return result;
}

// --- presents faster than the display reads ---

struct LoopResult {
  std::string error;
  double seconds = 0;
  double presents = 0;
  double writes = 0;
  double bytes = 0;
};

// Presents the full load, whose every frame changes every cell, so that
// there is always more to send than the display reads: in a tight loop
// (fps 0) that calls korvane_wait(0) after every `between` presents, or at
// fps frames a second, waiting on the library in between.
LoopResult RunPresentLoop(double fps, int64_t between, double seconds) {
  LoopResult result;
  korvane_peer* peer = OpenLibrary();
  if (peer == nullptr) {
    result.error = "present loop: korvane_open failed";
    return result;
  }
  korvane_event event;
  const DWORD start = GetTickCount();
  do {
    if (korvane_wait(peer, 200, 0, nullptr, &event) != KORVANE_OK ||
        GetTickCount() - start > 15000) {
      result.error = "present loop: korvane did not connect";
      korvane_close(peer);
      return result;
    }
  } while (event.type != KORVANE_EVENT_CONNECTED);
  korvane_set_columns(peer, kColumns);
  korvane_set_cursor(peer, kParkRow, kParkColumn);
  korvane_stats before;
  korvane_get_stats(peer, &before);
  Frame frame;
  const double origin = NowMs();
  int64_t number = 0;
  bool lost = false;
  double now = origin;
  for (;;) {
    // The tight loop reads the clock only when it looks at the library.
    if (fps > 0 || number % 100 == 0) now = NowMs();
    if (now - origin >= seconds * 1000) break;
    const double due = fps > 0 ? origin + static_cast<double>(number) * 1000.0 / fps : now;
    if (now >= due) {
      frames_bench::DrawFrame(Load::kFull, number, StampAt(now), &frame);
      PutFrame(peer, frame);
      korvane_present(peer);
      ++number;
      if (fps > 0 || number % between != 0) continue;
    }
    if (korvane_wait(peer, static_cast<unsigned>(due > now ? due - now : 0), 0, nullptr, &event) !=
            KORVANE_OK ||
        event.type == KORVANE_EVENT_DISCONNECTED) {
      lost = true;
      break;
    }
  }
  result.seconds = (NowMs() - origin) / 1000;
  korvane_stats after;
  korvane_get_stats(peer, &after);
  korvane_close(peer);
  if (lost) result.error = "present loop: the display went during the run";
  result.presents = after.presents - before.presents;
  result.writes = after.writes - before.writes;
  result.bytes = after.bytes_written - before.bytes_written;
  return result;
}

int RunPresentLoops(double seconds) {
  const struct {
    const char* name;
    double fps;
    int64_t between;
  } peers[] = {{"tight loop, korvane_wait(0) after every 100 presents", 0, 100},
               {"tight loop, korvane_wait(0) after every 100,000 presents", 0, 100000},
               {"20 frames a second, korvane_wait() in between", 20, 0}};
  std::printf(
      "\n### Presents faster than the display reads, %.0f s each\n\n"
      "The full load (every cell changes every frame) from the library; the display's cap is "
      "one 96-byte read a 10 ms tick, 100 writes and %.0f bytes a second. Every write ends only "
      "once the display has read it all (out-buffer 0), so what the library wrote is what the "
      "display took.\n\n",
      seconds, kDrainBytesPerSecond);
  std::printf("| peer | presents/s | display writes/s | display bytes/s | of the cap |\n");
  std::printf("|---|---|---|---|---|\n");
  int failed = 0;
  for (const auto& peer : peers) {
    const LoopResult run = RunPresentLoop(peer.fps, peer.between, seconds);
    if (!run.error.empty()) {
      Note("error: " + run.error);
      failed = 1;
      continue;
    }
    std::printf("| %s | %.0f | %.1f | %.0f | %.0f %% |\n", peer.name, run.presents / run.seconds,
                run.writes / run.seconds, run.bytes / run.seconds,
                100 * run.bytes / run.seconds / kDrainBytesPerSecond);
    std::fflush(stdout);
  }
  return failed;
}

// --- the figures ---

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  if (share == 0.5) return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(n)));
  return values[std::max<size_t>(rank, 1) - 1];
}

struct AgeFigures {
  double p50 = -1, p95 = -1, p95First = -1, p95Last = -1, slopePerMinute = 0;
};

AgeFigures Ages(const std::vector<AgeSample>& samples, double durationMs) {
  AgeFigures figures;
  std::vector<double> all, first, last;
  double st = 0, sa = 0, stt = 0, sta = 0;
  for (const AgeSample& sample : samples) {
    all.push_back(sample.ageMs);
    if (sample.atMs < kWindowMs) first.push_back(sample.ageMs);
    if (sample.atMs >= durationMs - kWindowMs) last.push_back(sample.ageMs);
    const double t = sample.atMs / 60000;
    st += t;
    sa += sample.ageMs;
    stt += t * t;
    sta += t * sample.ageMs;
  }
  figures.p50 = Percentile(all, 0.5);
  figures.p95 = Percentile(all, 0.95);
  figures.p95First = Percentile(first, 0.95);
  figures.p95Last = Percentile(last, 0.95);
  const double n = static_cast<double>(samples.size());
  const double denominator = n * stt - st * st;
  if (samples.size() > 1 && denominator > 0) {
    figures.slopePerMinute = (n * sta - st * sa) / denominator;
  }
  return figures;
}

std::string Ms(double value) {
  return value < 0 ? "n/a" : Format("%.0f ms", value);
}

std::string Number(double value, const char* format) {
  return value < 0 ? "n/a" : Format(format, value);
}

const char* Verdict(bool applies, bool met) {
  return !applies ? "n/a" : met ? "met" : "missed";
}

std::string Counts(const RunResult& run) {
  const SampleCounts& c = run.counts;
  const int missed = c.unknownGlyph + c.mixed + c.torn + c.foreign;
  char text[160];
  std::snprintf(text, sizeof text, "%d of %d (%d: %d glyph, %d mixed, %d torn, %d other)",
                c.taken - missed, c.taken, missed, c.unknownGlyph, c.mixed, c.torn, c.foreign);
  return text;
}

void Row(const std::string& figure, const std::string& naive, const std::string& library,
         const std::string& goal, const char* naiveVerdict, const char* libraryVerdict) {
  std::printf("| %s | %s | %s | %s | %s | %s |\n", figure.c_str(), naive.c_str(), library.c_str(),
              goal.c_str(), naiveVerdict, libraryVerdict);
}

// One load at one rate, both peers: the figures and the goals worked out
// for the load.
struct Pair {
  RunPlan plan;
  RunResult naive;
  RunResult library;
  AgeFigures naiveAges;
  AgeFigures libraryAges;
  double least;  // mean least bytes of an offered frame's change
  bool carried;  // the display can drain the least bytes at the offered rate
  double ageGoal;
  double drainMs;
  double naivePerFrame;
  double libraryPerFrame;
  double ratio;
};

double PerFrame(double total, int frames) {
  return frames > 0 ? total / frames : -1;
}

Pair Figures(const RunPlan& plan, const RunResult& naive, const RunResult& library) {
  Pair pair{plan, naive, library, {}, {}, -1, false, -1, -1, -1, -1, -1};
  const double durationMs = plan.seconds * 1000;
  pair.naiveAges = Ages(naive.samples, durationMs);
  pair.libraryAges = Ages(library.samples, durationMs);
  // The load itself: the library was offered every frame, so its sequence
  // is the load's.
  pair.least = PerFrame(library.leastBytes, library.presented);
  pair.carried = pair.least >= 0 && pair.least * plan.fps <= kDrainBytesPerSecond;
  pair.drainMs = pair.least < 0 ? -1 : pair.least / kDrainBytesPerSecond * 1000;
  pair.ageGoal = 1000.0 / plan.fps + pair.drainMs + kAgeSlackMs;
  pair.naivePerFrame = PerFrame(naive.bytes, naive.presented);
  pair.libraryPerFrame = PerFrame(library.bytes, library.presented);
  pair.ratio = pair.least > 0 && pair.libraryPerFrame >= 0 ? pair.libraryPerFrame / pair.least : -1;
  return pair;
}

bool Grows(const AgeFigures& ages, double interval) {
  return ages.p95Last - ages.p95First > interval;
}

bool HasGrowth(const AgeFigures& ages) {
  return ages.p95First >= 0 && ages.p95Last >= 0;
}

void PrintPair(const Pair& pair) {
  const RunPlan& plan = pair.plan;
  const RunResult& naive = pair.naive;
  const RunResult& library = pair.library;
  const double interval = 1000.0 / plan.fps;
  std::printf("\n### %s load, %.0f frames/s, %.0f s per peer\n\n",
              frames_bench::LoadName(plan.load), plan.fps, plan.seconds);
  std::printf(
      "At the least %s bytes a frame, %s bytes/s; the display drains %.0f bytes/s, so it "
      "%s.\n\n",
      Number(pair.least, "%.1f").c_str(), Number(pair.least * plan.fps, "%.0f").c_str(),
      kDrainBytesPerSecond, pair.carried ? "can carry every frame" : "cannot carry every frame");
  std::printf("| figure | naive | library | goal | naive | library |\n");
  std::printf("|---|---|---|---|---|---|\n");
  char naiveText[160], libraryText[160], goal[160];
  std::snprintf(naiveText, sizeof naiveText, "%d of %d", naive.presented, naive.offered);
  std::snprintf(libraryText, sizeof libraryText, "%d of %d", library.presented, library.offered);
  Row("frames presented of those offered", naiveText, libraryText, "", "", "");
  std::snprintf(naiveText, sizeof naiveText, "%d", naive.late);
  std::snprintf(libraryText, sizeof libraryText, "%d", library.late);
  Row("frames presented over 5 ms after their time", naiveText, libraryText, "", "", "");
  Row("screen samples decoded", Counts(naive), Counts(library), "", "", "");
  Row("frame age p50", Ms(pair.naiveAges.p50), Ms(pair.libraryAges.p50), "", "", "");
  std::snprintf(goal, sizeof goal, "at most %.0f ms (%.0f + %.0f + %.0f)", pair.ageGoal, interval,
                pair.drainMs, kAgeSlackMs);
  Row("frame age p95", Ms(pair.naiveAges.p95), Ms(pair.libraryAges.p95), goal,
      Verdict(pair.naiveAges.p95 >= 0, pair.naiveAges.p95 <= pair.ageGoal),
      Verdict(pair.libraryAges.p95 >= 0, pair.libraryAges.p95 <= pair.ageGoal));
  std::snprintf(goal, sizeof goal, "no growth: last at most first + %.0f ms", interval);
  Row("frame age p95, first 10 s then last 10 s",
      Ms(pair.naiveAges.p95First) + " then " + Ms(pair.naiveAges.p95Last),
      Ms(pair.libraryAges.p95First) + " then " + Ms(pair.libraryAges.p95Last), goal,
      Verdict(HasGrowth(pair.naiveAges), !Grows(pair.naiveAges, interval)),
      Verdict(HasGrowth(pair.libraryAges), !Grows(pair.libraryAges, interval)));
  Row("frame age trend (least squares)", Format("%+.1f ms/min", pair.naiveAges.slopePerMinute),
      Format("%+.1f ms/min", pair.libraryAges.slopePerMinute), "", "", "");
  Row("bytes per frame", Number(pair.naivePerFrame, "%.1f"), Number(pair.libraryPerFrame, "%.1f"),
      "", "", "");
  Row("least bytes per frame, over the frames it presented",
      Number(PerFrame(naive.leastBytes, naive.presented), "%.1f"), Number(pair.least, "%.1f"), "",
      "", "");
  const double naiveLeast = PerFrame(naive.leastBytes, naive.presented);
  const double naiveRatio =
      naiveLeast > 0 && pair.naivePerFrame >= 0 ? pair.naivePerFrame / naiveLeast : -1;
  std::snprintf(goal, sizeof goal, "library: at most %.2f where the display can carry the load",
                kBytesGoal);
  Row("bytes per frame / least bytes per frame", Number(naiveRatio, "%.3f"),
      Number(pair.ratio, "%.3f"), goal, "",
      Verdict(pair.carried && pair.ratio >= 0, pair.ratio <= kBytesGoal));
  Row("writes per frame", Number(PerFrame(naive.writes, naive.presented), "%.2f"),
      Number(PerFrame(library.writes, library.presented), "%.2f"), "", "", "");
  std::fflush(stdout);
}

void PrintSummary(const std::vector<Pair>& pairs) {
  std::printf("\n### All loads, naive / library\n\n");
  std::printf(
      "| load | frames/s | age p50 | age p95 | goal p95 | age p95 first / last 10 s | "
      "bytes per frame | least | library / least | goal |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Pair& pair : pairs) {
    const double interval = 1000.0 / pair.plan.fps;
    char ratioGoal[64];
    if (pair.carried) {
      std::snprintf(ratioGoal, sizeof ratioGoal, "at most %.2f: %s", kBytesGoal,
                    Verdict(pair.ratio >= 0, pair.ratio <= kBytesGoal));
    } else {
      std::snprintf(ratioGoal, sizeof ratioGoal, "n/a: needs %.0f bytes/s",
                    pair.least * pair.plan.fps);
    }
    const AgeFigures& n = pair.naiveAges;
    const AgeFigures& l = pair.libraryAges;
    std::printf(
        "| %s | %.0f | %s / %s | %s / %s | %.0f ms: %s / %s | %s, %s / %s, %s: %s / %s | "
        "%s / %s | %s | %s | %s |\n",
        frames_bench::LoadName(pair.plan.load), pair.plan.fps, Ms(n.p50).c_str(), Ms(l.p50).c_str(),
        Ms(n.p95).c_str(), Ms(l.p95).c_str(), pair.ageGoal,
        Verdict(n.p95 >= 0, n.p95 <= pair.ageGoal), Verdict(l.p95 >= 0, l.p95 <= pair.ageGoal),
        Ms(n.p95First).c_str(), Ms(n.p95Last).c_str(), Ms(l.p95First).c_str(),
        Ms(l.p95Last).c_str(), HasGrowth(n) ? (Grows(n, interval) ? "grows" : "flat") : "n/a",
        HasGrowth(l) ? (Grows(l, interval) ? "grows" : "flat") : "n/a",
        Number(pair.naivePerFrame, "%.0f").c_str(), Number(pair.libraryPerFrame, "%.1f").c_str(),
        Number(pair.least, "%.1f").c_str(), Number(pair.ratio, "%.3f").c_str(), ratioGoal);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  LARGE_INTEGER counter;
  QueryPerformanceFrequency(&counter);
  g_frequency = counter.QuadPart;
  QueryPerformanceCounter(&counter);
  g_start = counter.QuadPart;
  const bool onlyPresents = argc > 1 && std::string(argv[1]) == "presents";
  const double loopSeconds = onlyPresents && argc > 2 ? std::atof(argv[2]) : 10;
  const double longSeconds = argc > 1 && !onlyPresents ? std::atof(argv[1]) : 60;
  const double shortSeconds = argc > 2 && !onlyPresents ? std::atof(argv[2]) : 20;
  if (longSeconds <= 0 || shortSeconds <= 0 || loopSeconds <= 0) {
    std::printf(
        "# error: usage: korvane-frames-bench [LONG_SECONDS [SHORT_SECONDS]] | presents "
        "[SECONDS]\n");
    return 1;
  }

  const DWORD start = GetTickCount();
  while (!(g_window = FindWindowA("korvane", nullptr))) {
    if (GetTickCount() - start > 20000) {
      std::printf("# error: no korvane window\n");
      return 1;
    }
    Sleep(20);
  }
  MoveTrayAside();
  if (onlyPresents) {
    const int failed = RunPresentLoops(loopSeconds);
    PostMessageA(g_window, WM_COMMAND, MAKEWPARAM(CmdClose, 0), 0);
    return failed;
  }

  const RunPlan plans[] = {
      {Load::kFull, 20, longSeconds},    {Load::kFull, 10, shortSeconds},
      {Load::kFull, 40, shortSeconds},   {Load::kMonitor, 20, shortSeconds},
      {Load::kScroll, 20, shortSeconds}, {Load::kScroll, 10, shortSeconds},
  };
  std::printf(
      "Each load is offered at its rate for the time given, first to the naive peer, then "
      "to the library, on \\\\.\\pipe\\korvane; korvane.exe reconnects in between. Frame age: "
      "the screen's pixels read at random moments %d to %d ms apart, now minus the older of "
      "the stamps in rows 1 and 24. Least bytes: each offered frame's change from the one "
      "before, shown whole, the cursor parked at row %d, column %d.\n",
      kSampleMinMs, kSampleMaxMs, kParkRow, kParkColumn);
  StampReader reader;
  int failed = 0;
  bool told = false;
  std::vector<Pair> pairs;
  for (const RunPlan& plan : plans) {
    const RunResult naive = RunNaive(plan, reader);
    if (!naive.error.empty()) Note("error: " + naive.error);
    const RunResult library = RunLibrary(plan, reader);
    if (!library.error.empty()) Note("error: " + library.error);
    if (!naive.taken || !library.taken) {
      failed = 1;
      continue;
    }
    if (!told) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "naive peer: one blocking WriteFile of the whole frame (%d bytes at 80 "
                    "columns), out-buffer %lu bytes asked, %u granted; library: out-buffer %u "
                    "bytes; cell %dx%d pixels",
                    static_cast<int>(WholeFrame(Frame{}).size()),
                    static_cast<unsigned long>(kNaiveOutBuffer), naive.outBuffer, library.outBuffer,
                    reader.cells().cellWidth, reader.cells().cellHeight);
      std::printf("\n%s\n", text);
      told = true;
    }
    pairs.push_back(Figures(plan, naive, library));
    PrintPair(pairs.back());
  }
  if (!pairs.empty()) PrintSummary(pairs);
  failed |= RunPresentLoops(loopSeconds);
  char took[64];
  std::snprintf(took, sizeof took, "the runs took %.0f s", NowMs() / 1000);
  Note(took);
  PostMessageA(g_window, WM_COMMAND, MAKEWPARAM(CmdClose, 0), 0);
  return failed;
}
