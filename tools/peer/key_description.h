#pragma once
// How the demo names a key the library reported: its bytes in hex, as the
// display sent them, and what the key is.
#include <string>

#include "korvane_peer.h"

// E.g. "1B 5B 41  Up", "0D  Enter", "01  Ctrl+A", "61  'a'".
std::string DescribeKey(const korvane_event& key);
