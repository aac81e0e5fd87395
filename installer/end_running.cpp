// The installer's custom action EndRunningKorvane (cmake/korvane.wxs.in),
// a DLL kept in the MSI's Binary table: before the installer removes or
// replaces the installed files (an uninstall, an upgrade, a repair), it asks
// the programs that run from the install folder to end, as Windows' Restart
// Manager asks the programs that hold an installer's files:
//
//  - korvane.exe gets WM_QUERYENDSESSION, then WM_ENDSESSION (TRUE), both
//    with ENDSESSION_CLOSEAPP; a Korvane that agreed but is still running
//    some seconds later (1.1 and before did not end on WM_ENDSESSION) gets
//    its menu's Close command;
//  - korvane-peer.exe has its end event set (tools/peer/end_event_name.h),
//    on which it ends as on Ctrl+C.
//
// Each wait is bounded, and whatever happens the installation goes on
// (Windows' own handling of files in use follows). What it did goes to the
// installer's log, each line starting "Korvane: ". When it has ended a
// Korvane it sets the property KorvaneEnded, so that the installer can start
// the new one once an upgrade or a repair is done, as the Restart Manager
// starts again what it ended.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
#include <tlhelp32.h>

#include <cstdarg>

#include "app/main_window.h"
#include "app/window_proc.h"
#include "tools/peer/end_event_name.h"

namespace {

// For each message's answer, as Windows waits for a program that does not
// answer (HungAppTimeout's default), and for each process to end after it.
constexpr DWORD kAnswerMs = 5000;
constexpr DWORD kEndMs = 10000;
// Room for a path, and for a line of the log (wvsprintfW writes at most
// 1,024 characters).
constexpr DWORD kPathRoom = 1024;

void Log(MSIHANDLE install, const wchar_t* format, ...) {
  wchar_t text[1024];
  va_list arguments;
  va_start(arguments, format);
  wvsprintfW(text, format, arguments);
  va_end(arguments);
  MSIHANDLE record = MsiCreateRecord(1);
  if (!record) return;
  // The text goes in as a field, so that brackets in a path are not read
  // as the installer's formatting.
  MsiRecordSetStringW(record, 0, L"Korvane: [1]");
  MsiRecordSetStringW(record, 1, text);
  MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
  MsiCloseHandle(record);
}

// The long form of path in place, so that a short (8.3) name on either
// side still matches; left as it is when it does not exist.
void MakeLong(wchar_t* path) {
  wchar_t longer[kPathRoom];
  const DWORD length = GetLongPathNameW(path, longer, kPathRoom);
  if (length > 0 && length < kPathRoom) lstrcpyW(path, longer);
}

bool SameText(const wchar_t* a, int aLength, const wchar_t* b) {
  return CompareStringOrdinal(a, aLength, b, -1, TRUE) == CSTR_EQUAL;
}

// The install folder, with its final backslash; false if it has none.
bool InstallFolder(MSIHANDLE install, wchar_t* folder) {
  DWORD size = kPathRoom - 1;
  if (MsiGetPropertyW(install, L"INSTALLDIR", folder, &size) != ERROR_SUCCESS || size == 0) {
    return false;
  }
  MakeLong(folder);
  const int length = lstrlenW(folder);
  if (folder[length - 1] != L'\\' && length + 1 < static_cast<int>(kPathRoom)) {
    folder[length] = L'\\';
    folder[length + 1] = L'\0';
  }
  return true;
}

struct WindowSearch {
  DWORD processId;
  HWND window;
};

BOOL CALLBACK FindKorvaneWindow(HWND window, LPARAM found) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(found);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char name[32] = {};
  if (owner == search->processId && GetClassNameA(window, name, sizeof name) &&
      lstrcmpA(name, kWindowClass) == 0) {
    search->window = window;
    return FALSE;
  }
  return TRUE;
}

// The main window of the Korvane that runs as processId, if it has one.
HWND KorvaneWindowOf(DWORD processId) {
  WindowSearch search = {processId, nullptr};
  EnumWindows(FindKorvaneWindow, reinterpret_cast<LPARAM>(&search));
  return search.window;
}

bool Ended(HANDLE process, DWORD ms) {
  return WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
}

