// The program's helper that measures FFT plans in the background (platform/ipp/FftWisdom.h):
//
//   tovi_fftw_wisdom --wisdom FILE --size N [--size N ...]
//
// Measures the real forward transform of each size as the program runs it and keeps the result
// as FFTW wisdom in FILE. Runs at a lower priority than whoever starts it, and ends when the
// thread that started it ends.

#include "FftWisdom.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program would measure on while the user works: it keeps the cores it needs first.
    [[maybe_unused]] const int niceness = nice(10);
    std::string file;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const bool last = i + 1 >= argc;
        if (std::strcmp(argv[i], "--wisdom") == 0 && !last) {
            file = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && !last) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 0 || n > (1L << 30)) {
                std::fprintf(stderr, "tovi_fftw_wisdom: not a size: %s\n", argv[i]);
                return 2;
            }
            sizes.push_back(static_cast<int>(n));
        } else {
            std::fprintf(stderr, "usage: tovi_fftw_wisdom --wisdom FILE --size N [--size N ...]\n");
            return 2;
        }
    }
    if (file.empty() || sizes.empty()) {
        std::fprintf(stderr, "usage: tovi_fftw_wisdom --wisdom FILE --size N [--size N ...]\n");
        return 2;
    }
    std::string error;
    const int status = MeasureFftWisdom(file, sizes, error);
    if (status != 0) std::fprintf(stderr, "tovi_fftw_wisdom: %s\n", error.c_str());
    return status;
}
