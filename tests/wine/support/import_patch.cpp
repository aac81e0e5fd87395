/*
 * Replaces one function address in the running program's import table and puts the old one back on
 * destruction. The constructor walks the loaded image's headers to the slot, saves its content and
 * overwrites it. Calls made through other modules' import tables or through GetProcAddress are not
 * redirected.
 */
#include "support/import_patch.h"

namespace {

bool Store(void** slot, void* value) {
  DWORD was = 0;
  // The page holding the slot may be read-only, so it is made writable for the one store and then
  // given its former protection.
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) return false;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, was, &was);
  return true;
}

// The import-address slot of dll!function in the program's own image.
void** FindSlot(const char* dll, const char* function) {
  BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    // The names are in the lookup table; the addresses the loader bound,
    // in the same order, in the address table.
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
        base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk));
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      // An import by ordinal has no name to compare; the loop still advances both tables, which
      // keeps them in step.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) == 0) {
        return reinterpret_cast<void**>(&addresses->u1.Function);
      }
    }
  }
  return nullptr;
}

}  // namespace

ImportPatch::ImportPatch(const char* dll, const char* function, void* standIn) {
  void** slot = FindSlot(dll, function);
  if (!slot) return;
  original_ = *slot;
  // slot_ is set only after a successful store, so the destructor restores nothing it did not
  // replace. Patches of one function must end in reverse order, since each puts back what it
  // found.
  if (Store(slot, standIn)) slot_ = slot;
}

ImportPatch::~ImportPatch() {
  if (slot_) Store(slot_, original_);
}
