#include "Parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The workers sleep between calls. A call wakes them and hands out its pieces through one
// counter; it returns once every piece is taken and the workers that joined in have left, so a
// worker that wakes only after the pieces are gone keeps nobody waiting.
class TWorkers {
public:
    explicit TWorkers(int count) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] { Serve(); });
    }
    ~TWorkers() {
        {
            std::lock_guard lock(mutex);
            ending = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    // False, with nothing run, while another call has the workers.
    bool TryRun(std::size_t count, std::size_t piece,
                const std::function<void(std::size_t, std::size_t)>& part) {
        std::unique_lock caller(callMutex, std::try_to_lock);
        if (!caller.owns_lock()) return false;
        {
            std::lock_guard lock(mutex);
            job = {&part, count, piece};
            next = 0;
            open = true;
            ++round;
        }
        wake.notify_all();
        RunPieces();
        std::unique_lock lock(mutex);
        open = false;
        left.wait(lock, [this] { return inside == 0; });
        job = {};
        return true;
    }

private:
    struct TJob {
        const std::function<void(std::size_t, std::size_t)>* part = nullptr;
        std::size_t count = 0;
        std::size_t piece = 1;
    };

    void Serve() {
        unsigned seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return ending || round != seen; });
                if (ending) return;
                seen = round;
                if (!open) continue;
                ++inside;
            }
            RunPieces();
            std::lock_guard lock(mutex);
            if (--inside == 0) left.notify_one();
        }
    }

    void RunPieces() {
        for (;;) {
            const std::size_t begin = next.fetch_add(job.piece);
            if (begin >= job.count) return;
            (*job.part)(begin, std::min(job.count, begin + job.piece));
        }
    }

    std::vector<std::thread> threads;
    std::mutex callMutex; // one call at a time
    std::mutex mutex;
    std::condition_variable wake, left;
    TJob job;                         // changed only while no worker is inside the call
    std::atomic<std::size_t> next{0}; // the first value of the next piece to hand out
    bool open = false;                // the call takes more workers
    int inside = 0;                   // workers taking pieces of the call
    unsigned round = 0;
    bool ending = false;
};

TWorkers* Workers() {
    static TWorkers workers(WorkerThreads() - 1);
    return &workers;
}

} // namespace

int WorkerThreads() {
    static const int threads = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        int cores = 0;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
        if (cores < 1) cores = static_cast<int>(std::thread::hardware_concurrency());
        return std::clamp(cores, 1, 8);
    }();
    return threads;
}

void ParallelFor(std::size_t count, std::size_t piece,
                 const std::function<void(std::size_t, std::size_t)>& part) {
    if (count == 0) return;
    piece = std::max<std::size_t>(piece, 1);
    if (count > piece && WorkerThreads() > 1 && Workers()->TryRun(count, piece, part)) return;
    for (std::size_t begin = 0; begin < count; begin += piece)
        part(begin, std::min(count, begin + piece));
}
