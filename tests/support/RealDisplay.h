#pragma once
// The tests that look at the windows on a real X display (xcb on an Xvfb of their own, made by
// XcbTestMain.cpp before the application): why there is none, or empty when there is one.

#include <string>

const std::string& RealDisplayMissing();

// Why the real display has no window manager (no frames), or empty when it has one.
const std::string& WindowManagerMissing();

// Holds the test display's window manager back while it lives, as a busy machine does: what it
// asks of the X server is done only afterwards, in the order it asked.
class TWindowManagerHeld {
public:
    TWindowManagerHeld();
    ~TWindowManagerHeld();
    TWindowManagerHeld(const TWindowManagerHeld&) = delete;
    TWindowManagerHeld& operator=(const TWindowManagerHeld&) = delete;
};

// Takes the test display's window manager away while it lives, and starts a new one at its end,
// waiting until it manages the screen (a desktop whose window manager comes up after the
// program, and takes up the windows it finds): what is asked of a window manager meanwhile
// reaches none.
class TWindowManagerAway {
public:
    TWindowManagerAway();
    ~TWindowManagerAway();
    TWindowManagerAway(const TWindowManagerAway&) = delete;
    TWindowManagerAway& operator=(const TWindowManagerAway&) = delete;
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
