#pragma once
// A call that must not wait on a named pipe. Opening a pipe for reading waits for a writer, so
// a call stuck there would hang the test: it runs in a thread of its own, and when it has not
// returned in time the pipe is opened for writing once, which lets it go, and the test fails
// instead of hanging.

#include "Classes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Whether `call` returned within the limit. The GUI thread's hand-over is served meanwhile, so
// the call may show message boxes.
inline bool ReturnsWithoutAWriter(const std::string& pipe, const std::function<void()>& call,
                                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::atomic<bool> done{false};
    std::thread caller([&] {
        call();
        done = true;
    });
    const auto serveUntilDone = [&](std::chrono::milliseconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        while (!done && std::chrono::steady_clock::now() < end)
            CheckSynchronize(5);
        return done.load();
    };
    const bool returned = serveUntilDone(limit);
    if (!returned) {
        // Held open until the call is done: a second opening for reading goes through at once.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        serveUntilDone(limit);
        if (writer >= 0) ::close(writer);
    }
    caller.join();
    return returned;
}
