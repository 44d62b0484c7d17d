// The spectrum window: one update (trace, dB grid, read-outs, shown through its picture) at the
// usual line widths, and the save of its GIF picture.

#include "BenchApplication.h"

#include "Dialogs.h"
#include "Main.h"
#include "Msg.h"
#include "SelWasapiCard.h"
#include "SettingsFile.h"
#include "Spectr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdlib.h>

namespace {

// The program's forms as the entry point makes them, once, with the settings in a folder of
// their own.
TMainForm* Window() {
    static TMainForm* form = [] {
        NeedApplication();
        // Another benchmark may have made the program's forms already.
        if (TMainForm* existing = MainWindow(); existing && FSpectrum) return existing;
        static std::string settings =
            std::filesystem::temp_directory_path() / "tovi-spectrum-bench-XXXXXX";
        if (!mkdtemp(settings.data())) std::abort();
        SetSettingsFolder(settings + "/");
        if (!FSpectrum) Application->CreateForm(FSpectrum);
        if (!SelWasapiCardForm) Application->CreateForm(SelWasapiCardForm);
        if (!MsgForm) Application->CreateForm(MsgForm);
        auto* main = new TMainForm(Application);
        main->FirstIdleDone = true; // no sound device asked for
        // Its timers' threads wait for the GUI thread: they end with the window, before the
        // hand-over they wait on is torn down at exit.
        std::atexit([] {
            if (TMainForm* window = MainWindow()) {
                window->EndWorkers();
                delete window;
            }
        });
        return main;
    }();
    static const bool filled = [] {
        // A grid of 2 dB steps over most of the height, and a noisy line with a few carriers.
        TMainForm* main = form;
        for (int a = 0; a < 180; ++a)
            main->Waterfall.ScaleVal[a] = {a - 180, std::min(2 * a, 255)};
        std::mt19937 random(7);
        for (int i = 0; i < TMainFormState::MaxLinePoints; ++i)
            main->Waterfall.SpectrumLevels[i] = i % 97 == 3 ? 230 : 40 + int(random() % 30);
        main->BinSizeText = "FFT bin 0.366 Hz";
        FSpectrum->CursorSource = [] { return TPoint{400, 300}; };
        return true;
    }();
    (void)filled;
    return form;
}

void BM_SpectrumUpdate(benchmark::State& state) {
    Window();
    const int n = int(state.range(0));
    FSpectrum->ResizeSpectrum(n, 0, 1000);
    for (auto _ : state)
        FSpectrum->UpdateSpectrum(n, 0, 1000, 1234.5);
    FSpectrum->ResizeSpectrum(1024, 0, 1000);
}
BENCHMARK(BM_SpectrumUpdate)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_SpectrumGifSave(benchmark::State& state) {
    Window();
    FSpectrum->UpdateSpectrum(1024, 0, 1000, 1234.5);
    std::string folder = std::filesystem::temp_directory_path() / "tovi-spectrum-gif-XXXXXX";
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = folder + "/spectrum.gif";
    DialogScript dialogs;
    for (auto _ : state) {
        dialogs.Accept(path);
        FSpectrum->BGrabClick(nullptr);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SpectrumGifSave)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
