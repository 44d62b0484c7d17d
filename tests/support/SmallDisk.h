#pragma once
// A folder on a small file system of the test's own, that fills up as a real disk does: a tmpfs
// of the size given, mounted in a private mount namespace (as root, or in a user namespace of
// the test's own where the system allows those) that a child process holds. The test, and any
// program it starts, reach the folder through /proc/<holder>/root, so nothing is mounted where
// other programs look. The holder, and the file system with it, end with the object or with the
// test's process, whichever ends first.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// A process of the test's own in a private mount namespace, holding a file system mounted
// there (as root, or in a user namespace of the test's own where the system allows those):
// `command` runs in the namespace, keeping `inheritFd` open, and says "mounted" on its standard
// output once its file system is in place; its stderr goes to `log`. The test, and any program
// it starts, reach the file system through /proc/<holder>/root. Pid is -1 when no holder came
// up, Missing then says why.
struct TMountHolder {
    pid_t Pid = -1;
    std::string Missing;
};
TMountHolder StartMountHolder(const std::vector<std::string>& command, int inheritFd,
                              const std::string& log);

class TSmallDisk {
public:
    explicit TSmallDisk(std::uintmax_t bytes);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    // False where the system lets the test mount nothing; Missing() then says why.
    bool Available() const { return holder_ > 0; }
    const std::string& Missing() const { return missing_; }
    // The folder at the top of the small file system.
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path mountPoint_; // an empty folder outside, the tmpfs's place inside
    pid_t holder_ = -1;
    int hold_ = -1; // while it is open, the holder keeps the file system
    std::filesystem::path folder_;
    std::string missing_;
};
