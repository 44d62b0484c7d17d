#pragma once
// Qt wants a private runtime folder; tests must not depend on the desktop session's.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline void UsePrivateRuntimeFolder() {
    if (std::getenv("XDG_RUNTIME_DIR")) return;
    const auto dir =
        std::filesystem::temp_directory_path() / ("tovi-runtime-" + std::to_string(getuid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}
