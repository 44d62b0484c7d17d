// The main window's idle handler with the mouse over the waterfall, the processor time a
// stopped program uses (its clock tick and idle turns only), and the list of settings sets.

#include "BenchApplication.h"
#include "Main.h"
#include "Msg.h"
#include "SelWasapiCard.h"
#include "SettingsFile.h"
#include "Spectr.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

TMainForm* Window() {
    static TMainForm* form = [] {
        NeedApplication();
        static std::string folder = [] {
            char pattern[] = "/tmp/tovi-bench-XXXXXX";
            return std::string(mkdtemp(pattern)) + "/";
        }();
        SetSettingsFolder(folder);
        Application->CreateForm(FSpectrum);
        Application->CreateForm(SelWasapiCardForm);
        Application->CreateForm(MsgForm);
        auto* f = new TMainForm(Application);
        f->FirstIdleDone = true; // no sound device asked for
        // Its timers' threads wait for the GUI thread: they end with the window, before the
        // hand-over they wait on is torn down at exit (else the exit waits for them for good).
        std::atexit([] {
            if (TMainForm* window = MainWindow()) {
                window->EndWorkers();
                delete window;
            }
        });
        return f;
    }();
    return form;
}

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One idle turn with the mouse moving by a pixel over the waterfall each time: the read-out
// box and the mouse label are drawn anew.
void BM_IdleTurnMouseMovingOverWaterfall(benchmark::State& state) {
    TMainForm* form = Window();
    int x = 0;
    form->CursorSource = [&] { return TPoint{300 + (x & 1), 250}; };
    for (auto _ : state) {
        ++x;
        Application->DoIdle();
    }
    form->CursorSource = nullptr;
}
BENCHMARK(BM_IdleTurnMouseMovingOverWaterfall);

// One idle turn with the mouse resting over the waterfall: nothing changes, nothing is drawn.
void BM_IdleTurnMouseRestingOverWaterfall(benchmark::State& state) {
    TMainForm* form = Window();
    form->CursorSource = [] { return TPoint{300, 250}; };
    Application->DoIdle();
    for (auto _ : state)
        Application->DoIdle();
    form->CursorSource = nullptr;
}
BENCHMARK(BM_IdleTurnMouseRestingOverWaterfall);

// A stopped program left alone for a second: the processor time it takes, per second.
void BM_StoppedProgramProcessorTime(benchmark::State& state) {
    Window();
    double used = 0, wall = 0;
    for (auto _ : state) {
        const double before = ProcessorSeconds();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        used += ProcessorSeconds() - before;
        wall += 1.0;
    }
    state.counters["cpu_per_second"] = used / wall;
}
BENCHMARK(BM_StoppedProgramProcessorTime)->Iterations(3)->Unit(benchmark::kMillisecond);

// "Load or Delete Settings ..." with n settings sets beside the program: the folder listed and
// the sets' names put into the list, one after another.
void BM_ListSettingsSets(benchmark::State& state) {
    TMainForm* form = Window();
    const int n = int(state.range(0));
    const std::filesystem::path folder = SettingsFolder();
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < n; ++i) {
        files.push_back(folder / ("ToviV2_band " + std::to_string(i) + ".ini"));
        std::ofstream(files.back()) << "[GenParms]\n";
    }
    for (auto _ : state) {
        form->LoadFromClick(form);
        form->Configs->Visible = false;
        form->DelPanel->Visible = false;
    }
    for (const auto& file : files)
        std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListSettingsSets)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);

} // namespace
