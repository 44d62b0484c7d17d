// main() for the Qt tests: makes the application (offscreen, see tovi_test QT) before the tests
// run, so that every test can create windows, fonts and timers.

#include "Forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt wants a private runtime folder; tests must not depend on the desktop session's.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const auto dir =
            std::filesystem::temp_directory_path() / ("tovi-runtime-" + std::to_string(getuid()));
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
