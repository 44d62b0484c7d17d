#pragma once
// Long passes over millions of values spread over the cores, as the long transforms are.

#include <cstddef>
#include <functional>

// How many threads long work is spread over: the cores this process may run on, at most 8.
int WorkerThreads();

// Runs part(begin, end) for pieces of [0, count) of at most `piece` values each (piece > 0),
// on the calling thread and the layer's worker threads, and returns when every piece has run.
// The pieces are handed out in order as threads come free, so a worker the system holds back
// delays no more than its own piece. Work that is one piece or less, and a call made while
// the workers serve another call (from another thread, or from inside a part), runs on the
// calling thread alone. A part must not throw.
void ParallelFor(std::size_t count, std::size_t piece,
                 const std::function<void(std::size_t begin, std::size_t end)>& part);
