/*
 * Runs a private copy of the program from a temporary folder, started through env (and setpriv
 * when ObeyFilePermissions set a launcher) as the leader of its own process group, then inspects
 * it from outside. Its exit status comes from waitpid, and its thread count and UDP ports come
 * from /proc. pid_ is positive while the program runs and is negated once it has been reaped, so
 * GroupAlive can still reach the group. The destructor kills a running group, then removes the
 * folder with the copy and its stderr.
 */
#include "ProgramRun.h"

#include "ProcessGroup.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// TOVI_PROGRAM_PATH comes from the build's definitions.
fs::path ProgramExecutable() {
#ifdef TOVI_PROGRAM_PATH
    return TOVI_PROGRAM_PATH;
#else
    throw std::runtime_error("the program's path was not given to the build");
#endif
}

TProgramRun::TProgramRun(const fs::path& executable) {
    char pattern[] = "/tmp/tovi-program-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    executable_ = folder_ / executable.filename();
    // The folder is new, so copy_file (which fails on an existing target) always has a free name;
    // WriteFile and ReadFile names sit beside the copy.
    fs::copy_file(executable, executable_);
    // owner_all makes the copy executable (mode 0700).
    fs::permissions(executable_, fs::perms::owner_all);
}

TProgramRun::~TProgramRun() {
    // Only a running program is killed; after reaping, pid_ is negative and the program is left
    // alone.
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void TProgramRun::WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream out(folder_ / name, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::string TProgramRun::ReadFile(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TProgramRun::Exists(const std::string& name) const {
    return fs::exists(folder_ / name);
}

bool TProgramRun::ObeyFilePermissions() {
    // A non-root test is already subject to file permissions.
    if (::geteuid() != 0) return true;
    const std::string setpriv = FindInPath("setpriv");
    // As root without setpriv, the checks cannot be imposed, so the caller is told no.
    if (setpriv.empty()) return false;
    // Taken from the bounding set, they are gone from the program that setpriv starts.
    launcher_ = {setpriv, "--inh-caps=-all", "--bounding-set=-dac_override,-dac_read_search"};
    return true;
}

void TProgramRun::Start(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment) {
    // env sets the extra environment and then becomes the program, keeping its process id.
    std::vector<std::string> args = launcher_;
    args.push_back("/usr/bin/env");
    for (const auto& [name, value] : environment)
        args.push_back(name + "=" + value);
    // The offscreen platform lets the program run with no display.
    args.insert(args.end(), {executable_.string(), "-platform", "offscreen"});
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The first field is LogPath, so stderr and stdout both go to stderr.txt.
    TChildOptions options{(folder_ / "stderr.txt").string()};
    options.FileSizeLimit = fileSizeLimit_;
    pid_ = StartProcessGroup(args, options);
}

bool TProgramRun::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // 0 from WNOHANG means the process has not ended yet.
    if (r == 0) return true;
    if (r == pid_) {
        // The status is -1 when a signal ended the program, and termSignal_ is 0 when it exited
        // normally.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        pid_ = -pid_; // ended; the group id is kept for GroupAlive
    }
    return false;
}

void TProgramRun::Signal(int signal) const {
    // Sent to the process alone, not its group, and only while it runs.
    if (pid_ > 0) ::kill(pid_, signal);
}

bool TProgramRun::WaitExit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        // The limit is checked only after Running() said the program still runs, so an exit just
        // at the limit still returns true.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool TProgramRun::GroupAlive() const {
    const pid_t group = pid_ > 0 ? pid_ : -pid_;
    if (group <= 0) return false;
    // Signal 0 only tests for existence; EPERM means a member exists that cannot be signalled, so
    // it still counts as alive.
    return ::kill(-group, 0) == 0 || errno != ESRCH;
}

std::string TProgramRun::ErrorOutput() const {
    return ReadFile("stderr.txt");
}

int TProgramRun::ThreadCount() const {
    if (pid_ <= 0) return 0;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    // For example, "Threads:\t12" gives 12, since atoi skips the tab.
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

std::vector<int> TProgramRun::UdpPorts() const {
    std::vector<int> ports;
    if (pid_ <= 0) return ports;
    const fs::path proc = "/proc/" + std::to_string(pid_);
    // Until it has become the program, the process is a copy of the test, holding the test's
    // own sockets.
    std::error_code ignored;
    if (fs::read_symlink(proc / "exe", ignored) != executable_) return ports;
    // The process's sockets, by inode: its descriptors link to "socket:[inode]".
    std::set<std::string> inodes;
    for (const auto& entry : fs::directory_iterator(proc / "fd", ignored)) {
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        // For example, "socket:[12345]" gives the inode "12345".
        if (target.rfind("socket:[", 0) == 0 && target.back() == ']')
            inodes.insert(target.substr(8, target.size() - 9));
    }
    // "sl local_address rem_address st queues tr retrnsmt uid timeout inode ...", the addresses
    // as hexadecimal "ADDRESS:PORT".
    std::ifstream table(proc / "net" / "udp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const std::size_t colon = local.find(':');
        // Short lines fail the stream and are skipped, as are sockets of other processes; only the
        // IPv4 table is read.
        if (!fields || colon == std::string::npos || !inodes.count(inode)) continue;
        // The port is the hexadecimal part after the colon: "0100007F:1F90" gives 8080.
        ports.push_back(int(std::stoul(local.substr(colon + 1), nullptr, 16)));
    }
    return ports;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    // The condition is tried before the clock, so one already true returns at once even with a
    // zero limit; after that it is polled every 50 ms.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
