#include "FftPlans.h"

#include "FftWisdom.h"
#include "Parallel.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Transforms of this many points and more are split over the cores.
constexpr int ThreadedFftMinimum = 1 << 18;

// The plans, the wisdom settings and the measurements asked for. Every call into FFTW's planner
// (a plan made or destroyed, wisdom read) is made under plannerMutex, never on two threads at
// once; the measurements run in another process and wait outside it.
class TPlans {
public:
    TPlans() {
        // Other code in the process (a DSP library, say) may plan FFTW transforms in its own
        // threads; FFTW then serialises every planner call, not only ours.
        fftwf_make_planner_thread_safe();
        fftwf_init_threads();
    }
    ~TPlans() {
        StopMeasurements();
        for (auto& [key, slot] : slots)
            fftwf_destroy_plan(slot->Plan());
    }
    TPlans(const TPlans&) = delete;
    TPlans& operator=(const TPlans&) = delete;

    TPlanSlot* Get(const PlanKey& key) {
        std::lock_guard lock(plannerMutex);
        auto it = slots.find(key);
        if (it != slots.end()) return it->second.get();
        const bool measurable = Measurable(key);
        fftwf_plan plan = nullptr;
        if (measurable) {
            if (!wisdomRead) {
                ImportFftWisdomFile(wisdomFile);
                wisdomRead = true;
            }
            plan = MakePlan(key, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        }
        const bool measured = plan != nullptr;
        if (!plan) plan = MakePlan(key, FFTW_ESTIMATE);
        if (!plan) return nullptr;
        TPlanSlot* slot =
            slots.emplace(key, std::make_unique<TPlanSlot>(plan, measured)).first->second.get();
        if (measurable && !measured) AskForMeasurement(key.n);
        return slot;
    }

    void Use(const std::string& file, const std::string& helper, int minimum) {
        StopMeasurements();
        std::lock_guard lock(plannerMutex);
        wisdomFile = file;
        measurer = helper;
        minimumSize = minimum;
        wisdomRead = false;
        std::lock_guard queue(queueMutex);
        asked.clear();
        askedBefore.clear();
    }

    bool Wait(std::chrono::milliseconds limit) {
        std::unique_lock queue(queueMutex);
        return idle.wait_for(queue, limit, [this] { return asked.empty(); });
    }

    bool Measured(int n) {
        std::lock_guard lock(plannerMutex);
        auto it = slots.find({Shape::RealForward, n, false, true});
        return it != slots.end() && it->second->Measured();
    }

private:
    // Only the step's transform is worth minutes of measuring: real, out of place, aligned,
    // and long.
    bool Measurable(const PlanKey& key) const {
        return !wisdomFile.empty() && key.shape == Shape::RealForward && !key.inPlace &&
               key.aligned && key.n >= minimumSize;
    }

    // Each size is measured once in a process at the most, also when the helper fails.
    void AskForMeasurement(int n) {
        std::lock_guard queue(queueMutex);
        if (measurer.empty() || !askedBefore.insert(n).second) return;
        asked.push_back(n);
        if (!measurements.joinable()) measurements = std::thread([this] { Measure(); });
        changed.notify_all();
    }

    void Measure() {
        for (;;) {
            int n = 0;
            std::string file, helper;
            {
                std::unique_lock queue(queueMutex);
                changed.wait(queue, [this] { return stopping || !asked.empty(); });
                if (stopping) return;
                n = asked.front();
                file = wisdomFile;
                helper = measurer;
            }
            if (RunHelper(helper, file, n)) TakeMeasuredPlans(n);
            std::lock_guard queue(queueMutex);
            if (!asked.empty()) asked.pop_front();
            if (asked.empty()) idle.notify_all();
        }
    }

    // Runs the helper for one size and waits for it; true when it reports success.
    bool RunHelper(const std::string& helper, const std::string& file, int n) {
        const std::string size = std::to_string(n);
        // The helper ends with this thread; told who starts it, it also ends at once when this
        // process has died before it could ask for that.
        const std::string parent = std::to_string(getpid());
        char* const argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>("--wisdom"),
                              const_cast<char*>(file.c_str()),   const_cast<char*>("--size"),
                              const_cast<char*>(size.c_str()),   const_cast<char*>("--parent"),
                              const_cast<char*>(parent.c_str()), nullptr};
        posix_spawnattr_t attributes;
        if (posix_spawnattr_init(&attributes) != 0) return false;
        // Whatever this thread blocks or handles, the helper starts with the defaults, so that
        // a stop can end it.
        sigset_t none, ends;
        sigemptyset(&none);
        sigemptyset(&ends);
        sigaddset(&ends, SIGTERM);
        sigaddset(&ends, SIGINT);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &ends);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // It works unseen: what it would say goes nowhere (its status tells how it went).
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        for (int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                             0);
        pid_t pid = 0;
        {
            std::lock_guard queue(queueMutex);
            if (stopping ||
                posix_spawn(&pid, helper.c_str(), &files, &attributes, argv, environ) != 0)
                pid = 0;
            child = pid;
        }
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        if (pid == 0) return false;
        int status = 0;
        pid_t waited = 0;
        while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        std::lock_guard queue(queueMutex);
        child = 0;
        return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !stopping;
    }

    // The wisdom the helper wrote, into the slot of the size (and any other of its shape):
    // each measured plan takes the estimated one's place, which then goes.
    void TakeMeasuredPlans(int n) {
        std::lock_guard lock(plannerMutex);
        if (!ImportFftWisdomFile(wisdomFile)) return;
        for (auto& [key, slot] : slots) {
            if (key.n != n || !Measurable(key) || slot->Measured()) continue;
            fftwf_plan measured = MakePlan(key, FFTW_MEASURE | FFTW_WISDOM_ONLY);
            if (!measured) continue;
            fftwf_destroy_plan(slot->TakeMeasured(measured));
        }
    }

    void StopMeasurements() {
        std::thread ending;
        {
            std::lock_guard queue(queueMutex);
            stopping = true;
            if (child > 0) kill(child, SIGTERM);
            ending = std::move(measurements);
        }
        changed.notify_all();
        if (ending.joinable()) ending.join();
        std::lock_guard queue(queueMutex);
        stopping = false;
        asked.clear();
        idle.notify_all();
    }

    std::mutex plannerMutex;
    std::map<PlanKey, std::unique_ptr<TPlanSlot>> slots;
    std::string wisdomFile, measurer;
    int minimumSize = ThreadedFftMinimum;
    bool wisdomRead = false;

    std::mutex queueMutex; // taken after plannerMutex, never before it
    std::condition_variable changed, idle;
    std::deque<int> asked; // sizes to measure, the one being measured first
    std::set<int> askedBefore;
    pid_t child = 0;
    bool stopping = false;
    std::thread measurements;
};

