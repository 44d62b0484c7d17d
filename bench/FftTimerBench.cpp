// The main loop at its fastest: CW (NDB) at "Xfast" asks FFT_Timer for a line every millisecond.
// The real main window, offscreen, acquires a tone from the paced test sound card (a JACK dummy
// server behind an ALSA PCM) and runs the GUI thread's own event loop for a fixed wall time.
// Reported per second of wall time: the timer's ticks, the processing steps they ran, the steps
// that had a new block of samples to transform, and the ticks skipped, by the reason the tick
// handler's rule gives; the time of a step and of a whole tick; what the data rate allows.
//
// It makes the program's main window itself and skips when another benchmark of the same run
// has made one already; --benchmark_filter=FftTimer runs it on its own.

#include "BenchApplication.h"

#include "Main.h"
#include "Modes.h"
#include "Msg.h"
#include "SelWasapiCard.h"
#include "SettingsFile.h"
#include "SoundRig.h"
#include "Spectr.h"
#include "ThdTimer.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <portaudio.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <numeric>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of the calling thread (the GUI thread here).
double ThreadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Durations in microseconds, summarised.
struct TTimes {
    std::vector<double> values;
    void Add(double us) { values.push_back(us); }
    double Mean() const {
        return values.empty()
                   ? 0
                   : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    }
    double Max() const {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
    double Quantile(double q) {
        if (values.empty()) return 0;
        const auto k = values.begin() + std::ptrdiff_t(q * double(values.size() - 1));
        std::nth_element(values.begin(), k, values.end());
        return *k;
    }
};

// What the timer's ticks and the steps did while measuring.
struct TLoopCounts {
    unsigned ticks = 0, steps = 0, freshSteps = 0, idleTurns = 0;
    // Ticks that ran no step, by the first condition of the tick handler's rule that held
    // when the tick began; "other" is a stop or exit handled in the tick's own message turn.
    unsigned notReady = 0, lineBusy = 0, stopped = 0, replayDrives = 0, other = 0;
    // tickGap: from the end of one tick to the start of the next; period: start to start.
    TTimes step, fft, tick, tickGap, period, idle;
    // The 50 ms clock tick, which shares the GUI thread with the steps.
    unsigned clockTicks = 0;
    double clockGapMax = 0;
    Clock::time_point lastClockTick{};
    // The longest time without an idle turn (labels, level bar and mouse read-out wait for one).
    double idleGapMax = 0;
    Clock::time_point lastIdle{};
    Clock::time_point lastTickStart{}, lastTickEnd{};
};

// The main window with its processing step and its FFT timed. DoProcess is the step's one
// entry (the timer's tick and the replay thread both call it), so the program runs as it is.
class TTimedMainForm final : public TMainForm {
public:
    using TMainForm::TMainForm;

    void DoProcess() override {
        if (!counts) {
            TMainForm::DoProcess();
            return;
        }
        // The processing thread sets this flag with every block it puts into the FFT ring, and
        // only a UDP sender clears it (none here): set means the step has new samples.
        if (NewUdpData.exchange(false)) ++counts->freshSteps;
        ++counts->steps;
        const auto start = Clock::now();
        TMainForm::DoProcess();
        counts->step.Add(Micros(Clock::now() - start));
    }

    TLoopCounts* counts = nullptr;
};

// The paced card, the program's forms and a started acquisition in CW (NDB) at Xfast, as a
// user gets there: the mode's and the speed's menu items, then Start.
class TFastestLoop {
public:
    bool Make(std::string& error) {
        NeedApplication();
        if (MainWindow()) {
            error = "another benchmark made the main window: run with --benchmark_filter=FftTimer";
            return false;
        }
        // A tone at 1 kHz, longer than any run here.
        rig_ =
            std::make_unique<TSoundRig>(TRigOptions{48000, {{InputA, ToneSamples(1000, 120)}}, {}});
        if (Pa_Initialize() != paNoError) {
            error = "PortAudio does not start";
            return false;
        }
        const int device = DeviceIndex(InputA);
        EndPortAudio();
        if (device < 0) {
            error = "the test card is not listed";
            return false;
        }
        SetSettingsFolder(settings_.path().string() + "/");
        {
            std::ofstream ini(SettingsFileName("LastUsed"));
            ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nInCardNameW=" << InputA
                << "\nDevIdInvW=" << device << "\nIBoxIdW=0\n";
        }
        TMainForm::ListenerPortOverride = 0; // no fixed command port on a shared machine
        if (!FSpectrum) Application->CreateForm(FSpectrum);
        if (!SelWasapiCardForm) Application->CreateForm(SelWasapiCardForm);
        if (!MsgForm) Application->CreateForm(MsgForm);
        form_ = new TTimedMainForm(Application);
        form_->FirstIdleDone = true;
        if (form_->InitPa() != 0 || !PaReady) {
            error = "the test card does not open";
            return false;
        }
        form_->FastCW->Click();
        if (form_->BandView) form_->BandView1->Click(); // the band view has a row of its own
        form_->SpeedXFast->Click();
        if (form_->QRSMode != CWMode || form_->FFT_Timer->Interval() != 1) {
            error = "CW (NDB) at Xfast was not taken: mode " + std::to_string(form_->QRSMode) +
                    ", interval " + std::to_string(form_->FFT_Timer->Interval()) + " ms";
            return false;
        }
        TimeTheTicks();
        form_->BStartStopClick(form_->BStartStop);
        if (!form_->Running) {
            error = "acquisition did not start";
            return false;
        }
        return true;
    }

