#pragma once
// The FFTW plans of the process, inside the layer. FFTW's planner is not thread-safe and
// planning is the slow part, so every plan is made once per shape, only ever under one lock, and
// kept for the life of the process; the transform descriptors the callers own only point at a
// plan's slot and need no clean-up.
//
// A plan is estimated at once. The long real transform the FFT step runs is much faster with a
// measured plan, but measuring one of millions of points takes minutes: when wisdom is in use
// (FftWisdom.h) its plan comes from the wisdom file if that holds one for it; otherwise the
// estimated plan serves while the helper program measures in the background, and the measured
// plan takes its slot once the wisdom is back.

#include <fftw3.h>

#include <mutex>
#include <shared_mutex>
#include <string>

enum class Shape { Forward, Backward, RealForward };

struct PlanKey {
    Shape shape;
    int n;
    bool inPlace;
    bool aligned;
    auto operator<=>(const PlanKey&) const = default;
};

// The plan of one shape. A transform runs it under a shared lock, so that a measured plan can
// take the estimated one's place, and the estimated one go, while transforms run elsewhere.
class TPlanSlot {
public:
    explicit TPlanSlot(fftwf_plan plan, bool measured) : plan(plan), measured(measured) {}
    TPlanSlot(const TPlanSlot&) = delete;
    TPlanSlot& operator=(const TPlanSlot&) = delete;

    template <class F> void Run(F&& transform) const {
        std::shared_lock lock(mutex);
        transform(plan);
    }
    bool Measured() const {
        std::shared_lock lock(mutex);
        return measured;
    }
    // Puts the measured plan in place once no transform runs the old one; returns the old one,
    // for the caller to destroy.
    fftwf_plan TakeMeasured(fftwf_plan measuredPlan) {
        std::unique_lock lock(mutex);
        const fftwf_plan old = plan;
        plan = measuredPlan;
        measured = true;
        return old;
    }
    // For the destruction at the end: no transform runs any more.
    fftwf_plan Plan() const { return plan; }

private:
    mutable std::shared_mutex mutex;
    fftwf_plan plan;
    bool measured;
};

// The slot of the shape's plan, made at the first call; nullptr when no plan can be made (no
// memory).
TPlanSlot* PlanSlot(const PlanKey& key);

// How many threads a transform of n points is split over.
int PlanThreads(int n);

// Makes a plan of the shape on scratch arrays with the planner flags (and the threads the size
// is split over); nullptr when FFTW gives none. The caller holds the planner lock.
fftwf_plan MakePlan(const PlanKey& key, unsigned flags);

// Adds the wisdom of the file to FFTW's when the file is this machine's; false, with nothing
// taken, for a missing, stale or damaged one. The caller holds the planner lock.
bool ImportFftWisdomFile(const std::string& file);
