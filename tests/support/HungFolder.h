#pragma once
// A folder whose reads and writes stop answering while the test says so, as a network folder
// does whose server has gone: a program's read or write of a file in it waits, in the kernel,
// until the folder answers again; only SIGKILL (or the end of its process) frees it. Opening,
// listing and the file's size keep answering.
//
// Two kinds, as the machine allows:
// - Fuse: a FUSE file system (hung_folder.py, on python3-fusepy) passing everything through to
//   a folder of its own, mounted in a private mount namespace (as TSmallDisk's) that the holder
//   process keeps; the test and the programs it starts reach it through /proc/<holder>/root.
//   The test's own process may read and write in it too.
// - Shim: a plain folder, and a library (HangFolder.c) that the test preloads into the real
//   program (Environment()), which makes that program's reads and writes of the folder's files
//   wait. Needs no rights at all, so a test of the real program runs on every machine.
//
// Each read or write that begins to wait, and each listing of the folder, is noted, so that a
// test waits for the state it needs (Seen) instead of sleeping for it.

#include <cstddef>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/types.h>

enum class THangKind { Fuse, Shim };

inline const char* HangKindName(THangKind kind) {
    return kind == THangKind::Fuse ? "OnAFuseFolder" : "UnderAPreloadedShim";
}

inline void PrintTo(THangKind kind, std::ostream* out) {
    *out << HangKindName(kind);
}

class THungFolder {
public:
    explicit THungFolder(THangKind kind);
    // Answers again first, so that nothing waits on the folder when it goes.
    ~THungFolder();
    THungFolder(const THungFolder&) = delete;
    THungFolder& operator=(const THungFolder&) = delete;

    // False where the kind cannot be had here; Missing() then says why.
    bool Available() const { return !folder_.empty(); }
    const std::string& Missing() const { return missing_; }
    const std::filesystem::path& Folder() const { return folder_; }
    std::string operator/(const std::string& name) const { return (folder_ / name).string(); }
    // What a program started by the test needs in its environment (the shim; nothing for FUSE).
    std::map<std::string, std::string> Environment() const;

    // From now on every read and write of a file in the folder waits.
    void Hang();
    // They go on.
    void Answer();

    // How many of the notes begin with `what` ("blocked read", "blocked write", "readdir") and
    // name a file whose name ends with `suffix`.
    std::size_t Seen(const std::string& what, const std::string& suffix = "") const;

private:
    THangKind kind_;
    std::filesystem::path top_; // the test's own folder: control file, notes, backing folder
    std::filesystem::path control_, events_;
    pid_t holder_ = -1;
    std::filesystem::path folder_;
    std::string missing_;
};
