// Measured FFT plans kept as wisdom: the helper program measures in the background while the
// estimated plan serves, the measured plan then takes its place; wisdom of another machine, a
// damaged file or a helper that cannot run is no error. Each case takes sizes of its own: the
// plans and FFTW's wisdom are the process's.

#include "FftWisdom.h"
#include "ipps.h"
#include "support/TempFolder.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

// Part of FFTW's interface, though not of its header: calls made before and after each planner
// call (FFTW's own thread-safe planner is made of these).
extern "C" void fftwf_set_planner_hooks(void (*before)(), void (*after)());

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string Helper = std::string(TOVI_BINARY_DIR) + "/tovi_fftw_wisdom";

// The test sizes are measured on one thread in a second or so.
constexpr int Minimum = 2048;

struct IppsFree {
    void operator()(void* p) const { ippsFree(p); }
};

// A ready real forward transform of n points, as the FFT step makes one, and a block of noise
// with the spectrum a plain double-precision DFT gives it.
class RealTransform {
public:
    explicit RealTransform(int n) : n(n), in(ippsMalloc_32f(n)), out(ippsMalloc_32f(n + 2)) {
        int specSize = 0, initSize = 0, workSize = 0;
        const int order = static_cast<int>(std::lround(std::log2(n)));
        status = ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &specSize,
                                      &initSize, &workSize);
        spec.reset(ippsMalloc_8u(specSize));
        IppsFFTSpec_R_32f* made = nullptr;
        if (status == ippStsNoErr)
            status = ippsFFTInit_R_32f(&made, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone,
                                       spec.get(), nullptr);
        descriptor = made;
        std::mt19937 rng(n);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < n; ++i)
            in.get()[i] = u(rng);
    }

    // The largest difference of the transform's bins from a plain double-precision DFT's, at
    // bins spread over the spectrum, against the largest of those.
    double Error() {
        if (ippsFFTFwd_RToCCS_32f(in.get(), out.get(), descriptor, nullptr) != ippStsNoErr)
            return 1;
        if (expected.empty()) {
            for (int k = 0; k <= n / 2; k += std::max(1, n / 64)) {
                double re = 0, im = 0;
                for (int i = 0; i < n; ++i) {
                    const double angle = -2 * M_PI * double((long long)k * i % n) / n;
                    re += in.get()[i] * std::cos(angle);
                    im += in.get()[i] * std::sin(angle);
                }
                expected.push_back({double(k), re, im});
            }
        }
        double worst = 0, largest = 0;
        for (const auto& [bin, re, im] : expected) {
            const int k = static_cast<int>(bin);
            worst = std::max(
                {worst, std::abs(out.get()[2 * k] - re), std::abs(out.get()[2 * k + 1] - im)});
            largest = std::max(largest, std::hypot(re, im));
        }
        return worst / largest;
    }

    const int n;
    IppStatus status = ippStsNoErr;

private:
    std::unique_ptr<float[], IppsFree> in, out;
    std::unique_ptr<Ipp8u[], IppsFree> spec;
    const IppsFFTSpec_R_32f* descriptor = nullptr;
    std::vector<std::array<double, 3>> expected; // bin, re, im
};

