#pragma once
// Points this program's import of a DLL's function at a stand-in for as
// long as it lives, so that a test sees the calls the code under test makes
// through the import table: those that leave nothing to look at afterwards.
#include <windows.h>

class ImportPatch {
 public:
  // dll as the import table names it, in any case ("kernel32.dll").
  ImportPatch(const char* dll, const char* function, void* standIn);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // False when the program does not import the function by name.
  bool Applied() const { return slot_ != nullptr; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};
