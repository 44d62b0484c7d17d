#pragma once
// A disk that fills up, without a disk: while the limit lives, no file of this process grows
// past the given size (the system's file-size limit, RLIMIT_FSIZE). A write that crosses it is
// cut short there and the next one fails, as on a disk that has just filled up; nothing needs
// mount rights. SIGXFSZ, which the limit raises, is ignored meanwhile.

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        Set(bytes);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    // Moves the limit (up: room made again); false when the system refuses.
    bool Set(rlim_t bytes) {
        rlimit limit = previous_;
        limit.rlim_cur = std::min(bytes, previous_.rlim_max);
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};
