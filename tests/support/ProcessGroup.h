#pragma once
// Test servers run as child programs: each in a process group of its own (so that stopping it
// also stops whatever it started) that is killed when the test process dies, so a crashed test
// leaves nothing running.

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct TChildOptions {
    // stderr goes to this file (created owner-only); so does stdout, unless StdoutFd is given.
    std::string LogPath;
    int StdoutFd = -1;
    // A descriptor the child keeps (all others close at exec), as a lock it must hold too.
    int InheritFd = -1;
    // The largest file the child may write (RLIMIT_FSIZE), as a service manager's LimitFSIZE=
    // sets it: SIGXFSZ has its default action in the child, whatever the test does with it.
    rlim_t FileSizeLimit = RLIM_INFINITY;
};

// Starts args[0] (a full path) with the arguments; throws std::runtime_error when fork fails.
pid_t StartProcessGroup(const std::vector<std::string>& args, const TChildOptions& options);

// SIGTERM to the group, SIGKILL after 5 s, and the child reaped; sets pid to -1. Does nothing
// for a pid of 0 or less.
void StopProcessGroup(pid_t& pid);

// What a child wrote to the pipe it tells on (its port, its display) until its first line.
struct TChildLine {
    std::string Text;      // what came, with the newline when a whole line came
    bool Ended = false;    // the child closed its end before a whole line
    bool TimedOut = false; // no whole line within the limit
};
// Reads from fd until a whole line has come, the writer has closed it or the limit has passed.
TChildLine ReadChildLine(int fd, std::chrono::milliseconds limit);

// The full path of a program found in PATH, or empty when it is not installed.
std::string FindInPath(const std::string& name);

// The whole file as text (empty when it cannot be read).
std::string ReadTextFile(const std::string& path);
