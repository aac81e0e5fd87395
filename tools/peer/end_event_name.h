#pragma once
// The name of the event that ends a running korvane-peer, followed by its
// process id in decimal: the installer sets it for each korvane-peer that
// runs from the folder it is about to change. One name per process, so that
// a peer started from elsewhere is left running. "Local\" keeps it to the
// session; its security to the user.
#define KORVANE_PEER_END_EVENT_PREFIX "Local\\korvane-peer-end-"
