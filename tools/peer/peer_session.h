#pragma once
// The two commands' serving loops: one display at a time, until the quit
// event is set. Both return the process's exit code.
#include <windows.h>

#include "input_source.h"
#include "peer_options.h"
#include "pipe_server.h"
#include "receive_log.h"

int RunDemo(PipeServer* server, HANDLE quit, ReceiveLog* log, const PeerOptions& options);
int RunCat(PipeServer* server, HANDLE quit, ReceiveLog* log, InputSource* input,
           const PeerOptions& options);