    ~TFastestLoop() {
        if (form_) {
            // The sound stream's callback signals the window's events: it stops first, as in
            // the program's own exit.
            if (form_->Running) form_->BStartStopClick(form_->BStartStop);
            form_->EndWorkers();
            delete form_;
        }
        EndPortAudio();
        rig_.reset();
        SetSettingsFolder("");
    }

    // Runs the GUI thread's event loop (idle handler included) for that long.
    static void RunFor(std::chrono::milliseconds time) {
        QEventLoop loop;
        QTimer::singleShot(int(time.count()), &loop, &QEventLoop::quit);
        loop.exec();
    }

    TTimedMainForm& Form() { return *form_; }
    TLoopCounts counts;

private:
    // The tick handler, timed and its skipped ticks sorted; it runs unchanged.
    void TimeTheTicks() {
        TTimedMainForm* form = form_;
        TLoopCounts* c = &counts;
        form->FFT_Timer->OnTimer = [form, c](TObject* sender) {
            if (!form->counts) {
                form->FFT_TimerTimer(sender);
                return;
            }
            const auto start = Clock::now();
            if (c->lastTickEnd != Clock::time_point{}) {
                c->tickGap.Add(Micros(start - c->lastTickEnd));
                c->period.Add(Micros(start - c->lastTickStart));
            }
            ++c->ticks;
            const unsigned steps = c->steps;
            const bool notReady = !PaReady, busy = form->LineBusy, stopped = !form->Running;
            const bool replayDrives = !form->ReplayPath.empty() && form->FullSpeedReplay;
            form->FFT_TimerTimer(sender);
            const auto end = Clock::now();
            c->tick.Add(Micros(end - start));
            c->lastTickStart = start;
            c->lastTickEnd = end;
            if (c->steps != steps) return;
            if (notReady)
                ++c->notReady;
            else if (busy)
                ++c->lineBusy;
            else if (stopped)
                ++c->stopped;
            else if (replayDrives)
                ++c->replayDrives;
            else
                ++c->other;
        };
        form->TickTimer->OnTimer = [form, c](TObject* sender) {
            if (form->counts) {
                const auto now = Clock::now();
                ++c->clockTicks;
                if (c->lastClockTick != Clock::time_point{})
                    c->clockGapMax = std::max(c->clockGapMax, Micros(now - c->lastClockTick));
                c->lastClockTick = now;
            }
            form->TickTimerTimer(sender);
        };
        auto idle = Application->OnIdle;
        Application->OnIdle = [form, c, idle](TObject* sender, bool& done) {
            if (!form->counts) {
                idle(sender, done);
                return;
            }
            ++c->idleTurns;
            const auto start = Clock::now();
            if (c->lastIdle != Clock::time_point{})
                c->idleGapMax = std::max(c->idleGapMax, Micros(start - c->lastIdle));
            c->lastIdle = start;
            idle(sender, done);
            c->idle.Add(Micros(Clock::now() - start));
        };
        auto spectrum = form->Waterfall.Spectrum;
        form->Waterfall.Spectrum = [form, c, spectrum](TMainFormState& state, int points) {
            const auto start = Clock::now();
            spectrum(state, points);
            if (form->counts) c->fft.Add(Micros(Clock::now() - start));
        };
    }

