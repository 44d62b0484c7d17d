#pragma once
// The real program, run as a user would run it: a copy of the executable in a folder of its
// own (its settings files live beside it), started offscreen in a process group of its own,
// ended with a signal. The process and everything it started are killed when the run object
// goes, so a failing test leaves nothing behind.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

class TProgramRun {
public:
    // Copies `executable` into a new temporary folder.
    explicit TProgramRun(const std::filesystem::path& executable);
    ~TProgramRun();
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    // Writes a file beside the executable.
    void WriteFile(const std::string& name, const std::string& content) const;
    std::string ReadFile(const std::string& name) const;
    bool Exists(const std::string& name) const;

    // From the next start on, the program obeys the files' permissions also when the test runs
    // as root (which writes to a read-only file as to any other): it starts without the
    // capabilities that override them. False when that cannot be arranged (no setpriv).
    bool ObeyFilePermissions();

    // Starts the copy with the arguments, offscreen, with the extra environment given.
    void Start(const std::vector<std::string>& arguments = {},
               const std::map<std::string, std::string>& environment = {});
    // The runs started from now on may write no file past this size (RLIMIT_FSIZE), and meet
    // the limit with SIGXFSZ's default action, as under a service manager's LimitFSIZE=.
    void LimitFileSize(rlim_t bytes) { fileSizeLimit_ = bytes; }
    pid_t Pid() const { return pid_; }
    bool Running();
    void Signal(int signal) const;
    // Waits for the process to end; false when it has not ended in time. The exit status is
    // kept (-1 for a process ended by a signal).
    bool WaitExit(std::chrono::milliseconds limit);
    int ExitStatus() const { return status_; }
    int TermSignal() const { return termSignal_; }
    // Whether any process of the run's process group is still alive.
    bool GroupAlive() const;
    // What the program wrote to its standard error stream.
    std::string ErrorOutput() const;
    // Threads of the running process (from /proc).
    int ThreadCount() const;
    // The local ports of the IPv4 UDP sockets the running process holds (from /proc), in the
    // order the kernel lists them. A test gives the program's command listener port 0, so that
    // no other process can take its port first, and learns the one it was given here.
    std::vector<int> UdpPorts() const;

private:
    std::filesystem::path folder_;
    std::filesystem::path executable_;
    rlim_t fileSizeLimit_ = RLIM_INFINITY;
    std::vector<std::string> launcher_; // what the program is started through
    pid_t pid_ = -1;
    int status_ = -1;
    int termSignal_ = 0;
};

// Polls the condition every 50 ms until it holds (true) or the limit has passed (false).
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The program as the build made it.
std::filesystem::path ProgramExecutable();
