#include "SoundPanel.h"

#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

const std::vector<std::string>& SoundPanelPrograms() {
    static const std::vector<std::string> programs = {"pavucontrol", "pavucontrol-qt",
                                                      "pwvucontrol", "mate-volume-control"};
    return programs;
}

std::optional<std::string> FindSoundPanel(const std::string& searchPath,
                                          const std::vector<std::string>& programs) {
    for (const std::string& program : programs) {
        size_t begin = 0;
        while (begin <= searchPath.size()) {
            size_t end = searchPath.find(':', begin);
            if (end == std::string::npos) end = searchPath.size();
            const std::string folder = searchPath.substr(begin, end - begin);
            begin = end + 1;
            if (folder.empty()) continue;
            const std::string path = folder + "/" + program;
            struct stat st {};
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(path.c_str(), X_OK) == 0)
                return path;
        }
    }
    return std::nullopt;
}

bool StartDetached(const std::string& path) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    // A session of its own: the panel stays when the program ends, and a terminal's signals
    // for the program do not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return false;
    // Reaped when it ends, so that no zombie is left; nobody waits for it here.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
