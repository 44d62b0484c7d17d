// main() for the tests on a real display: starts an Xvfb of their own with a window manager on
// it and makes the application there with the xcb platform, as a user's desktop runs the
// program. Where Xvfb is not installed the application is made offscreen and every test skips,
// saying so; where the window manager is not, only the tests that need window frames skip.

#include "Forms.h"
#include "RealDisplay.h"
#include "RuntimeFolder.h"
#include "WindowFrames.h"
#include "WindowManager.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {
std::string missing;
std::string noWindowManager;
std::string displayName;
std::unique_ptr<TWindowManager> manager;
TWindowManager* windowManager = nullptr;
} // namespace

// The test takes the X server for itself (a server grab): the window manager still hears what
// happens, but what it asks of the server waits until the grab ends, while the test's requests
// (and Qt's for it) go on. A stopped window manager would do the same, but one stopped inside a
// grab of its own would leave the server answering nobody.
TWindowManagerHeld::TWindowManagerHeld() {
    if (!windowManager) return;
    if (xcb_connection_t* connection = ServerConnection()) {
        xcb_grab_server(connection);
        // A round trip: the grab is in force when this returns.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

TWindowManagerHeld::~TWindowManagerHeld() {
    if (!windowManager) return;
    if (xcb_connection_t* connection = ServerConnection()) {
        xcb_ungrab_server(connection);
        xcb_flush(connection);
    }
}

TWindowManagerAway::TWindowManagerAway() {
    if (!windowManager) return;
    windowManager = nullptr;
    manager.reset();
}

TWindowManagerAway::~TWindowManagerAway() {
    if (manager || displayName.empty() || !noWindowManager.empty()) return;
    try {
        manager = std::make_unique<TWindowManager>(displayName);
        windowManager = manager.get();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the window manager did not come back: " << e.what();
    }
}

const std::string& RealDisplayMissing() {
    return missing;
}

const std::string& WindowManagerMissing() {
    return noWindowManager;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Room for the main window and the spectrum window side by side, nothing covering either.
    TXvfbDisplay display(2400, 1000);
    if (display.Available()) {
        displayName = display.Name();
        setenv("DISPLAY", display.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        manager = std::make_unique<TWindowManager>(display.Name());
        if (manager->Available()) {
            windowManager = manager.get();
        } else {
            noWindowManager = "no window manager: " + manager->Missing();
            std::cerr << noWindowManager << "; the tests of window frames are skipped\n";
        }
    } else {
        missing = "no real display: " + display.Missing();
        std::cerr << missing << "; the tests on a real display are skipped\n";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    UsePrivateRuntimeFolder();
    int result = 0;
    {
        TApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    windowManager = nullptr;
    manager.reset();
    return result;
}