    std::unique_ptr<TSoundRig> rig_;
    TempFolder settings_{"tovi-fft-timer-bench"};
    TTimedMainForm* form_ = nullptr;
};

void BM_FftTimerAtFastestSpeed(benchmark::State& state) {
    TFastestLoop loop;
    std::string error;
    if (!loop.Make(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TTimedMainForm& form = loop.Form();
    // The spectrum window is open from the start and redrawn after every line while it is
    // visible; a user may minimise it.
    const bool spectrumShown = state.range(1) != 0;
    FSpectrum->WindowState = spectrumShown ? wsNormal : wsMinimized;
    // The first step after the start makes the transform; the ring fills in the first 170 ms.
    TFastestLoop::RunFor(std::chrono::milliseconds(1500));

    const auto wallTime = std::chrono::milliseconds(state.range(0));
    double wall = 0, processor = 0, guiProcessor = 0;
    unsigned lines = 0;
    TLoopCounts& c = loop.counts;
    NewUdpData = false;
    form.counts = &c;
    for (auto _ : state) {
        const unsigned linesBefore = form.LinesDrawn;
        const double processorBefore = ProcessorSeconds();
        const double guiBefore = ThreadProcessorSeconds();
        const auto start = Clock::now();
        TFastestLoop::RunFor(wallTime);
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        processor += ProcessorSeconds() - processorBefore;
        guiProcessor += ThreadProcessorSeconds() - guiBefore;
        lines += form.LinesDrawn - linesBefore;
    }
    form.counts = nullptr;
    if (!form.Running) state.SkipWithError("acquisition stopped during the run");

    const double blockRate = form.ProcessedRate / 512; // new FFT input, blocks of 512 samples
    auto perSecond = [&](double n) { return n / wall; };
    state.counters["interval_ms"] = double(form.FFT_Timer->Interval());
    state.counters["ticks_per_s"] = perSecond(c.ticks);
    state.counters["steps_per_s"] = perSecond(c.steps);
    state.counters["lines_per_s"] = perSecond(lines);
    state.counters["fresh_steps_per_s"] = perSecond(c.freshSteps);
    // A step without a new block draws the spectrum of the samples already in the ring again.
    state.counters["repeat_steps_per_s"] = perSecond(c.steps - c.freshSteps);
    state.counters["data_blocks_per_s"] = blockRate;
    state.counters["skip_not_ready"] = c.notReady;
    state.counters["skip_line_busy"] = c.lineBusy;
    state.counters["skip_stopped"] = c.stopped;
    state.counters["skip_replay"] = c.replayDrives;
    state.counters["skip_other"] = c.other;
    state.counters["step_mean_us"] = c.step.Mean();
    state.counters["step_p99_us"] = c.step.Quantile(0.99);
    state.counters["step_max_us"] = c.step.Max();
    state.counters["fft_mean_us"] = c.fft.Mean();
    state.counters["tick_mean_us"] = c.tick.Mean();
    state.counters["tick_max_us"] = c.tick.Max();
    state.counters["period_mean_us"] = c.period.Mean();
    state.counters["period_median_us"] = c.period.Quantile(0.5);
    state.counters["period_max_us"] = c.period.Max();
    state.counters["gap_mean_us"] = c.tickGap.Mean();
    state.counters["gap_median_us"] = c.tickGap.Quantile(0.5);
    state.counters["gap_max_us"] = c.tickGap.Max();
    state.counters["clock_ticks_per_s"] = perSecond(c.clockTicks);
    state.counters["clock_gap_max_us"] = c.clockGapMax;
    state.counters["idle_turns_per_s"] = perSecond(c.idleTurns);
    state.counters["idle_mean_us"] = c.idle.Mean();
    state.counters["idle_max_us"] = c.idle.Max();
    state.counters["idle_gap_max_us"] = c.idleGapMax;
    state.counters["cpu_per_s"] = processor / wall;
    state.counters["gui_cpu_per_s"] = guiProcessor / wall;
    FSpectrum->WindowState = wsNormal;
    state.SetLabel(std::string(spectrumShown ? "spectrum shown" : "spectrum minimised") +
                   ", CW (NDB), Xfast, " + std::to_string(int(form.GramWidth)) + "x" +
                   std::to_string(int(form.GramHeight)) + " " + std::string(1, form.HVStyle));
}
BENCHMARK(BM_FftTimerAtFastestSpeed)
    ->ArgNames({"wall_ms", "spectrum"})
    ->Args({6000, 1})
    ->Args({6000, 0})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same timer and GUI loop with nothing to do per tick: how close the pacing alone comes to
// the 1 ms interval (the worker counts whole milliseconds and hands each tick to the GUI thread).
void BM_ThreadedTimerAloneAtOneMillisecond(benchmark::State& state) {
    NeedApplication();
    auto timer = std::make_unique<TThreadedTimer>(nullptr);
    timer->Interval = 1;
    timer->ThreadPriority = tpHighest;
    TTimes period;
    Clock::time_point last{};
    unsigned ticks = 0;
    timer->OnTimer = [&](TObject*) {
        const auto now = Clock::now();
        if (last != Clock::time_point{}) period.Add(Micros(now - last));
        last = now;
        ++ticks;
    };
    timer->Enabled = true;
    double wall = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        TFastestLoop::RunFor(std::chrono::milliseconds(state.range(0)));
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    timer->Enabled = false;
    timer.reset();
    state.counters["ticks_per_s"] = ticks / wall;
    state.counters["period_mean_us"] = period.Mean();
    state.counters["period_median_us"] = period.Quantile(0.5);
    state.counters["period_p99_us"] = period.Quantile(0.99);
    state.counters["period_max_us"] = period.Max();
}
BENCHMARK(BM_ThreadedTimerAloneAtOneMillisecond)
    ->ArgName("wall_ms")
    ->Arg(3000)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
