#pragma once
// Things at a name that are not regular files, made in a test's own folder: a named pipe and a
// character device node (1, 7, the device of /dev/full), as a mistake or a link may put them
// where the program writes. Making a device node needs the right to (root, CAP_MKNOD): where the
// system refuses, Make returns false and the test passes that case over.

#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

struct TSpecialFile {
    const char* Name; // as the program's refusal names it
    mode_t Type;      // S_IFIFO, S_IFCHR

    bool Make(const std::string& path) const {
        if (Type == S_IFIFO) return ::mkfifo(path.c_str(), 0600) == 0;
        return ::mknod(path.c_str(), Type | 0600, makedev(1, 7)) == 0;
    }
};

inline constexpr TSpecialFile NamedPipe{"a named pipe", S_IFIFO};
inline constexpr TSpecialFile CharacterDevice{"a character device", S_IFCHR};
inline constexpr TSpecialFile SpecialFiles[] = {NamedPipe, CharacterDevice};

// What is at a name, without following a link: kind, device numbers and inode. Equal before and
// after a write means the write left it alone.
struct TNodeAt {
    mode_t Type = 0; // 0: nothing there
    dev_t Device = 0;
    ino_t Inode = 0;

    explicit TNodeAt(const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;
        Type = st.st_mode & S_IFMT;
        Device = st.st_rdev;
        Inode = st.st_ino;
    }
    bool operator==(const TNodeAt&) const = default;
};
