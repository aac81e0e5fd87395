#include "support/gdi_objects.h"

#include <windows.h>

#include <cstdint>

namespace {

// One entry of the shared GDI handle table (24 bytes on 32-bit).
#pragma pack(push, 4)
struct GdiHandleEntry {
  uint64_t object;
  uint32_t owner;
  uint16_t unique;
  uint8_t type;
  uint8_t flags;
  uint64_t userPointer;
};
#pragma pack(pop)
static_assert(sizeof(GdiHandleEntry) == 24, "handle table entry layout");

constexpr int kGdiMaxHandles = 0x10000;
constexpr size_t kTebProcessEnvironmentBlock = 0x30;  // 32-bit layouts
constexpr size_t kPebGdiSharedHandleTable = 0x94;

}  // namespace

int CountGdiObjects() {
  const uint8_t* peb = nullptr;
  // The thread block's pointer to the process block, at fs:0x30.
  asm("movl %%fs:%c1, %0" : "=r"(peb) : "i"(kTebProcessEnvironmentBlock));
  const auto* table =
      *reinterpret_cast<const GdiHandleEntry* const*>(peb + kPebGdiSharedHandleTable);
  if (!table) return static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  int used = 0;
  for (int i = 0; i < kGdiMaxHandles; ++i) used += table[i].type != 0;
  return used;
}
