#pragma once
// Keys and clicks sent through the X server as a person sends them: xdotool on a display,
// bounded in time.

#include "WaitBounds.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

// Runs xdotool with these arguments on the display (the process's own DISPLAY when empty); its
// output, or nullopt when it failed or took longer than 30 s (longer in a sanitizer build).
inline std::optional<std::string> XdoTool(const std::string& display,
                                          const std::string& arguments) {
    const std::string command = (display.empty() ? "" : "DISPLAY=" + display + " ") +
                                "timeout " +
                                std::to_string(Scaled(std::chrono::seconds(30)).count()) +
                                " /usr/bin/xdotool " + arguments + " 2>&1";
    FILE* output = ::popen(command.c_str(), "r");
    if (!output) return std::nullopt;
    std::string text;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, output))
        text.append(buffer, n);
    if (::pclose(output) != 0) return std::nullopt;
    return text;
}

// The first visible window whose title matches, once there is one (within 60 s, longer in a
// sanitizer build). xdotool's own --sync ends with an X error when a window goes while it looks
// at it (a dialog closing as the next opens), so each look is a search of its own, repeated
// until one finds the window.
inline std::optional<std::string> WaitForWindow(const std::string& display,
                                                const std::string& title) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + Scaled(60s);
    while (true) {
        if (const auto found = XdoTool(display, "search --onlyvisible --name '" + title + "'")) {
            const std::string first = found->substr(0, found->find('\n'));
            if (!first.empty()) return first;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(100ms);
    }
}
