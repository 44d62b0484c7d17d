#pragma once
// SIGTERM and SIGINT as a request to the GUI thread: the signal handler only writes a byte to a
// pipe, and the event loop runs the given call when it reads it, so the program ends through
// its own close path instead of being cut off.

#include <functional>

// Installs the handlers; the call runs in the GUI thread once per signal received.
void HandleTerminationSignals(std::function<void()> onSignal);
