#include "support/process_resources.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "support/gdi_objects.h"

namespace {

constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

struct HandleEntry {
  USHORT uniqueProcessId;
  USHORT creatorBackTraceIndex;
  UCHAR objectTypeIndex;
  UCHAR handleAttributes;
  USHORT handleValue;
  PVOID object;
  ULONG grantedAccess;
};

struct HandleList {
  ULONG numberOfHandles;
  HandleEntry handles[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

}  // namespace

int CountKernelHandles() {
  // Through void*: GetProcAddress's type says nothing of the arguments.
  static const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  // Kept between calls: a buffer allocated per call could hide a heap that
  // grows, and most calls fit in the last size.
  static std::vector<uint8_t> buffer(64 * 1024);
  LONG status;
  for (;;) {
    ULONG needed = 0;
    status =
        query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status != kStatusInfoLengthMismatch) break;
    buffer.resize(needed > buffer.size() ? needed + 4096 : buffer.size() * 2);
  }
  if (status < 0) return -1;
  const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
  // The list's process ids are 16 bits wide.
  const USHORT self = static_cast<USHORT>(GetCurrentProcessId());
  int count = 0;
  for (ULONG i = 0; i < list->numberOfHandles; ++i)
    count += list->handles[i].uniqueProcessId == self;
  return count;
}

ProcessResources CountProcessResources() {
  return {CountKernelHandles(), CountGdiObjects()};
}
