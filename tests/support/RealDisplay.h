#pragma once
// The tests that look at the windows on a real X display (xcb on an Xvfb of their own, made by
// XcbTestMain.cpp before the application): why there is none, or empty when there is one.

#include <string>

const std::string& RealDisplayMissing();

// Skips the test, saying why, where no real display could be had.
#define SKIP_WITHOUT_REAL_DISPLAY()                                                                \
    do {                                                                                           \
        if (!RealDisplayMissing().empty()) GTEST_SKIP() << RealDisplayMissing();                   \
    } while (false)
