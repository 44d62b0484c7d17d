// The whole program path, measured on the real main window offscreen:
// - a WAV file replayed at full speed in each mode: the replay thread, the processing thread,
//   and in the GUI thread the FFT step, the line drawing and the peak of every block, from the
//   click that opens the file to the replay's end (x_realtime: seconds of audio per second);
// - the start of acquisition from a paced sound card to the first waterfall line;
// - a mode change while acquiring: the handler, then the first line of the new mode.
// CW (NDB) cannot replay a file (its 12000 S/s stream; the open action leaves it for QRSS 3),
// so it has no replay row; it is measured from the card.

#include "BenchApplication.h"

#include "About.h"
#include "CSetup.h"
#include "CalibForm.h"
#include "ComputeSpectrum.h"
#include "FTPUpload.h"
#include "FileLogDlg.h"
#include "File_io.h"
#include "Main.h"
#include "MeasuredPlans.h"
#include "Modes.h"
#include "Msg.h"
#include "SelWasapiCard.h"
#include "SettingsFile.h"
#include "SoundBuffers.h"
#include "SoundRig.h"
#include "Spectr.h"

#include <benchmark/benchmark.h>
#include <portaudio.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int WavRate = 6000;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

fs::path BenchFolder() {
    static const fs::path folder = [] {
        std::string pattern = fs::temp_directory_path() / "tovi-replay-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// The program's forms as the entry point makes them, once, with the settings in a folder of
// their own and the command listener on a port of its own.
TMainForm* Window() {
    static TMainForm* form = [] {
        NeedApplication();
        if (TMainForm* existing = MainWindow(); existing && FSpectrum) return existing;
        fs::create_directories(BenchFolder() / "settings");
        SetSettingsFolder((BenchFolder() / "settings").string() + "/");
        TMainForm::ListenerPortOverride = 0;
        if (!FSpectrum) Application->CreateForm(FSpectrum);
        if (!SelWasapiCardForm) Application->CreateForm(SelWasapiCardForm);
        if (!MsgForm) Application->CreateForm(MsgForm);
        auto* main = new TMainForm(Application);
        if (!AboutBox) Application->CreateForm(AboutBox);
        if (!CalibDlg) Application->CreateForm(CalibDlg);
        if (!CaptSetup) Application->CreateForm(CaptSetup);
        if (!FileLogSetupDlg) Application->CreateForm(FileLogSetupDlg);
        if (!FTPForm) Application->CreateForm(FTPForm);
        main->FirstIdleDone = true; // no sound device asked for
        return main;
    }();
    return form;
}

// The window's timers' threads wait for the GUI thread: they end with the window, before the
// hand-over they wait on is torn down at exit. Called when a benchmark has run the window's
// loop, so that this runs before the exit ends what Qt made meanwhile (its pointer devices,
// which hiding a window at exit would touch).
void EndWindowAtExit() {
    static const bool registered = [] {
        std::atexit([] {
            if (TMainForm* window = MainWindow()) {
                if (window->Running) window->StopAcquisition(true);
                window->EndWorkers();
                delete window;
            }
            std::error_code ignored;
            fs::remove_all(BenchFolder(), ignored);
        });
        return true;
    }();
    (void)registered;
}

// Runs the program's message loop (the GUI thread's hand-overs, timers, idle turns) until
// `done` holds, checking every `poll`; false when `limit` passed first.
bool RunLoopUntil(const std::function<bool()>& done, Clock::duration limit,
                  std::chrono::milliseconds poll = 1ms) {
    if (done()) return true;
    const auto deadline = Clock::now() + limit;
    bool met = false;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(poll);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (done()) {
            met = true;
            loop.quit();
        } else if (Clock::now() > deadline) {
            loop.quit();
        }
    });
    timer.start();
    loop.exec();
    return met;
}

// A 16-bit mono 6000 S/s WAV file as the program records them: an 800 Hz tone (inside the
// default view) in Gaussian noise.
fs::path ToneInNoiseWav(int seconds) {
    const fs::path path = BenchFolder() / ("tone" + std::to_string(seconds) + ".wav");
    if (fs::exists(path)) return path;
    const std::uint32_t samples = std::uint32_t(seconds) * WavRate;
    const std::uint32_t dataBytes = 2 * samples;
    std::vector<unsigned char> bytes;
    bytes.reserve(44 + dataBytes);
    auto put = [&](std::uint32_t v, int size) {
        for (int k = 0; k < size; ++k)
            bytes.push_back((v >> (8 * k)) & 0xFF);
    };
    auto id = [&](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    id("RIFF");
    put(dataBytes + 36, 4);
    id("WAVE");
    id("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(WavRate, 4);
    put(2 * WavRate, 4);
    put(2, 2);
    put(16, 2);
    id("data");
    put(dataBytes, 4);
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 1000);
    for (std::uint32_t k = 0; k < samples; ++k) {
        const double v = 3000 * std::sin(2 * M_PI * 800.0 * k / WavRate) + noise(rng);
        put(std::uint16_t(std::int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)))), 2);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