// True once the program has ended.
bool EndDisplay(MSIHANDLE install, const wchar_t* name, DWORD id, HANDLE process, HWND window) {
  DWORD_PTR agreed = 0;
  if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                           kAnswerMs, &agreed)) {
    Log(install, L"%s (process %lu) did not answer WM_QUERYENDSESSION; left running", name, id);
    return false;
  }
  DWORD_PTR ignored = 0;
  if (!agreed) {
    SendMessageTimeoutW(window, WM_ENDSESSION, FALSE, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                        kAnswerMs, &ignored);
    Log(install, L"%s (process %lu) refused to end (WM_QUERYENDSESSION); left running", name, id);
    return false;
  }
  // The program may end before this returns; its answer does not matter.
  SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, kAnswerMs,
                      &ignored);
  if (Ended(process, kEndMs)) {
    Log(install, L"%s (process %lu) ended on WM_ENDSESSION", name, id);
    return true;
  }
  // Agreed, and still running: a Korvane that knows nothing of WM_ENDSESSION.
  if (IsWindow(window) &&
      SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(CmdClose, 0), 0, SMTO_ABORTIFHUNG,
                          kAnswerMs, &ignored) &&
      Ended(process, kEndMs)) {
    Log(install, L"%s (process %lu) did not end on WM_ENDSESSION; ended by its Close command", name,
        id);
    return true;
  }
  Log(install, L"%s (process %lu) did not end on WM_ENDSESSION nor on Close; left running", name,
      id);
  return false;
}

// korvane-peer ends when its end event is set, as on Ctrl+C. The event is
// its own, by its process id, so that only this peer ends; a Ctrl+C sent
// to its console would reach every program on that console, and none in
// another process group.
void EndPeer(MSIHANDLE install, const wchar_t* name, DWORD id, HANDLE process) {
  wchar_t eventName[64];
  wsprintfW(eventName, L"%s%lu", L"" KORVANE_PEER_END_EVENT_PREFIX, id);
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
  if (!event) {
    Log(install, L"%s (process %lu) has no end event %s (error %lu); left running", name, id,
        eventName, GetLastError());
    return;
  }
  const BOOL set = SetEvent(event);
  const DWORD error = GetLastError();
  CloseHandle(event);
  if (!set) {
    Log(install, L"%s (process %lu): its end event could not be set (error %lu); left running",
        name, id, error);
  } else if (Ended(process, kEndMs)) {
    Log(install, L"%s (process %lu) ended on its end event", name, id);
  } else {
    Log(install, L"%s (process %lu) did not end on its end event; left running", name, id);
  }
}

// Asks the program that runs as entry to end, if its file is in folder.
// True if it was one of those.
bool EndIfFrom(MSIHANDLE install, const wchar_t* folder, const PROCESSENTRY32W& entry) {
  const DWORD id = entry.th32ProcessID;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  wchar_t path[kPathRoom];
  DWORD size = kPathRoom;
  bool from = false;
  if (QueryFullProcessImageNameW(process, 0, path, &size)) {
    MakeLong(path);
    const wchar_t* slash = nullptr;
    for (const wchar_t* at = path; *at; ++at) {
      if (*at == L'\\') slash = at;
    }
    from = slash && SameText(path, static_cast<int>(slash + 1 - path), folder);
    if (from) {
      const wchar_t* name = slash + 1;
      if (HWND window = KorvaneWindowOf(id)) {
        if (EndDisplay(install, name, id, process, window)) {
          MsiSetPropertyW(install, L"KorvaneEnded", L"1");
        }
      } else if (SameText(name, -1, L"korvane-peer.exe")) {
        EndPeer(install, name, id, process);
      } else {
        Log(install, L"%s (process %lu) runs from the install folder; left running", name, id);
      }
    }
  }
  CloseHandle(process);
  return from;
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall EndRunningKorvane(MSIHANDLE install) {
  wchar_t folder[kPathRoom];
  if (!InstallFolder(install, folder)) return ERROR_SUCCESS;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    Log(install, L"cannot list the running programs (error %lu)", GetLastError());
    return ERROR_SUCCESS;
  }
  int found = 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID != GetCurrentProcessId() && EndIfFrom(install, folder, entry)) {
      ++found;
    }
  }
  CloseHandle(snapshot);
  if (found == 0) Log(install, L"nothing runs from %s", folder);
  return ERROR_SUCCESS;
}
