#pragma once
// What this process holds of the system's objects, for leak checks:
// kernel handles and GDI objects. GetProcessHandleCount and GetGuiResources
// read 0 under Wine, so both are counted from the system's own tables.

// Entries of the system handle list (NtQuerySystemInformation) that belong
// to this process; -1 when the list cannot be read.
int CountKernelHandles();

struct ProcessResources {
  int kernelHandles;
  int gdiObjects;
};

ProcessResources CountProcessResources();
