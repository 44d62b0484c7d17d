/*
 * Starts openbox in a process group of its own on the given X display, with its config, cache and
 * data folders inside a fresh temporary folder, and waits for its start-up command to create a
 * "ready" file there. The constructor checks for that file every 20 ms for up to 10 s, and uses
 * waitpid to notice an openbox that has already ended. On any failure it stops the group, removes
 * the folder and rethrows, with the log in the message. The destructor does the same cleanup
 * without throwing, and Log reads the openbox.log kept in the folder.
 */
#include "WindowManager.h"

#include "ProcessGroup.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// With openbox absent from PATH the constructor returns early, leaving manager_ at -1 so
// Available() is false, and leaving folder_ empty, which the destructor and Log test for.
TWindowManager::TWindowManager(const std::string& display) {
    const std::string openbox = FindInPath("openbox");
    if (openbox.empty()) {
        missing_ = "openbox is not installed (scripts/setup installs it)";
        return;
    }
    // mkdtemp rewrites the six X's in place, so the pattern must be a writable string; on success
    // it holds the name of the folder just made.
    std::string pattern = (fs::temp_directory_path() / "tovi-openbox-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    const fs::path folder(folder_);
    const fs::path ready = folder / "ready";

    // Openbox runs its start-up command once it manages the screen: the sign that it is up.
    // Its own folders keep a user's openbox settings out of the test.
    const std::vector<std::string> args = {"/usr/bin/env",
                                           "DISPLAY=" + display,
                                           "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                           "XDG_CACHE_HOME=" + (folder / "cache").string(),
                                           "XDG_DATA_HOME=" + (folder / "data").string(),
                                           openbox,
                                           "--sm-disable",
                                           "--startup",
                                           "touch " + ready.string()};
    try {
        manager_ = StartProcessGroup(args, {(folder / "openbox.log").string()});
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!fs::exists(ready)) {
            int status = 0;
            // With WNOHANG, waitpid returns the pid only once openbox has ended. The process is
            // then reaped, so manager_ is reset before throwing and the catch block is not handed
            // its pid.
            if (::waitpid(manager_, &status, WNOHANG) == manager_) {
                manager_ = -1;
                throw std::runtime_error("openbox ended at start:\n" + Log());
            }
            if (std::chrono::steady_clock::now() >= until)
                throw std::runtime_error("openbox did not manage the screen within 10 s:\n" +
                                         Log());
            std::this_thread::sleep_for(20ms);
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the process group and the folder
        // are cleaned up here before the exception goes on.
        StopProcessGroup(manager_);
        fs::remove_all(folder_);
        throw;
    }
}

TWindowManager::~TWindowManager() {
    StopProcessGroup(manager_);
    // folder_ is empty only when openbox was not found. The error_code form of remove_all keeps a
    // failed removal from throwing out of the destructor.
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string TWindowManager::Log() const {
    return folder_.empty() ? std::string()
                           : ReadTextFile((fs::path(folder_) / "openbox.log").string());
}
