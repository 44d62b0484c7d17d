#pragma once
// Bounded waits for the main window's tests that run the replay and processing threads, and an
// event queued for the window's loop.

#include "Forms.h"
#include "support/WaitBounds.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Handles events until `done` holds or the time is up (longer in a sanitizer build); false
// when the time ran out.
inline bool PumpEventsUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + Scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Ends the test process when the step it guards has not returned in time (longer in a
// sanitizer build): a dead-lock fails the test instead of hanging the run.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds bound)
        : what_(std::move(what)), thread_([this, limit = Scaled(bound)] {
              std::unique_lock lock(mutex_);
              if (!changed_.wait_for(lock, limit, [this] { return done_; })) {
                  // On both streams: a test may have sent stderr elsewhere meanwhile.
                  for (std::FILE* stream : {stdout, stderr}) {
                      std::fprintf(stream, "watchdog: %s did not return within %lld s\n",
                                   what_.c_str(), static_cast<long long>(limit.count()));
                      std::fflush(stream);
                  }
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

// A call put into the GUI thread's event queue, as a click or a key waits there; true once an
// event loop or ProcessMessages has handled it.
class PostedEvent {
public:
    explicit PostedEvent(QObject* context) {
        QMetaObject::invokeMethod(
            context, [this] { handled_ = true; }, Qt::QueuedConnection);
    }
    bool Handled() const { return handled_; }

private:
    bool handled_ = false;
};