struct ModeRow {
    int mode;
    const char* name;
    int specSize;
};

constexpr ModeRow ReplayModes[] = {
    {5, "QRSS3", 16384},      {6, "QRSS10", 65536},      {7, "QRSS20", 131072},
    {8, "QRSS30", 262144},    {9, "QRSS60", 524288},     {10, "QRSS120", 1048576},
    {11, "QRSS600", 4194304}, {12, "QRSS1200", 8388608}, {2, "RES357", 1048576},
    {1, "RES179", 2097152},   {0, "RES44", 8388608},
};

// Seconds of audio that give a run of a few seconds: one processing step per block of 512
// samples, its cost growing with the FFT size.
int ReplaySeconds(int specSize) {
    if (specSize <= 131072) return 300;
    if (specSize <= 1048576) return 120;
    return 40;
}

// One full-speed replay from the click that opens the file to the replay's end: the mode is
// chosen while stopped, then the file is opened (acquisition starts at the normal pace) and
// "Full" is pressed, as a user does.
void BM_FullSpeedReplay(benchmark::State& state, ModeRow row) {
    TMainForm* form = Window();
    const fs::path wav = ToneInNoiseWav(ReplaySeconds(row.specSize));
    const bool measured = MeasuredPlanReady(row.specSize);
    double audio = 0, wall = 0, lines = 0;
    for (auto _ : state) {
        if (form->Running) form->StopAcquisition(true);
        form->CallModeHandler(row.mode);
        const unsigned linesBefore = form->LinesDrawn;

        const auto start = Clock::now();
        form->WavReadFromAccept(wav.string());
        form->BFull->Click();
        const bool ended = RunLoopUntil([] { return !Replaying; }, 30min, 10ms);
        const auto end = Clock::now();

        if (!ended || SpecSize != row.specSize) {
            state.SkipWithError(ended ? "the mode was not kept" : "the replay did not end");
            break;
        }
        state.SetIterationTime(Seconds(end - start));
        audio += double(ReplayBlockCount) * ReplayBlockSamples / WavRate;
        wall += Seconds(end - start);
        lines += form->LinesDrawn - linesBefore;
        form->StopAcquisition(true);
    }
    EndWindowAtExit();
    if (wall > 0) {
        state.counters["x_realtime"] = audio / wall;
        state.counters["lines_per_s"] = lines / wall;
        state.counters["audio_s"] = audio / double(state.iterations());
        state.counters["measured_plan"] = measured;
    }
}

// ---- acquisition from the paced test sound card --------------------------------------------

// The card a user would have: a JACK dummy server paced in real time behind an ALSA PCM
// playing an 800 Hz tone at 48000 S/s, chosen as the window's device. Made before PortAudio
// is first initialised in this process, kept until the process ends.
bool UseTestCard(TMainForm* form) {
    static std::unique_ptr<TSoundRig> rig;
    static int device = -1;
    if (!rig) {
        rig = std::make_unique<TSoundRig>(
            TRigOptions{48000, {{InputA, ToneSamples(800, 180)}}, {}, true});
        if (Pa_Initialize() != paNoError) return false;
        device = DeviceIndex(InputA);
        EndPortAudio();
        std::atexit([] {
            if (TMainForm* window = MainWindow()) {
                if (window->Running) window->StopAcquisition(true);
                window->StopSound();
            }
            EndPortAudio();
            rig.reset();
        });
    }
    if (device < 0) return false;
    form->CardChoice.ChosenDevice = device;
    form->CardChoice.DeviceName = InputA;
    PaReady = false;
    return form->InitPa() == 0;
}

void ChooseSpeed(TMainForm* form, int speed) {
    TMenuItem* items[] = {form->SpeedXSlow, form->SpeedSlow, form->SpeedNormal, form->SpeedFast,
                          form->SpeedXFast};
    items[speed]->Click();
}

// Time from a click to the first line drawn after it and to the first line that holds a
// spectrum of new samples (the first line after a start or a mode change only sets the
// transform up).
struct FirstLines {
    Clock::time_point line, spectrum;
    bool ok = false;
};

FirstLines WaitFirstLines(TMainForm* form, unsigned linesBefore, int specSize,
                          Clock::duration limit) {
    FirstLines f;
    if (!RunLoopUntil([&] { return form->LinesDrawn != linesBefore; }, limit)) return f;
    f.line = Clock::now();
    if (!RunLoopUntil([&] { return NewestLine.Made && PlannedSize == specSize; }, limit)) return f;
    f.spectrum = Clock::now();
    f.ok = true;
    return f;
}

