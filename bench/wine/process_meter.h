#pragma once
// CPU time and memory of another process, from its own accounting
// (GetProcessTimes, GetProcessMemoryInfo) and, under Wine, from Linux's
// /proc entry of the process, read through Wine's Z: drive.
#include <windows.h>

struct CpuReading {
  double windowsSeconds;  // seconds of user and kernel time by GetProcessTimes; -1: unreadable
  double linuxSeconds;    // the same from /proc/<pid>; -1: no Linux process known
  LONGLONG wall;          // QueryPerformanceCounter when read
};

struct MemoryReading {
  double peakWorkingSet;  // bytes by GetProcessMemoryInfo; -1: unreadable
  double workingSet;
  double linuxPeak;  // VmHWM of /proc/<pid>/status in bytes; -1: unreadable
};

class ProcessMeter {
 public:
  // linuxPid 0: no /proc figures; -1: the calling process.
  ProcessMeter(HANDLE process, int linuxPid);

  CpuReading ReadCpu() const;
  MemoryReading ReadMemory() const;
  // Busy time over elapsed time between two readings, as a share of one
  // core; -1 where either reading lacks the figure.
  static double WindowsShare(const CpuReading& from, const CpuReading& to);
  static double LinuxShare(const CpuReading& from, const CpuReading& to);

 private:
  HANDLE process_;
  int linuxPid_;
};

double Seconds(LONGLONG from, LONGLONG to);
LONGLONG Now();