TPlans& Plans() {
    static TPlans plans;
    return plans;
}

} // namespace

int PlanThreads(int n) {
    return n < ThreadedFftMinimum ? 1 : WorkerThreads();
}

// A plan made on scratch arrays. FFTW_ESTIMATE, or wisdom alone, does not touch them, so their
// pages are never committed, even for millions of points; a measuring planner (the helper's)
// runs on them.
fftwf_plan MakePlan(const PlanKey& key, unsigned flags) {
    const std::size_t complexCount =
        key.shape == Shape::RealForward ? static_cast<std::size_t>(key.n / 2 + 1) : key.n;
    const std::size_t inBytes = key.shape == Shape::RealForward
                                    ? sizeof(float) * static_cast<std::size_t>(key.n)
                                    : sizeof(fftwf_complex) * static_cast<std::size_t>(key.n);
    const std::size_t outBytes = sizeof(fftwf_complex) * complexCount;
    void* in = fftwf_malloc(inBytes > outBytes ? inBytes : outBytes);
    void* out = key.inPlace ? in : fftwf_malloc(outBytes);
    if (!in || !out) {
        fftwf_free(in);
        if (out != in) fftwf_free(out);
        return nullptr;
    }
    flags |= key.aligned ? 0u : FFTW_UNALIGNED;
    // The long transforms run in the GUI thread (the step at 2^23 takes some 130 ms on one
    // core): they are split over the machine's cores. The setting is FFTW's, for the plans
    // made after it, so it goes back to one thread for whoever plans next.
    fftwf_plan_with_nthreads(PlanThreads(key.n));
    fftwf_plan plan = nullptr;
    switch (key.shape) {
    case Shape::Forward:
    case Shape::Backward:
        plan = fftwf_plan_dft_1d(key.n, static_cast<fftwf_complex*>(in),
                                 static_cast<fftwf_complex*>(out),
                                 key.shape == Shape::Forward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
        break;
    case Shape::RealForward:
        plan = fftwf_plan_dft_r2c_1d(key.n, static_cast<float*>(in),
                                     static_cast<fftwf_complex*>(out), flags);
        break;
    }
    fftwf_plan_with_nthreads(1);
    fftwf_free(in);
    if (out != in) fftwf_free(out);
    return plan;
}

TPlanSlot* PlanSlot(const PlanKey& key) {
    return Plans().Get(key);
}

void UseFftWisdom(const std::string& file, const std::string& measurer, int minimumSize) {
    Plans().Use(file, file.empty() ? std::string() : measurer, minimumSize);
}

bool WaitForFftMeasurements(std::chrono::milliseconds limit) {
    return Plans().Wait(limit);
}

bool MeasuredFftPlanInUse(int n) {
    return Plans().Measured(n);
}
