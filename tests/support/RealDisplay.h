#pragma once
// The tests that look at the windows on a real X display (xcb on an Xvfb of their own, made by
// XcbTestMain.cpp before the application): why there is none, or empty when there is one.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

const std::string& RealDisplayMissing();

// Why the real display has no window manager (no frames), or empty when it has one.
const std::string& WindowManagerMissing();

// Holds the test display's window manager still (see TWindowManager::Hold) from its making
// for the time given, or until it is destroyed if that comes first; the time runs on a thread
// of its own, so the test's thread may wait for the window manager meanwhile.
class TWindowManagerHeld {
public:
    explicit TWindowManagerHeld(std::chrono::milliseconds time);
    ~TWindowManagerHeld();
    TWindowManagerHeld(const TWindowManagerHeld&) = delete;
    TWindowManagerHeld& operator=(const TWindowManagerHeld&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool destroyed_ = false;
    std::thread release_;
};

// Skips the test, saying why, where no real display could be had.
#define SKIP_WITHOUT_REAL_DISPLAY()                                                                \
    do {                                                                                           \
        if (!RealDisplayMissing().empty()) GTEST_SKIP() << RealDisplayMissing();                   \
    } while (false)

// Skips the test, saying why, where the real display has no window manager to frame windows.
#define SKIP_WITHOUT_WINDOW_MANAGER()                                                              \
    do {                                                                                           \
        SKIP_WITHOUT_REAL_DISPLAY();                                                               \
        if (!WindowManagerMissing().empty()) GTEST_SKIP() << WindowManagerMissing();               \
    } while (false)
