// A mode change as the user feels it: the mode item's state changes, the sound buffers made
// again for the new FFT size, the FFT step set up again and the first spectrum of the new size.
// The samples that fill the new ring arrive in real time while running and are not counted.
#include "ComputeSpectrum.h"
#include "MainState.h"
#include "Modes.h"
#include "SoundBuffers.h"
#include "support/RecordingMainForm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

class BenchForm : public TRecordingMainForm, public TChoiceWindow {
public:
    void StopAcquisition(bool) override {}
    bool RemakeBuffers() override {
        FreeBuffers();
        return AllocBuffers();
    }
    bool CheckSamplingRate(double) override { return true; }
    int InitPa() override { return 0; }
};

constexpr int Points = 467; // a waterfall column of the form's height

void BM_ModeChange(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int before = mode == Qrss3Mode ? 6 : Qrss3Mode;
    BenchForm form;
    form.GramWidth = 1090;
    form.GramHeight = Points;
    form.PowerH.assign(1090 * Points, 0);
    const TViewControls controls{100000, 100, Points, 200};
    SetSpectrumSetupPause(std::chrono::milliseconds(0));
    AverageFactor = 1;

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> samples(MaxFftSize);
    for (float& v : samples)
        v = u(rng);

    for (auto _ : state) {
        state.PauseTiming();
        ChooseMode(form, form, before, controls);
        ComputeSpectrum(form, Points);
        state.ResumeTiming();

        const TModeChoice choice = ChooseMode(form, form, mode, controls);
        if (!choice.View || choice.View->Ending) {
            state.SkipWithError("no memory for the sound buffers");
            break;
        }
        ComputeSpectrum(form, Points); // set-up for the new size

        state.PauseTiming();
        for (int i = 0; i + 512 <= SpecSize; i += 512)
            FftRing->Put(samples.data() + i, 512);
        NewFFTData = true;
        state.ResumeTiming();

        ComputeSpectrum(form, Points); // the first spectrum of the new mode
        benchmark::DoNotOptimize(Magnitudes[100]);
    }
    FreeBuffers();
    NewFFTData = false;
}

} // namespace

// QRSS 3 (16384 points) and QRSS 1200 (8,388,608 points).
BENCHMARK(BM_ModeChange)->Arg(Qrss3Mode)->Arg(12)->Unit(benchmark::kMillisecond);