// Runs the helper as the program does (telling it who starts it when `parent` is given), and
// waits for it; -1 when it failed to run, was killed, or had not ended within the limit (it is
// killed then).
int RunHelper(const std::string& file, int n, pid_t parent = 0,
              std::chrono::seconds limit = std::chrono::seconds(120)) {
    const std::string size = std::to_string(n), starter = std::to_string(parent);
    std::vector<char*> argv = {const_cast<char*>(Helper.c_str()), const_cast<char*>("--wisdom"),
                               const_cast<char*>(file.c_str()), const_cast<char*>("--size"),
                               const_cast<char*>(size.c_str())};
    if (parent > 0) {
        argv.push_back(const_cast<char*>("--parent"));
        argv.push_back(const_cast<char*>(starter.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, Helper.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    if (ended != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class FftWisdom : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_TRUE(WaitForFftMeasurements(120s));
        UseFftWisdom("", "");
    }

    TempFolder folder{"tovi-wisdom"};
    const std::string file = (folder.path() / "cache" / "ToviV2" / "fftw-wisdom").string();
};

TEST_F(FftWisdom, WithoutWisdomTheEstimatedPlanServesWhileTheHelperMeasures) {
    UseFftWisdom(file, Helper, Minimum);
    RealTransform transform(4096);
    ASSERT_EQ(transform.status, ippStsNoErr);
    EXPECT_FALSE(MeasuredFftPlanInUse(4096));
    EXPECT_LT(transform.Error(), 1e-6);

    // Transforms go on while the measured plan takes the estimated one's place.
    std::atomic<bool> measuring{true};
    std::atomic<int> transforms{0};
    std::atomic<double> worst{0};
    std::thread user([&] {
        RealTransform running(4096);
        while (measuring) {
            worst = std::max(worst.load(), running.Error());
            ++transforms;
        }
    });
    const bool done = WaitForFftMeasurements(120s);
    measuring = false;
    user.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(MeasuredFftPlanInUse(4096));
    EXPECT_GT(transforms, 0);
    EXPECT_LT(worst, 1e-6);
    EXPECT_LT(transform.Error(), 1e-6) << "the same descriptor runs the measured plan";

    const std::string text = ReadText(file);
    EXPECT_EQ(text.substr(0, text.find('\n')), FftWisdomStamp());
    EXPECT_FALSE(fs::exists(file + ".new"));
}

TEST_F(FftWisdom, ThisMachinesWisdomGivesTheMeasuredPlanAtOnce) {
    ASSERT_EQ(RunHelper(file, 8192), 0);
    UseFftWisdom(file, "", Minimum);
    RealTransform transform(8192);
    ASSERT_EQ(transform.status, ippStsNoErr);
    EXPECT_TRUE(MeasuredFftPlanInUse(8192));
    EXPECT_LT(transform.Error(), 1e-6);
    // Short transforms are never measured.
    RealTransform shorter(1024);
    EXPECT_FALSE(MeasuredFftPlanInUse(1024));
    EXPECT_LT(shorter.Error(), 1e-6);
}

// A file that is not this machine's wisdom is passed over: the estimated plan serves, and the
// helper writes the file anew.
TEST_F(FftWisdom, StaleOrDamagedWisdomIsNoErrorAndIsMeasuredAgain) {
    const std::string other = folder / "other";
    ASSERT_EQ(RunHelper(other, 16384), 0);
    const std::string valid = ReadText(other);
    const std::string wisdom = valid.substr(valid.find('\n') + 1);
    struct Case {
        const char* what;
        int size;
        std::string text;
    };
    std::mt19937 rng(2);
    std::string noise(4000, ' ');
    for (char& c : noise)
        c = static_cast<char>(rng());
    const Case cases[] = {
        {"another processor", 16384, "Tovi FFTW wisdom: fftw-3.3.10, Another CPU\n" + wisdom},
        {"another FFTW", 32768,
         FftWisdomStamp() + "\n(fftw-3.3.1 fftwf_wisdom #x1 #x2 #x3 #x4\n)\n"},
        {"cut short", 65536, FftWisdomStamp() + "\n" + wisdom.substr(0, wisdom.size() / 2)},
        {"noise", 131072, noise},
        {"empty", 256, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(fs::path(file).parent_path());
        WriteText(file, c.text);
        UseFftWisdom(file, "", 256);
        RealTransform transform(c.size);
        ASSERT_EQ(transform.status, ippStsNoErr);
        EXPECT_FALSE(MeasuredFftPlanInUse(c.size));
        EXPECT_LT(transform.Error(), 1e-6);
    }
    // The helper keeps none of a stale file: it measures and writes this machine's wisdom.
    WriteText(file, cases[0].text);
    UseFftWisdom(file, Helper, 128);
    RealTransform transform(128);
    ASSERT_TRUE(WaitForFftMeasurements(120s));
    EXPECT_TRUE(MeasuredFftPlanInUse(128));
    const std::string text = ReadText(file);
    EXPECT_EQ(text.substr(0, text.find('\n')), FftWisdomStamp());
}

// The helper asks to end with the thread that starts it only once it runs. A program that died
// before that leaves it another parent: told who started it, the helper sees that and ends at
// once, instead of measuring for minutes for nobody.
TEST_F(FftWisdom, AHelperWhoseStarterHasGoneEndsAtOnce) {
    const pid_t gone = fork(); // a process that has ended, as the program would have
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    struct Case {
        const char* what;
        pid_t parent;
        int size;
        bool measured;
    };
    const Case cases[] = {
        {"started by this process", getpid(), 4096, true},
        // Measuring this size takes minutes: a helper that goes on is ended by the bound.
        {"its starter gone", gone, 1 << 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wisdom = (folder.path() / c.what).string();
        EXPECT_EQ(RunHelper(wisdom, c.size, c.parent, 60s), 0);
        EXPECT_EQ(fs::exists(wisdom), c.measured);
    }
}

TEST_F(FftWisdom, AHelperThatCannotRunLeavesTheEstimatedPlan) {
    UseFftWisdom(file, (folder.path() / "no-such-helper").string(), Minimum);
    RealTransform transform(2048);
    ASSERT_EQ(transform.status, ippStsNoErr);
    ASSERT_TRUE(WaitForFftMeasurements(60s));
    EXPECT_FALSE(MeasuredFftPlanInUse(2048));
    EXPECT_LT(transform.Error(), 1e-6);
    EXPECT_FALSE(fs::exists(file));
}

// The planner is FFTW's and not thread-safe: while the measured plan is made from the wisdom and
// the estimated one destroyed in the background, transforms set up in another thread wait.
// FFTW's own lock is replaced by hooks that see two threads in the planner; the background's
// planner calls are drawn out so that an unguarded call from the test thread would meet them.
std::atomic<int> InPlanner{0};
std::atomic<bool> Overlapped{false};
std::atomic<int> BackgroundCalls{0};
std::thread::id TestThread;

TEST_F(FftWisdom, PlanningNeverRunsOnTwoThreadsAtOnce) {
    UseFftWisdom(file, Helper, 512);
    RealTransform first(512);
    TestThread = std::this_thread::get_id();
    fftwf_set_planner_hooks(
        [] {
            if (++InPlanner > 1) Overlapped = true;
            if (std::this_thread::get_id() != TestThread) {
                ++BackgroundCalls;
                std::this_thread::sleep_for(20ms);
            }
        },
        [] { --InPlanner; });
    // Hilbert transforms of new lengths plan two transforms each, until the measurement is in.
    int length = 100;
    std::vector<std::unique_ptr<Ipp8u[], IppsFree>> made;
    while (!MeasuredFftPlanInUse(512) && length < 20000) {
        int specSize = 0, bufferSize = 0;
        ASSERT_EQ(ippsHilbertGetSize_32f32fc(length, ippAlgHintAccurate, &specSize, &bufferSize),
                  ippStsNoErr);
        made.emplace_back(static_cast<Ipp8u*>(ippMalloc(specSize)));
        std::unique_ptr<Ipp8u[], IppsFree> buffer(static_cast<Ipp8u*>(ippMalloc(bufferSize)));
        ASSERT_EQ(ippsHilbertInit_32f32fc(length, ippAlgHintAccurate,
                                          reinterpret_cast<IppsHilbertSpec*>(made.back().get()),
                                          buffer.get()),
                  ippStsNoErr);
        ++length;
        // Room for the background to take the planner between two calls of ours.
        std::this_thread::sleep_for(1ms);
    }
    const bool done = WaitForFftMeasurements(120s);
    fftwf_make_planner_thread_safe();
    ASSERT_TRUE(done);
    EXPECT_TRUE(MeasuredFftPlanInUse(512));
    EXPECT_GT(BackgroundCalls, 0) << "the measured plan came in while the hooks watched";
    EXPECT_FALSE(Overlapped);
}

TEST(UserFftWisdomFile, IsInTheUsersCacheFolder) {
    struct Case {
        const char* xdgCache; // nullptr: unset
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/data/cache", "/home/ham", "/data/cache/ToviV2/fftw-wisdom"},
        {nullptr, "/home/ham", "/home/ham/.cache/ToviV2/fftw-wisdom"},
        {"", "/home/ham", "/home/ham/.cache/ToviV2/fftw-wisdom"},
        {"relative/cache", "/home/ham", "/home/ham/.cache/ToviV2/fftw-wisdom"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        set("XDG_CACHE_HOME", c.xdgCache);
        set("HOME", c.home);
        EXPECT_EQ(UserFftWisdomFile("ToviV2"), c.expected)
            << (c.xdgCache ? c.xdgCache : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
    set("XDG_CACHE_HOME", savedXdg ? xdg.c_str() : nullptr);
    set("HOME", savedHome ? home.c_str() : nullptr);
}

} // namespace
