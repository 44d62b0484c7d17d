/*
 * Starts a child process inside a private mount namespace through unshare and waits for it to
 * report its mount. TSmallDisk uses it to mount a tmpfs of the given size on a fresh temporary
 * folder, reached through /proc/<holder>/root. The object keeps the write end of a pipe whose read
 * end feeds the holder's cat, so the holder lives until that end closes.
 */
#include "SmallDisk.h"

#include "ProcessGroup.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TMountHolder StartMountHolder(const std::vector<std::string>& command, int inheritFd,
                              const std::string& log) {
    TMountHolder holder;
    const std::string unshare = FindInPath("unshare");
    if (unshare.empty()) {
        holder.Missing = "unshare (util-linux) is not installed";
        return holder;
    }
    int tell[2];
    if (::pipe2(tell, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    std::vector<std::string> args = {unshare};
    // Without root, the mount needs a user namespace of its own, in which the test is root.
    if (::geteuid() != 0) args.insert(args.end(), {"--user", "--map-root-user"});
    args.insert(args.end(), {"--mount", "--propagation", "private"});
    args.insert(args.end(), command.begin(), command.end());
    holder.Pid = StartProcessGroup(args, TChildOptions{log, tell[1], inheritFd});
    ::close(tell[1]);
    const TChildLine line = ReadChildLine(tell[0], 30s);
    ::close(tell[0]);
    // Any other text, or a timeout, counts as failure; the log's text then becomes the reason.
    if (line.Text != "mounted\n") {
        StopProcessGroup(holder.Pid);
        holder.Missing = line.TimedOut ? std::string("no answer") : ReadTextFile(log);
    }
    return holder;
}

TSmallDisk::TSmallDisk(std::uintmax_t bytes) {
    std::string pattern = (fs::temp_directory_path() / "tovi-disk-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    mountPoint_ = pattern;

    // The holder lives until the test lets go of the pipe's other end, or dies.
    int hold[2];
    if (::pipe2(hold, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    hold_ = hold[1];
    const std::string log = mountPoint_.string() + ".log";
    // The script gets the size as $1, the mount point as $2 and the held descriptor as $3; "sh"
    // fills $0.
    const TMountHolder holder = StartMountHolder(
        {"/bin/sh", "-c",
         "mount -t tmpfs -o size=\"$1\" tovi-disk \"$2\" && echo mounted && "
         "exec cat <&\"$3\" >/dev/null",
         "sh", std::to_string(bytes), mountPoint_.string(), std::to_string(hold[0])},
        hold[0], log);
    ::close(hold[0]);
    holder_ = holder.Pid;
    if (holder_ <= 0) {
        missing_ = "no tmpfs could be mounted in a namespace of the test's own: " + holder.Missing;
    } else {
        // For example /tmp/tovi-disk-ab12Cd with holder 4242 gives
        // /proc/4242/root/tmp/tovi-disk-ab12Cd.
        folder_ =
            fs::path("/proc") / std::to_string(holder_) / "root" / mountPoint_.relative_path();
    }
    std::error_code ignored;
    fs::remove(log, ignored);
}

TSmallDisk::~TSmallDisk() {
    // Closing hold_ gives cat end of file, so the holder ends on its own; the stop then ends what
    // remains of its group.
    if (hold_ >= 0) ::close(hold_);
    StopProcessGroup(holder_);
    std::error_code ignored;
    if (!mountPoint_.empty()) fs::remove(mountPoint_, ignored);
}
