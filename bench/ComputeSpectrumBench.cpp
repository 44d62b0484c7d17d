// The FFT step against the bare transform it is built around, in the same process so that the
// ratio holds on a busy machine. The step's own work (ring copy, window, magnitudes, averaging,
// the line) should add little to the transform at the largest sizes.
#include "ComputeSpectrum.h"
#include "MainState.h"
#include "MeasuredPlans.h"
#include "SoundBuffers.h"
#include "support/RecordingMainForm.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

class BenchForm : public TRecordingMainForm {};

std::vector<float> Noise(int n) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> x(n);
    for (float& v : x)
        v = u(rng);
    return x;
}

// A step with new data in the ring, as in the QRSS modes (in the Res modes one step of 16), or
// over a ring that has not moved since the last step (the other 15): the averaging passes run
// either way.
void StepOverTheRing(benchmark::State& state, bool ringMoves) {
    const int n = static_cast<int>(state.range(0));
    const bool measured = MeasuredPlanReady(n);
    BenchForm form;
    form.PowerV.assign(2048 * 4, 0);
    SetSpectrumSetupPause(std::chrono::milliseconds(0));
    FreeBuffers();
    SpecSize = n;
    AverageFactor = 4; // the averaging passes run
    if (!AllocBuffers()) {
        state.SkipWithError("no memory for the sound buffers");
        return;
    }
    const auto samples = Noise(n);
    for (int i = 0; i + 512 <= n; i += 512)
        FftRing->Put(samples.data() + i, 512);
    FFTRestart = true;
    ComputeSpectrum(form, 2048); // set-up
    NewFFTData = true;
    ComputeSpectrum(form, 2048); // the window is made at the first spectrum
    std::size_t next = 0;
    for (auto _ : state) {
        if (ringMoves) {
            // The processing thread's put, in another thread in the program.
            state.PauseTiming();
            FftRing->Put(samples.data() + next, 512);
            next = (next + 512) % samples.size();
            state.ResumeTiming();
        }
        ComputeSpectrum(form, 2048);
        benchmark::DoNotOptimize(Magnitudes[100]);
    }
    FreeBuffers();
    NewFFTData = false;
    state.counters["measured_plan"] = measured;
}

void BM_ComputeSpectrum(benchmark::State& state) {
    StepOverTheRing(state, true);
}

void BM_ComputeSpectrumRingStill(benchmark::State& state) {
    StepOverTheRing(state, false);
}

// One forward transform of the same real block on one thread with an estimated plan, as the
// FFT step once ran it: what the step would cost without the cores and the measured plans.
void BM_BareFFT(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto* in = static_cast<float*>(fftwf_malloc(sizeof(float) * n));
    auto* out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1)));
    // One thread: the step's plans set FFTW back to one thread after they are made.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    const auto samples = Noise(n);
    std::copy(samples.begin(), samples.end(), in);
    fftwf_execute(plan); // the output's pages are touched once, as the step's are
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out[100][0]);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

} // namespace

BENCHMARK(BM_ComputeSpectrum)
    ->Arg(2048)
    ->Arg(16384)
    ->Arg(1048576)
    ->Arg(8388608)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeSpectrumRingStill)->Arg(2097152)->Arg(8388608)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFFT)
    ->Arg(2048)
    ->Arg(16384)
    ->Arg(1048576)
    ->Arg(8388608)
    ->Unit(benchmark::kMillisecond);
