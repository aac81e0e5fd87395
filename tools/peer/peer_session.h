#pragma once
// The two commands' serving loops: one display at a time, until the quit
// event is set. Both return the process's exit code.
#include <windows.h>

#include "input_source.h"
#include "korvane_peer.h"
#include "peer_options.h"
#include "receive_log.h"

int RunDemo(korvane_peer* peer, HANDLE quit, ReceiveLog* log, const PeerOptions& options);
int RunCat(korvane_peer* peer, HANDLE quit, ReceiveLog* log, InputSource* input,
           const PeerOptions& options);
