// The signal chain's per-block work. The half-band cascade runs against liquid-dsp's half-band
// decimator (resamp2_crcf) cascaded to the same factor with the same number of coefficient
// pairs per stage, on the same input, in the same process. The processing thread's work of one
// 512-sample block is reported as a multiple of real time (block duration / block cost).
#include "File_io.h"
#include "HalfBandDecimator.h"
#include "MainState.h"
#include "QueBuffer.h"
#include "SoundBuffers.h"
#include "support/RecordingMainForm.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <mutex>
#include <random>
#include <vector>

#include <liquid/liquid.h>

namespace {

constexpr int Block = 512; // complex samples per call, as the processing thread passes them
constexpr int Blocks = 64; // distinct input blocks cycled through

std::vector<std::complex<float>> Input() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-500, 500);
    std::vector<std::complex<float>> x(Block * Blocks);
    for (auto& v : x)
        v = {u(rng), u(rng)};
    return x;
}

void SetRates(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * Block); // input samples
}

void BM_HalfBandCascade(benchmark::State& state) {
    const int factor = static_cast<int>(state.range(0));
    const auto in = Input();
    std::vector<float> out(2 * Block);
    HalfBandDecimator cascade;
    int b = 0;
    for (auto _ : state) {
        cascade(reinterpret_cast<const float*>(in.data() + Block * b), out.data(), 2 * Block,
                factor);
        benchmark::DoNotOptimize(out.data());
        b = (b + 1) % Blocks;
    }
    SetRates(state);
}

// liquid's stages with as many coefficient pairs as ours: semi-length m = pairs.
void BM_LiquidHalfBand(benchmark::State& state) {
    const int factor = static_cast<int>(state.range(0));
    std::vector<resamp2_crcf> stages;
    for (int s = 0; s < HalfBandDecimator::StageCount; ++s) {
        if (HalfBandDecimator::StageFactors[s] > factor) continue;
        const unsigned pairs = (HalfBandDecimator::StageTaps[s] + 1) / 4;
        stages.push_back(resamp2_crcf_create(pairs, 0.0f, 60.0f));
    }
    const auto in = Input();
    std::vector<std::complex<float>> a(Block), c(Block);
    int b = 0;
    for (auto _ : state) {
        const std::complex<float>* from = in.data() + Block * b;
        int n = Block;
        std::complex<float>* to = a.data();
        for (auto& stage : stages) {
            for (int k = 0; k < n / 2; ++k)
                resamp2_crcf_decim_execute(stage, const_cast<std::complex<float>*>(from + 2 * k),
                                           to + k);
            n /= 2;
            from = to;
            to = to == a.data() ? c.data() : a.data();
        }
        benchmark::DoNotOptimize(from);
        b = (b + 1) % Blocks;
    }
    for (auto& stage : stages)
        resamp2_crcf_destroy(stage);
    SetRates(state);
}

BENCHMARK(BM_HalfBandCascade)->Arg(8)->Arg(32);
BENCHMARK(BM_LiquidHalfBand)->Arg(8)->Arg(32);

// ---------------------------------------------------------------------------------------------
// The processing thread's work per input block

class BenchForm : public TRecordingMainForm {};

// One wake-up's work for a card block at `rate`, the oscillator running (centre 10 kHz).
void RunCardBlocks(benchmark::State& state, int rate, bool res) {
    BenchForm form;
    FreeBuffers();
    SpecSize = 16384;
    if (!AllocBuffers()) {
        state.SkipWithError("no memory for the sound buffers");
        return;
    }
    StreamRate = rate;
    SampleRate = rate;
    Decim1 = rate / 6000;
    Decim2 = 16;
    ResMode = res;
    ShiftFreq = 10000 - 150;
    form.QRSMode = res ? 7 : 5;
    form.WavState = 0;
    form.ReplayPath.clear();
    Stage1Count = Stage2Count = 0;

    std::vector<float> tone(Block * Blocks);
    for (std::size_t k = 0; k < tone.size(); ++k)
        tone[k] = static_cast<float>(0.3 * std::sin(2 * M_PI * 10000.0 * k / rate));
    int b = 0;
    for (auto _ : state) {
        {
            std::lock_guard lock(form.FifoLock);
            Fifo->Put(tone.data() + Block * b, Block);
        }
        ProcessInputBlock();
        b = (b + 1) % Blocks;
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(Block) / rate, benchmark::Counter::kIsIterationInvariantRate);
    FreeBuffers();
    ResMode = false;
    NewFFTData = NewLogData = NewUdpData = false;
}

void BM_QueBufferCardBlock(benchmark::State& state) {
    RunCardBlocks(state, static_cast<int>(state.range(0)), false);
}

// A Res mode at 48000 S/s: the second analytic signal and cascade once every 8 blocks.
void BM_QueBufferResBlock(benchmark::State& state) {
    RunCardBlocks(state, 48000, true);
}

BENCHMARK(BM_QueBufferCardBlock)->Arg(48000)->Arg(192000);
BENCHMARK(BM_QueBufferResBlock);

} // namespace
