// Preloaded (LD_PRELOAD) into the real program by a test that needs a folder whose reads and
// writes stop answering, where the machine lets the test mount no file system of its own (see
// HungFolder.h, whose other kind is a FUSE folder). While the file named in TOVI_HANG_CONTROL
// exists, every read and write of a file in the folder TOVI_HANG_FOLDER waits until it is gone
// again: the calls on the file's own descriptor, and the C library's stream calls on it, which
// hold the stream's lock while they wait, as a read or write stuck in the kernel does. Each call
// that begins to wait appends "blocked read /name" or "blocked write /name" to the file named
// in TOVI_HANG_EVENTS, and each opening of the folder's listing "readdir /". A handled signal
// does not end a wait; SIGKILL ends the process as ever.

#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef ssize_t (*ReadFunction)(int, void*, size_t);
typedef ssize_t (*WriteFunction)(int, const void*, size_t);
typedef ssize_t (*PreadFunction)(int, void*, size_t, off_t);
typedef ssize_t (*PwriteFunction)(int, const void*, size_t, off_t);
typedef size_t (*FreadFunction)(void*, size_t, size_t, FILE*);
typedef size_t (*FwriteFunction)(const void*, size_t, size_t, FILE*);
typedef DIR* (*OpendirFunction)(const char*);
typedef DIR* (*FdopendirFunction)(int);

static int Hung(void) {
    const char* control = getenv("TOVI_HANG_CONTROL");
    return control && syscall(SYS_faccessat, AT_FDCWD, control, F_OK) == 0;
}

// The file's name within the folder ("/name"), or NULL when the path is not in it.
static const char* InFolder(const char* path) {
    const char* folder = getenv("TOVI_HANG_FOLDER");
    if (!folder) return NULL;
    const size_t length = strlen(folder);
    if (strncmp(path, folder, length) != 0 || path[length] != '/') return NULL;
    return path + length;
}

static void Note(const char* what, const char* name) {
    const char* events = getenv("TOVI_HANG_EVENTS");
    if (!events) return;
    char line[PATH_MAX + 32];
    const int n = snprintf(line, sizeof line, "%s %s\n", what, name);
    if (n <= 0) return;
    const int fd =
        (int)syscall(SYS_openat, AT_FDCWD, events, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    syscall(SYS_write, fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    syscall(SYS_close, fd);
}

// Waits while the folder is hung, when the descriptor's file is in it.
static void WaitIfHung(int fd, const char* what) {
    if (fd < 0 || !Hung()) return;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = '\0';
    const char* name = InFolder(path);
    if (!name) return;
    const int saved = errno;
    Note(what, name);
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (Hung())
        nanosleep(&pause, NULL);
    errno = saved;
}

ssize_t read(int fd, void* buffer, size_t size) {
    WaitIfHung(fd, "blocked read");
    return ((ReadFunction)dlsym(RTLD_NEXT, "read"))(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    WaitIfHung(fd, "blocked write");
    return ((WriteFunction)dlsym(RTLD_NEXT, "write"))(fd, buffer, size);
}

#define TOVI_PREAD(name)                                                                           \
    ssize_t name(int fd, void* buffer, size_t size, off_t offset) {                                \
        WaitIfHung(fd, "blocked read");                                                            \
        return ((PreadFunction)dlsym(RTLD_NEXT, #name))(fd, buffer, size, offset);                 \
    }
#define TOVI_PWRITE(name)                                                                          \
    ssize_t name(int fd, const void* buffer, size_t size, off_t offset) {                          \
        WaitIfHung(fd, "blocked write");                                                           \
        return ((PwriteFunction)dlsym(RTLD_NEXT, #name))(fd, buffer, size, offset);                \
    }
TOVI_PREAD(pread)
TOVI_PREAD(pread64)
TOVI_PWRITE(pwrite)
TOVI_PWRITE(pwrite64)

// The stream calls read and write inside the C library, past the calls above: they wait here,
// with the stream's lock held.
size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
    flockfile(stream);
    WaitIfHung(fileno(stream), "blocked read");
    const size_t got = ((FreadFunction)dlsym(RTLD_NEXT, "fread"))(buffer, size, count, stream);
    funlockfile(stream);
    return got;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    flockfile(stream);
    WaitIfHung(fileno(stream), "blocked write");
    const size_t put = ((FwriteFunction)dlsym(RTLD_NEXT, "fwrite"))(buffer, size, count, stream);
    funlockfile(stream);
    return put;
}

static void NoteListing(const char* path) {
    const char* folder = getenv("TOVI_HANG_FOLDER");
    if (folder && strcmp(path, folder) == 0) Note("readdir", "/");
}

DIR* opendir(const char* path) {
    char full[PATH_MAX];
    if (realpath(path, full)) NoteListing(full);
    return ((OpendirFunction)dlsym(RTLD_NEXT, "opendir"))(path);
}

// The C++ library lists a folder through a descriptor of it.
DIR* fdopendir(int fd) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        NoteListing(path);
    }
    return ((FdopendirFunction)dlsym(RTLD_NEXT, "fdopendir"))(fd);
}
