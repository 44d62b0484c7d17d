// The waterfall's share of a processing step: one line scrolled in and drawn through the
// palette (layout "H" at the base height and at the tallest, "V" across 1090 points), the same
// with the FFT step of CW (NDB) in front of it, and the peak search after it.

#include "BenchApplication.h"
#include "ComputeSpectrum.h"
#include "MainState.h"
#include "Peak.h"
#include "SoundBuffers.h"
#include "Waterfall.h"
#include "support/RecordingMainForm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

class BenchForm : public TRecordingMainForm {};

// A spectrum line of noise around 1000 with a few strong carriers.
std::vector<float> SpectrumLine() {
    std::mt19937 rng(3);
    std::exponential_distribution<float> noise(1.0f / 1000);
    std::vector<float> line(TMainFormState::MaxLinePoints);
    for (float& v : line)
        v = noise(rng);
    for (int j = 50; j < 2048; j += 300)
        line[j] = 200000;
    return line;
}

struct Waterfall {
    BenchForm form;
    TWaterfall waterfall;
    TBitmap gram, copyH, copyV;
    TWaterfallPictures Pictures() { return {&gram, &copyH, &copyV}; }

    Waterfall(char style, int w, int h) {
        NeedApplication();
        form.HVStyle = style;
        form.QRSMode = 5;
        form.FullScaleRef = 2048 * 32767 / 2.0;
        waterfall.MakeBuffers(form, Pictures(), w, h);
        TickSeconds = 0;
        form.TickInterval = 1 << 30;
    }
};

// Drawing alone: the FFT step is replaced by a copy of a fixed line.
void BM_DrawWaterfallLine(benchmark::State& state) {
    const char style = state.range(0) ? 'V' : 'H';
    Waterfall w(style, int(state.range(1)), int(state.range(2)));
    SpecSize = 16384;
    const std::vector<float> line = SpectrumLine();
    w.waterfall.Spectrum = [&line](TMainFormState& f, int points) {
        std::copy_n(line.begin(), points, f.WaterfallPoints.begin());
        std::copy_n(line.begin(), points, f.SpectrumPoints.begin());
    };
    w.form.TickInterval = state.range(3) ? 0 : 1 << 30; // a tick on every line
    for (auto _ : state) {
        w.waterfall.DrawWaterfallLine(w.form, w.Pictures());
        benchmark::DoNotOptimize(w.gram.Image().constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(1, style) + (state.range(3) ? " with tick" : ""));
}

// One processing step of a mode: the FFT step, the line and the peak search. Arguments: FFT
// size, processed rate, layout (0 "H", 1 "V"), the waterfall's height. BM_BareFFT of the same
// size (ComputeSpectrumBench) is the yardstick.
void BM_DoProcess(benchmark::State& state) {
    const int size = int(state.range(0));
    const char style = state.range(2) ? 'V' : 'H';
    Waterfall w(style, 1090, int(state.range(3)));
    SetSpectrumSetupPause(std::chrono::milliseconds(0));
    FreeBuffers();
    SpecSize = size;
    Decim1 = size == 2048 ? 4 : 8;
    AverageFactor = 1;
    w.form.QRSMode = size == 2048 ? 4 : 5;
    w.form.ProcessedRate = double(state.range(1));
    w.form.BinWidth = w.form.ProcessedRate / size;
    w.form.FullScaleRef = size * 32767.0 / 2;
    if (!AllocBuffers()) {
        state.SkipWithError("no memory for the sound buffers");
        return;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> samples(512);
    for (int i = 0; i < size; i += 512) {
        for (float& v : samples)
            v = u(rng);
        FftRing->Put(samples.data(), 512);
    }
    FFTRestart = true;
    w.waterfall.DrawWaterfallLine(w.form, w.Pictures()); // set-up
    NewFFTData = true;
    for (auto _ : state) {
        w.waterfall.DoProcess(w.form, w.Pictures(), 0, 0);
        benchmark::DoNotOptimize(PeakFreq);
    }
    FreeBuffers();
    NewFFTData = false;
    SetSpectrumSetupPause(std::chrono::milliseconds(100));
    state.SetLabel(std::string(1, style));
}

void BM_PeakSearch(benchmark::State& state) {
    BenchForm form;
    form.LinePoints = 2048;
    form.HVStyle = 'V';
    form.PowerV.assign(2048 * 4, 1.0);
    form.FullScaleRef = 2048 * 32767 / 2.0;
    const std::vector<float> line = SpectrumLine();
    std::copy(line.begin(), line.end(), form.SpectrumPoints.begin());
    std::vector<int> order(2048);
    SortPointOrder(line.data(), 2048, order.data());
    for (auto _ : state) {
        PeakSearch(form, order.data(), 0, 0);
        benchmark::DoNotOptimize(PeakFreq);
    }
}

void BM_SortPointOrder(benchmark::State& state) {
    const std::vector<float> line = SpectrumLine();
    std::vector<int> order(2048);
    for (auto _ : state) {
        SortPointOrder(line.data(), 2048, order.data());
        benchmark::DoNotOptimize(order[2047]);
    }
}

} // namespace

// style (0 "H", 1 "V"), width, height, tick on every line
BENCHMARK(BM_DrawWaterfallLine)
    ->Args({0, 1090, 467, 0})
    ->Args({0, 1090, 917, 0})
    ->Args({1, 1090, 467, 0})
    ->Args({0, 1090, 467, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoProcess)
    ->Args({2048, 12000, 0, 467})     // CW (NDB), base height
    ->Args({2048, 12000, 0, 917})     // CW (NDB), tallest
    ->Args({4096, 6000, 1, 467})      // band view
    ->Args({16384, 6000, 0, 467})     // QRSS 3
    ->Args({8388608, 375, 0, 467})    // RES44
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeakSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortPointOrder)->Unit(benchmark::kMicrosecond);
