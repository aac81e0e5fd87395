#include "process_meter.h"

#include <psapi.h>

#include <cstdio>
#include <cstring>

namespace {

// Linux reports CPU time in clock ticks of 1/100 s on every common build.
constexpr double kLinuxTicksPerSecond = 100;

double FileTimeSeconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) * 1e-7;
}

// The whole of a small /proc file; /proc reports no size, so read to the end.
// pid -1: the calling process itself.
int ReadProcFile(int pid, const char* name, char* text, int capacity) {
  char path[128];
  if (pid < 0) {
    std::snprintf(path, sizeof path, "Z:\\proc\\self\\%s", name);
  } else {
    std::snprintf(path, sizeof path, "Z:\\proc\\%d\\%s", pid, name);
  }
  FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  const size_t got = std::fread(text, 1, static_cast<size_t>(capacity - 1), file);
  std::fclose(file);
  text[got] = '\0';
  return static_cast<int>(got);
}

// Run time of all the process's threads: the scheduler's nanoseconds where
// the kernel keeps them, else the 10 ms ticks of user and system time.
double LinuxCpuSeconds(int pid) {
  char pattern[64];
  if (pid < 0) {
    std::snprintf(pattern, sizeof pattern, "Z:\\proc\\self\\task\\*");
  } else {
    std::snprintf(pattern, sizeof pattern, "Z:\\proc\\%d\\task\\*", pid);
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search != INVALID_HANDLE_VALUE) {
    double nanoseconds = 0;
    int threads = 0;
    do {
      if (found.cFileName[0] == '.') continue;
      char name[96], text[128];
      std::snprintf(name, sizeof name, "task\\%s\\schedstat", found.cFileName);
      unsigned long long ran = 0;
      if (ReadProcFile(pid, name, text, sizeof text) > 0 && std::sscanf(text, "%llu", &ran) == 1) {
        nanoseconds += static_cast<double>(ran);
        ++threads;
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    if (threads > 0) return nanoseconds * 1e-9;
  }
  char stat[1024];
  if (ReadProcFile(pid, "stat", stat, sizeof stat) <= 0) return -1;
  // Fields after the command name, which may hold spaces: state is the 3rd
  // field, utime and stime the 14th and 15th.
  const char* rest = std::strrchr(stat, ')');
  unsigned long long userTicks = 0, systemTicks = 0;
  if (!rest || std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                           &userTicks, &systemTicks) != 2) {
    return -1;
  }
  return static_cast<double>(userTicks + systemTicks) / kLinuxTicksPerSecond;
}

// A "Name:   1234 kB" line of /proc/<pid>/status, in bytes.
double StatusKilobytes(const char* status, const char* name) {
  const char* line = std::strstr(status, name);
  double kilobytes = 0;
  if (!line || std::sscanf(line + std::strlen(name), " %lf", &kilobytes) != 1) return -1;
  return kilobytes * 1024;
}

}  // namespace

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double Seconds(LONGLONG from, LONGLONG to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to - from) / static_cast<double>(frequency.QuadPart);
}

ProcessMeter::ProcessMeter(HANDLE process, int linuxPid) : process_(process), linuxPid_(linuxPid) {}

CpuReading ProcessMeter::ReadCpu() const {
  CpuReading reading = {-1, -1, Now()};
  FILETIME created, ended, kernel, user;
  if (GetProcessTimes(process_, &created, &ended, &kernel, &user)) {
    reading.windowsSeconds = FileTimeSeconds(kernel) + FileTimeSeconds(user);
  }
  if (linuxPid_ != 0) reading.linuxSeconds = LinuxCpuSeconds(linuxPid_);
  return reading;
}

MemoryReading ProcessMeter::ReadMemory() const {
  MemoryReading reading = {-1, -1, -1};
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(process_, &counters, sizeof counters)) {
    reading.peakWorkingSet = static_cast<double>(counters.PeakWorkingSetSize);
    reading.workingSet = static_cast<double>(counters.WorkingSetSize);
  }
  char status[4096];
  if (linuxPid_ != 0 && ReadProcFile(linuxPid_, "status", status, sizeof status) > 0) {
    reading.linuxPeak = StatusKilobytes(status, "VmHWM:");
  }
  return reading;
}

double ProcessMeter::WindowsShare(const CpuReading& from, const CpuReading& to) {
  if (from.windowsSeconds < 0 || to.windowsSeconds < 0) return -1;
  return (to.windowsSeconds - from.windowsSeconds) / Seconds(from.wall, to.wall);
}

double ProcessMeter::LinuxShare(const CpuReading& from, const CpuReading& to) {
  if (from.linuxSeconds < 0 || to.linuxSeconds < 0) return -1;
  return (to.linuxSeconds - from.linuxSeconds) / Seconds(from.wall, to.wall);
}
