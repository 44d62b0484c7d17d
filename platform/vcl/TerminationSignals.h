#pragma once
// SIGTERM and SIGINT as a request to the GUI thread: the signal handler only writes a byte to a
// pipe, and the event loop runs the given call when it reads it, so the program ends through
// its own close path instead of being cut off. SIGXFSZ is ignored: a write past a file-size
// limit fails (EFBIG) like one on a full disk, instead of killing the program.

#include <functional>

// Installs the signal handlers and ignores SIGXFSZ, before anything else the program does: a
// signal that comes from then on waits in the pipe until HandleTerminationSignals reads it.
// Needs no application.
void CatchTerminationSignals();

// Installs the handlers (when CatchTerminationSignals has not); the call runs in the GUI thread
// once per signal received, also for one that came before. Needs the application.
void HandleTerminationSignals(std::function<void()> onSignal);
