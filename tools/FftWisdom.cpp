// The program's helper that measures FFT plans in the background (platform/ipp/FftWisdom.h):
//
//   tovi_fftw_wisdom --wisdom FILE --size N [--size N ...] [--parent PID]
//
// Measures the real forward transform of each size as the program runs it and keeps the result
// as FFTW wisdom in FILE. Runs at a lower priority than whoever starts it, and ends when the
// thread that started it ends. PID is the process that starts it: gone before the helper could
// ask to end with it, the helper ends at once.

#include "FftWisdom.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage =
    "usage: tovi_fftw_wisdom --wisdom FILE --size N [--size N ...] [--parent PID]\n";

// A decimal number from 0 to `limit`, or -1.
long Number(const char* text, long limit) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && n >= 0 && n <= limit ? n : -1;
}

} // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program would measure on while the user works: it keeps the cores it needs first.
    [[maybe_unused]] const int niceness = nice(10);
    std::string file;
    std::vector<int> sizes;
    long parent = -1;
    for (int i = 1; i < argc; ++i) {
        const bool last = i + 1 >= argc;
        if (std::strcmp(argv[i], "--wisdom") == 0 && !last) {
            file = argv[++i];
        } else if (std::strcmp(argv[i], "--parent") == 0 && !last) {
            parent = Number(argv[++i], std::numeric_limits<pid_t>::max());
            if (parent <= 0) {
                std::fprintf(stderr, "tovi_fftw_wisdom: not a process: %s\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--size") == 0 && !last) {
            const long n = Number(argv[++i], 1L << 30);
            if (n < 0) {
                std::fprintf(stderr, "tovi_fftw_wisdom: not a size: %s\n", argv[i]);
                return 2;
            }
            sizes.push_back(static_cast<int>(n));
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (file.empty() || sizes.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // The death signal is asked for only now, when the starter may have gone already: then this
    // process has another parent, and nobody wants what it would measure for minutes.
    if (parent > 0 && getppid() != static_cast<pid_t>(parent)) return 0;
    std::string error;
    const int status = MeasureFftWisdom(file, sizes, error);
    if (status != 0) std::fprintf(stderr, "tovi_fftw_wisdom: %s\n", error.c_str());
    return status;
}
