#include "FftWisdom.h"

#include "FftPlans.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

// A few kilobytes of wisdom come with each size; a file far larger is not one of ours.
constexpr std::uintmax_t MaxWisdomBytes = 16u << 20;

constexpr int MaxFftOrder = 27;

std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) break;
        const auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return "an unknown processor";
}

// The wisdom text of the file when its first line is this machine's stamp.
std::optional<std::string> ReadWisdom(const std::string& file) {
    if (file.empty()) return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > MaxWisdomBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string stamp;
    if (!std::getline(in, stamp) || stamp != FftWisdomStamp()) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Holds an exclusive lock on the file while it lives; waits for it.
class TFileLock {
public:
    explicit TFileLock(const std::string& path)
        : fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd < 0) return;
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd);
                fd = -1;
                return;
            }
        }
    }
    ~TFileLock() {
        if (fd >= 0) close(fd); // and the lock with it
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Held() const { return fd >= 0; }

private:
    int fd;
};

// Writes the text into a file beside `file` and puts it in its place, so that a reader finds
// the old file or the new one, never part of one.
bool WriteWhole(const std::string& file, const std::string& text) {
    const std::string temporary = file + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool whole = written == text.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !whole || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string FftWisdomStamp() {
    return std::string("Tovi FFTW wisdom: ") + fftwf_version + ", " + CpuModel();
}

bool ImportFftWisdomFile(const std::string& file) {
    const std::optional<std::string> wisdom = ReadWisdom(file);
    return wisdom && fftwf_import_wisdom_from_string(wisdom->c_str()) != 0;
}

std::string UserFftWisdomFile(const std::string& folder) {
    fs::path cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        cache = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        cache = fs::path(home) / ".cache";
    } else {
        return {};
    }
    return (cache / folder / "fftw-wisdom").string();
}

int MeasureFftWisdom(const std::string& file, const std::vector<int>& sizes, std::string& error) {
    for (int n : sizes) {
        if (n < 2 || n > (1 << MaxFftOrder) || (n & (n - 1)) != 0) {
            error = "not a transform size: " + std::to_string(n);
            return 1;
        }
    }
    const fs::path path(file);
    std::error_code made;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), made);
    if (made) {
        error = "cannot make the folder " + path.parent_path().string() + ": " + made.message();
        return 1;
    }
    // Another helper measuring into the same file (a second program started meanwhile) goes
    // first; its wisdom is then read and kept.
    const TFileLock lock(file + ".lock");
    if (!lock.Held()) {
        error = "cannot lock " + file + ".lock: " + std::strerror(errno);
        return 1;
    }
    fftwf_init_threads();
    ImportFftWisdomFile(file);
    for (int n : sizes) {
        const PlanKey key{Shape::RealForward, n, false, true};
        fftwf_plan plan = MakePlan(key, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        if (!plan) plan = MakePlan(key, FFTW_MEASURE);
        if (!plan) {
            error = "no plan for " + std::to_string(n) + " points";
            return 1;
        }
        fftwf_destroy_plan(plan);
    }
    const std::unique_ptr<char, decltype(&std::free)> wisdom(fftwf_export_wisdom_to_string(),
                                                             &std::free);
    if (!wisdom || !WriteWhole(file, FftWisdomStamp() + "\n" + wisdom.get())) {
        error = "cannot write " + file;
        return 1;
    }
    return 0;
}
