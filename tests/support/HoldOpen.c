// Preloaded (LD_PRELOAD) into the real program by a test that must act while the program opens
// a given file, a moment too short to hit from outside. The first opening of a file whose name
// (without its folder) is in TOVI_HOLD_OPEN, or begins with it when it ends in "*" (a name the
// program makes up as it goes), or, with TOVI_HOLD_SKIP=n, the opening after the first n, waits
// until the test has opened the FIFO named in TOVI_HOLD_RELEASE for writing and closed it again;
// then the opening goes on as usual. The test knows the program is held once an opening of that
// FIFO for writing without waiting succeeds (it needs a reader: the held program).

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);

static atomic_int openings;

static int IsTheHeldFile(const char* path) {
    const char* name = getenv("TOVI_HOLD_OPEN");
    if (!name || !path) return 0;
    const char* slash = strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    const size_t length = strlen(name);
    if (length > 0 && name[length - 1] == '*') return strncmp(base, name, length - 1) == 0;
    return strcmp(base, name) == 0;
}

static void HoldIfAsked(const char* path) {
    const char* release = getenv("TOVI_HOLD_RELEASE");
    if (!release || !IsTheHeldFile(path)) return;
    const char* skip = getenv("TOVI_HOLD_SKIP");
    if (atomic_fetch_add(&openings, 1) != (skip ? atoi(skip) : 0)) return;
    // The FIFO's own opening is no held file: it goes straight to the C library.
    const OpenFunction realOpen = (OpenFunction)dlsym(RTLD_NEXT, "open");
    int fd;
    do {
        fd = realOpen(release, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    // Until the test closes its end; a signal that breaks into the wait does not end it.
    for (;;) {
        char byte;
        const ssize_t n = read(fd, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    close(fd);
}

static void HoldKeepingErrno(const char* path) {
    const int saved = errno;
    HoldIfAsked(path);
    errno = saved;
}

// The mode that follows the flags, in the variadic function that was called.
#define TOVI_TAKE_MODE(mode, flags)                                                                \
    mode_t mode = 0;                                                                               \
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {                              \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode = va_arg(args, mode_t);                                                               \
        va_end(args);                                                                              \
    }

#define TOVI_OPEN(name)                                                                            \
    int name(const char* path, int flags, ...) {                                                   \
        TOVI_TAKE_MODE(mode, flags)                                                                \
        HoldKeepingErrno(path);                                                                    \
        return ((OpenFunction)dlsym(RTLD_NEXT, #name))(path, flags, mode);                         \
    }

#define TOVI_OPENAT(name)                                                                          \
    int name(int folder, const char* path, int flags, ...) {                                       \
        TOVI_TAKE_MODE(mode, flags)                                                                \
        HoldKeepingErrno(path);                                                                    \
        return ((OpenAtFunction)dlsym(RTLD_NEXT, #name))(folder, path, flags, mode);               \
    }

TOVI_OPEN(open)
TOVI_OPEN(open64)
TOVI_OPENAT(openat)
TOVI_OPENAT(openat64)
