#pragma once
// A window manager on a test's X display, as a user's desktop has one: openbox frames every
// window with a title bar and borders, places a window that asks for a place by its frame
// (the window's gravity) and lets the pointer drag a window by its title. Stopped with its
// process group by the destructor; it also dies with the test process.

#include <string>
#include <sys/types.h>

class TWindowManager {
public:
    // Starts openbox on the display (":N") with settings of its own, never the user's, and
    // waits until it manages the screen. Without openbox installed, Available() is false and
    // Missing() says why; throws std::runtime_error (with its log) when an installed one does
    // not come up within 10 s.
    explicit TWindowManager(const std::string& display);
    ~TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    bool Available() const { return manager_ > 0; }
    const std::string& Missing() const { return missing_; }
    std::string Log() const;

private:
    std::string folder_; // its settings, its cache and its log
    std::string missing_;
    pid_t manager_ = -1;
};
