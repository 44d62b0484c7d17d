/*
 * Starts test children with fork and exec, each leading a process group of its own, which the
 * kernel kills when the test process dies. Stops a group with SIGTERM and then SIGKILL, reaping
 * the child. Reads a child's first line within a time limit, finds programs in PATH and reads
 * whole files.
 */
#include "ProcessGroup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

pid_t StartProcessGroup(const std::vector<std::string>& args, const TChildOptions& options) {
    // execv needs non-const char pointers; the copies outlive the fork, so the pointers stay valid
    // in the child up to exec.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Taken before fork, for the child's check after it sets its death signal.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl, the death signal will never come; the child then has a
        // different parent and gives up.
        if (::getppid() != parent) ::_exit(127);
        // Clearing close-on-exec keeps this one descriptor across exec.
        if (options.InheritFd >= 0) ::fcntl(options.InheritFd, F_SETFD, 0);
        if (options.FileSizeLimit != RLIM_INFINITY) {
            // The default action for SIGXFSZ ends the child when it writes past the limit,
            // whatever disposition it inherited.
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            ::sigaction(SIGXFSZ, &byDefault, nullptr);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // The soft limit may not exceed the hard one: a 1 MiB request with an unlimited hard
            // limit gives 1 MiB.
            limit.rlim_cur = std::min(options.FileSizeLimit, limit.rlim_max);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        const int log =
            ::open(options.LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // If the log cannot be opened, stderr stays the test's own.
        if (log >= 0) ::dup2(log, 2);
        if (options.StdoutFd >= 0)
            ::dup2(options.StdoutFd, 1);
        else if (log >= 0)
            ::dup2(log, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(child, child); // also from here, so the group exists whichever runs first
    return child;
}

void StopProcessGroup(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    // WNOHANG returns 0 while the child runs, so this polls every 10 ms; a reaped child or an
    // error ends the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    // Reset so that a second call does nothing.
    pid = -1;
}

TChildLine ReadChildLine(int fd, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    TChildLine line;
    // Reads are up to 256 bytes, so Text may hold more after the newline.
    while (line.Text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // A deadline already passed or a poll that ran out of time both count as timed out.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
            line.TimedOut = true;
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file, and any read error other than EINTR, counts as the child having closed its
        // end.
        if (n <= 0) {
            line.Ended = true;
            break;
        }
        line.Text.append(buffer, static_cast<size_t>(n));
    }
    return line;
}

std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset, /usr/bin and then /bin are searched.
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / name;
        // The first executable match in PATH order wins.
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
