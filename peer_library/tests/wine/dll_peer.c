/* A peer in C that takes korvane_peer.dll as other languages do: loaded at
 * run time, each function looked up by its plain name and called through a
 * pointer, the header used for its types only. It draws a series of scenes
 * for a test (x64_peer_test.cpp) that compares each with what the display
 * shows.
 *
 *   dll_peer DLL SHADOW_FILE READY_EVENT NEXT_EVENT SCENES
 *
 * For each scene it draws and presents, serves the display until it has
 * the screen, writes the shadow screen to SHADOW_FILE (a line and CR LF per
 * row, as the display's copy carries it), sets READY_EVENT and serves on
 * until the test sets NEXT_EVENT. Exit code 0 when every scene was shown,
 * 1 when a call failed or a wait ran out, 2 for a usage error. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "korvane_peer.h"

typedef int(KORVANE_CALL* open_fn)(const char*, korvane_peer**, unsigned long*);
typedef void(KORVANE_CALL* close_fn)(korvane_peer*);
typedef int(KORVANE_CALL* wait_fn)(korvane_peer*, unsigned int, int, void* const*, korvane_event*);
typedef int(KORVANE_CALL* peer_fn)(korvane_peer*);
typedef int(KORVANE_CALL* query_fn)(const korvane_peer*);
typedef int(KORVANE_CALL* cell_fn)(const korvane_peer*, int, int);
typedef int(KORVANE_CALL* columns_fn)(korvane_peer*, int);
typedef int(KORVANE_CALL* put_fn)(korvane_peer*, int, int, const char*, int);
typedef int(KORVANE_CALL* fill_fn)(korvane_peer*, int, int, int, int, int);
typedef int(KORVANE_CALL* cursor_fn)(korvane_peer*, int, int);

static struct {
  open_fn open;
  close_fn close;
  wait_fn wait;
  peer_fn present, clear;
  query_fn columns, up_to_date;
  cell_fn cell;
  columns_fn set_columns;
  put_fn put_text;
  fill_fn fill;
  cursor_fn set_cursor;
} lib;

static int fail(const char* what) {
  fprintf(stderr, "dll_peer: %s\n", what);
  return 1;
}

/* Through void*, as a language's foreign-function layer holds it. */
static void* find(HMODULE module, const char* name, int* missing) {
  void* function = (void*)GetProcAddress(module, name);
  if (function == NULL) {
    fprintf(stderr, "dll_peer: no export %s\n", name);
    *missing = 1;
  }
  return function;
}

/* Each scene of its own: the width alternates, every third starts blank,
 * text and a fill land at places that move from scene to scene, the last
 * column and row included. */
static void draw_scene(korvane_peer* peer, int scene) {
  lib.set_columns(peer, scene % 2 == 0 ? KORVANE_WIDE_COLUMNS : KORVANE_NARROW_COLUMNS);
  if (scene % 3 == 0) lib.clear(peer);
  const int columns = lib.columns(peer);
  lib.fill(peer, 1 + scene * 5 % KORVANE_ROWS, 1 + scene * 17 % columns, 1 + scene % 4,
           1 + scene * 7 % 30, '#');
  for (int i = 0; i < 10; ++i) {
    char text[48];
    snprintf(text, sizeof text, "64-bit scene %d line %d %c", scene, i, 'A' + (scene + i) % 26);
    lib.put_text(peer, 1 + (scene * 3 + i * 7) % KORVANE_ROWS, 1 + (scene * 11 + i * 13) % columns,
                 text, -1);
  }
  lib.put_text(peer, KORVANE_ROWS, columns, "Z", 1);
  lib.set_cursor(peer, 1 + scene % KORVANE_ROWS, 1 + scene * 3 % columns);
}

static int write_shadow(korvane_peer* peer, const char* path) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  const int columns = lib.columns(peer);
  for (int row = 1; row <= KORVANE_ROWS; ++row) {
    for (int column = 1; column <= columns; ++column) fputc(lib.cell(peer, row, column), file);
    fputs("\r\n", file);
  }
  return fclose(file) == 0;
}

/* Serves the display until the screen is up to date, or until the handle
 * is signalled when one is given; at most ten seconds. */
static int serve_until(korvane_peer* peer, HANDLE handle) {
  const DWORD start = GetTickCount();
  void* handles[1] = {handle};
  while (GetTickCount() - start < 10000) {
    korvane_event event;
    if (lib.wait(peer, 10, handle != NULL ? 1 : 0, handles, &event) != KORVANE_OK) return 0;
    if (handle != NULL ? event.type == KORVANE_EVENT_HANDLE : lib.up_to_date(peer) == 1) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: dll_peer DLL SHADOW_FILE READY_EVENT NEXT_EVENT SCENES\n");
    return 2;
  }
  HMODULE module = LoadLibraryA(argv[1]);
  if (module == NULL) return fail("LoadLibrary failed");
  int missing = 0;
  lib.open = (open_fn)find(module, "korvane_open", &missing);
  lib.close = (close_fn)find(module, "korvane_close", &missing);
  lib.wait = (wait_fn)find(module, "korvane_wait", &missing);
  lib.present = (peer_fn)find(module, "korvane_present", &missing);
  lib.clear = (peer_fn)find(module, "korvane_clear", &missing);
  lib.columns = (query_fn)find(module, "korvane_columns", &missing);
  lib.up_to_date = (query_fn)find(module, "korvane_up_to_date", &missing);
  lib.cell = (cell_fn)find(module, "korvane_cell", &missing);
  lib.set_columns = (columns_fn)find(module, "korvane_set_columns", &missing);
  lib.put_text = (put_fn)find(module, "korvane_put_text", &missing);
  lib.fill = (fill_fn)find(module, "korvane_fill", &missing);
  lib.set_cursor = (cursor_fn)find(module, "korvane_set_cursor", &missing);
  if (missing) return 1;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
  HANDLE next = OpenEventA(SYNCHRONIZE, FALSE, argv[4]);
  if (ready == NULL || next == NULL) return fail("the test's events are not there");

  korvane_peer* peer = NULL;
  if (lib.open(NULL, &peer, NULL) != KORVANE_OK) return fail("korvane_open failed");
  const int scenes = atoi(argv[5]);
  int code = 0;
  for (int scene = 1; scene <= scenes && code == 0; ++scene) {
    draw_scene(peer, scene);
    if (lib.present(peer) != KORVANE_OK) {
      code = fail("korvane_present failed");
    } else if (!serve_until(peer, NULL)) {
      code = fail("the display did not take the screen within 10 s");
    } else if (!write_shadow(peer, argv[2]) || !SetEvent(ready)) {
      code = fail("the shadow was not written");
    } else if (!serve_until(peer, next)) {
      code = fail("the test did not go on within 10 s");
    }
  }
  lib.close(peer);
  FreeLibrary(module);
  return code;
}
