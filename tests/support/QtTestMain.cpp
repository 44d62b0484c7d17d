// main() for the Qt tests: makes the application (offscreen, see tovi_test QT) before the tests
// run, so that every test can create windows, fonts and timers.

#include "Forms.h"
#include "RuntimeFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    UsePrivateRuntimeFolder();
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