// From the click on Start to the first line, in a mode at a speed (Normal: the program's
// default; Xfast: the shortest line interval). The card, not a replay: a replay's first block
// is read at once and its pace is set by the reader, while a user starting the grabber waits
// for the card's blocks and the line timer.
void BM_StartToFirstLine(benchmark::State& state) {
    const int mode = int(state.range(0));
    const int speed = int(state.range(1));
    TMainForm* form = Window();
    if (form->Running) form->StopAcquisition(true);
    if (!UseTestCard(form)) {
        state.SkipWithError("the test sound card did not come up");
        return;
    }
    form->CallModeHandler(mode);
    ChooseSpeed(form, speed);
    const int specSize = SpecSize;
    double handler = 0, line = 0, spectrum = 0;
    for (auto _ : state) {
        const unsigned linesBefore = form->LinesDrawn;
        NewestLine.Made = false;
        const auto start = Clock::now();
        form->BStartStop->Click();
        const auto returned = Clock::now();
        const FirstLines first = WaitFirstLines(form, linesBefore, specSize, 60s);
        form->BStartStop->Click();
        if (!first.ok) {
            state.SkipWithError("no line came");
            break;
        }
        state.SetIterationTime(Seconds(first.spectrum - start));
        handler += Millis(returned - start);
        line += Millis(first.line - start);
        spectrum += Millis(first.spectrum - start);
    }
    EndWindowAtExit();
    const double n = double(state.iterations());
    state.counters["start_handler_ms"] = handler / n;
    state.counters["first_line_ms"] = line / n;
    state.counters["first_spectrum_ms"] = spectrum / n;
    state.SetLabel(mode == CWMode ? "card, CW (NDB)" : "card, QRSS 3");
}

// While acquiring from the card at Xfast (lines arriving), QRSS 3 -> RES44 -> QRSS 3: each
// mode item's handler (it stops the card, makes the buffers of the new size and starts
// again), then the first line and the first line with a spectrum of the new size. The new
// mode's line interval (6 s for RES44 at Xfast) sets most of the wait for its lines.
void BM_ModeChangeWhileRunning(benchmark::State& state) {
    TMainForm* form = Window();
    if (form->Running) form->StopAcquisition(true);
    if (!UseTestCard(form)) {
        state.SkipWithError("the test sound card did not come up");
        return;
    }
    form->CallModeHandler(Qrss3Mode);
    ChooseSpeed(form, 4);
    NewestLine.Made = false;
    form->BStartStop->Click();
    if (!RunLoopUntil([] { return NewestLine.Made && PlannedSize == 16384; }, 30s)) {
        state.SkipWithError("no line came in QRSS 3");
        return;
    }
    struct Change {
        TMenuItem* item;
        int specSize;
        double handler = 0, line = 0, spectrum = 0;
    };
    Change changes[] = {{form->RES44, 8388608}, {form->N03secdots1, 16384}};
    for (auto _ : state) {
        double total = 0;
        for (Change& c : changes) {
            const unsigned linesBefore = form->LinesDrawn;
            NewestLine.Made = false;
            const auto start = Clock::now();
            c.item->Click();
            const auto returned = Clock::now();
            const FirstLines first = WaitFirstLines(form, linesBefore, c.specSize, 120s);
            if (!first.ok || !form->Running) {
                state.SkipWithError("no line came after the change");
                form->StopAcquisition(true);
                return;
            }
            c.handler += Millis(returned - start);
            c.line += Millis(first.line - start);
            c.spectrum += Millis(first.spectrum - start);
            total += Seconds(first.spectrum - start);
        }
        state.SetIterationTime(total);
    }
    form->StopAcquisition(true);
    EndWindowAtExit();
    const double n = double(state.iterations());
    const char* names[] = {"to_res44", "to_qrss3"};
    for (int k = 0; k < 2; ++k) {
        const std::string name = names[k];
        state.counters[name + "_handler_ms"] = changes[k].handler / n;
        state.counters[name + "_first_line_ms"] = changes[k].line / n;
        state.counters[name + "_first_spectrum_ms"] = changes[k].spectrum / n;
    }
}

const bool registered = [] {
    for (const ModeRow& row : ReplayModes)
        benchmark::RegisterBenchmark((std::string("BM_FullSpeedReplay/") + row.name).c_str(),
                                     BM_FullSpeedReplay, row)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return true;
}();

} // namespace

// mode, speed (2 Normal, 4 Xfast)
BENCHMARK(BM_StartToFirstLine)
    ->Args({Qrss3Mode, 2})
    ->Args({Qrss3Mode, 4})
    ->Args({CWMode, 4})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModeChangeWhileRunning)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
