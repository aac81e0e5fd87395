#pragma once
// What ends korvane-peer: Ctrl+C, Ctrl+Break or closing the console, and
// the named event of end_event_name.h, which an installer sets. All set one
// manual-reset event that the peer's waits watch, so the peer ends the same
// way on each. A second console request ends the process at once, so that
// nothing the peer waits for can keep it alive.
#include <windows.h>

#include <string>

// Creates the event and installs the console handler on first use. When
// the event cannot have its name (or its name already exists, made by
// another program), it is made unnamed and *warning says why: the console
// then still ends the peer, an installer cannot.
HANDLE QuitEvent(std::string* warning);
