// The sound input stream on a real, paced sound device: a JACK dummy server and ALSA PCMs of
// the test's own configuration (see SoundRig.h). Each case that needs the device starts its
// own server and fails, never skips, when it cannot have it.

#include "Classes.h"
#include "Dialogs.h"
#include "SoundBuffers.h"
#include "SoundRig.h"
#include "Wasapi.h"
#include "support/ExpectBox.h"
#include "support/RecordingMainForm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class SoundInput : public ::testing::Test {
protected:
    void SetUp() override {
        PaReady = false;
        StreamRate = 48000;
        SampleRate = 48000;
        MsgOwner = FakeMainWindow();
        FreeBuffers();
    }

    void TearDown() override {
        if (form.PaStream) Pa_CloseStream(form.PaStream);
        form.PaStream = nullptr;
        EndPortAudio();
        FreeBuffers();
        rig.reset(); // after PortAudio has let go of the server
        PaReady = false;
    }

    // Starts the server and sets the environment; PortAudio must not be initialised yet.
    void StartRig(std::vector<TRigInput> inputs, std::vector<std::string> outputsOnly = {},
                  int rate = 48000, bool startServer = true) {
        rig = std::make_unique<TSoundRig>(
            TRigOptions{rate, std::move(inputs), std::move(outputsOnly), startServer});
    }

    // Chooses the device as the card dialog would; PortAudio must be initialised.
    void Choose(const std::string& name) {
        const int index = DeviceIndex(name);
        ASSERT_GE(index, 0) << name << " is not among PortAudio's devices";
        form.CardChoice.ChosenDevice = index;
        form.CardChoice.DeviceName = name;
    }

    std::unique_ptr<TSoundRig> rig;
    TRecordingMainForm form;
    MessageBoxScript boxes;
};

TEST_F(SoundInput, ListsTheInputDevicesOfTheSoundHostApiOnly) {
    StartRig({{InputA, {}}, {InputB, {}}}, {OutputOnly});
    ASSERT_EQ(Pa_Initialize(), paNoError);

    // PortAudio offers more than the list may show: the output-only PCM and the JACK host
    // API's own device, which has inputs.
    ASSERT_GE(DeviceIndex(OutputOnly), 0);
    bool otherApiInput = false;
    for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        otherApiInput |=
            info->maxInputChannels > 0 && Pa_GetHostApiInfo(info->hostApi)->type != SoundHostApi;
    }
    ASSERT_TRUE(otherApiInput) << "the JACK host API should offer an input device here";

    const std::vector<TListedDevice> listed = ListInputDevices(64);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].Name, InputA);
    EXPECT_EQ(listed[0].Index, DeviceIndex(InputA));
    EXPECT_EQ(listed[1].Name, InputB);
    EXPECT_EQ(listed[1].Index, DeviceIndex(InputB));

    // The limit keeps the first devices.
    const std::vector<TListedDevice> first = ListInputDevices(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Name, InputA);

    // Without PortAudio there is nothing to list.
    EndPortAudio();
    EXPECT_THAT(ListInputDevices(64), IsEmpty());
}

TEST_F(SoundInput, InitPaChecksTheSavedDeviceByIndexAndName) {
    StartRig({{InputA, {}}, {InputB, {}}});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const int indexB = DeviceIndex(InputB);
    ASSERT_GE(indexB, 0);
    EndPortAudio();

    struct Case {
        const char* what;
        int device;
        std::string name;
        int result;
        bool ready;
        bool message;
    };
    const Case cases[] = {
        {"the saved device as it was", indexB, InputB, 0, true, false},
        {"another device at the saved index", indexB, "Tovi old card", -1, false, true},
        {"a name that differs only in case", indexB, "tovi test input B", -1, false, true},
        {"an index past the device count", 99, InputB, -1, false, false},
        {"a negative index", -5, InputB, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        PaReady = false;
        form.CardChoice.ChosenDevice = c.device;
        form.CardChoice.DeviceName = c.name;
        form.CardChoice.ListPos = 3;

        EXPECT_EQ(form.InitPa(), c.result);
        EXPECT_EQ(PaReady, c.ready);
        // PortAudio stays initialised whatever the answer; the caller ends it.
        EXPECT_GT(Pa_GetDeviceCount(), 0);
        if (c.message) {
            ExpectOneBox(boxes,
                         "Windows audio devices configuration has changed since last "
                         "time\n\n\t\t\tRespecify.",
                         "Tovi V2 warning", MB_OK, nullptr);
            EXPECT_EQ(form.CardChoice.ListPos, 0);
        } else {
            EXPECT_THAT(boxes.Shown(), IsEmpty());
            EXPECT_EQ(form.CardChoice.ListPos, 3);
        }
        EXPECT_THAT(form.Calls(), IsEmpty());
        EndPortAudio();
    }
}

// Each server runs at one rate and its PCM takes only that rate, so a check says yes exactly
// when the rate asked for is the server's: the rate the check chose becomes visible.
class CheckSamplingRate : public SoundInput, public ::testing::WithParamInterface<int> {};

TEST_P(CheckSamplingRate, AsksForTheCardRateAndKeepsItWhenTaken) {
    const int serverRate = GetParam();
    StartRig({{InputA, {}}}, {}, serverRate);
    ASSERT_EQ(Pa_Initialize(), paNoError);
    Choose(InputA);

    struct Case {
        int range;
        double value;
        int rate; // the card rate that must be asked for; 0: none
    };
    const Case cases[] = {
        // The user range: the value is the frequency to receive.
        {9, 0, 48000},
        {9, 23999, 48000},
        {9, 24000, 96000},
        {9, 47999.5, 96000},
        {9, 48000, 192000},
        {9, 95999, 192000},
        {9, 96000, 0},
        {9, 250000, 0},
        // Elsewhere the value is the card rate, truncated.
        {0, 48000.7, 48000},
        {3, 96000.9, 96000},
        {7, 192000.5, 192000},
        {0, 0.5, 0},
        {0, -48000, 0},
        {0, 1e12, 0},
    };
    for (const bool exclusive : {true, false}) {
        form.ExclAudio = exclusive; // no counterpart on this host API: changes nothing
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "range " << c.range << ", value " << c.value);
            form.FRange = c.range;
            SampleRate = 12345.5;
            const bool taken = c.rate == serverRate;
            EXPECT_EQ(form.CheckSamplingRate(c.value), taken);
            EXPECT_EQ(SampleRate, taken ? c.rate : 12345.5);
        }
    }
    EXPECT_THAT(boxes.Shown(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(ServerRates, CheckSamplingRate, ::testing::Values(48000, 96000, 192000));

TEST_F(SoundInput, StartPaOpensTheChosenDeviceOrReportsWhy) {
    StartRig({{InputA, {}}}, {OutputOnly});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const int indexA = DeviceIndex(InputA), indexOut = DeviceIndex(OutputOnly);
    ASSERT_GE(indexA, 0);
    ASSERT_GE(indexOut, 0);
    EndPortAudio();

    const std::string fatalText = std::string(Pa_GetVersionText()) +
                                  "\n\nPortAudio error: Invalid number of channels\n\n\tTry to "
                                  "Restart Tovi";
    struct Case {
        const char* what;
        int device;
        std::string name;
        int rate;
        int result;
        bool open;
        std::optional<std::string> message;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {"the chosen device at its rate",
         indexA,
         InputA,
         48000,
         0,
         true,
         std::nullopt,
         {"SaveSettings Wine"}},
        {"a rate the device refuses",
         indexA,
         InputA,
         96000,
         -9997,
         false,
         "PortAudio reports that a sampling rate value of 96000.000000 samples/second is not "
         "supported by the currently chosen sound device. \t  \n\nTry to invert the Exclusive "
         "mode setting in the Setup menu, then press Start",
         {}},
        {"a device that no longer exists",
         99,
         InputA,
         48000,
         -9996,
         false,
         "PortAudio reports that the sound device is invalid.\nMake sure that no other "
         "audio-related programs are using this device, then restart Tovi",
         {}},
        {"a device without inputs",
         indexOut,
         OutputOnly,
         48000,
         paInvalidChannelCount,
         false,
         fatalText,
         {"ApplicationTerminate", "Close", "SaveSettings Wine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        form.ClearActions();
        PaReady = false; // StartPa initialises PortAudio itself
        form.CardChoice.ChosenDevice = c.device;
        form.CardChoice.DeviceName = c.name;
        StreamRate = c.rate;
        SampleRate = c.rate;

        EXPECT_EQ(form.StartPa(), c.result);
        EXPECT_EQ(form.PaStream != nullptr, c.open);
        EXPECT_EQ(PaReady, c.open);
        EXPECT_EQ(form.Calls(), c.actions);
        if (c.message)
            ExpectOneBox(boxes, *c.message, "Tovi V2", MB_OK | MB_ICONWARNING, MsgOwner);
        else
            EXPECT_THAT(boxes.Shown(), IsEmpty());
        if (form.PaStream) {
            EXPECT_EQ(Pa_IsStreamActive(form.PaStream), 0) << "opened, not started";
            EXPECT_EQ(Pa_CloseStream(form.PaStream), paNoError);
            form.PaStream = nullptr;
        }
        EndPortAudio();
    }
}

TEST_F(SoundInput, StartPaWhileAStreamRunsOpensNothing) {
    StartRig({{InputA, {}}});
    form.StreamStarted = 1;
    form.CardChoice.ChosenDevice = 0;
    form.CardChoice.DeviceName = InputA;

    EXPECT_EQ(form.StartPa(), 0);
    EXPECT_EQ(form.PaStream, nullptr);
    EXPECT_FALSE(PaReady);
    EXPECT_EQ(Pa_GetDeviceCount(), paNotInitialized) << "PortAudio was not even initialised";
    EXPECT_THAT(form.Calls(), IsEmpty());
    EXPECT_THAT(boxes.Shown(), IsEmpty());
}

TEST_F(SoundInput, StartPaWithoutAnyDeviceSaysSo) {
    // The PCMs need a server that is not there: PortAudio finds no device at all.
    StartRig({{InputA, {}}}, {}, 48000, false);
    form.CardChoice.ChosenDevice = 0;
    form.CardChoice.DeviceName = InputA;

    EXPECT_EQ(form.StartPa(), -9996);
    EXPECT_EQ(form.PaStream, nullptr);
    EXPECT_FALSE(PaReady);
    EXPECT_THAT(form.Calls(), IsEmpty());
    ExpectOneBox(boxes, "No audio devices !", "Tovi V2", MB_OK | MB_ICONWARNING, nullptr);
}

TEST_F(SoundInput, StopPaEndsTheStreamAndPortAudio) {
    StartRig({{InputA, RampSamples(48000 * 10)}});

    // With no stream it only ends PortAudio.
    ASSERT_EQ(Pa_Initialize(), paNoError);
    PaReady = true;
    form.StopPa();
    EXPECT_FALSE(PaReady);
    EXPECT_EQ(Pa_GetDeviceCount(), paNotInitialized);

    // A running stream is stopped and closed first, and no longer held.
    ASSERT_EQ(Pa_Initialize(), paNoError);
    Choose(InputA);
    EndPortAudio();
    ASSERT_EQ(form.InitPa(), 0);
    ASSERT_EQ(form.StartPa(), 0);
    ASSERT_NE(form.PaStream, nullptr);
    ASSERT_EQ(Pa_StartStream(form.PaStream), paNoError);
    form.StopPa();
    EXPECT_EQ(form.PaStream, nullptr);
    EXPECT_FALSE(PaReady);
    EXPECT_EQ(Pa_GetDeviceCount(), paNotInitialized);
    EXPECT_THAT(boxes.Shown(), IsEmpty());
    EXPECT_EQ(form.Calls(), std::vector<std::string>{"SaveSettings Wine"}); // from StartPa
}

TEST_F(SoundInput, AStreamAt48000DeliversTheSignalSampleForSampleInRealTime) {
    constexpr int rate = 48000;
    const std::vector<float> signal = RampSamples(rate * 10);
    StartRig({{InputA, signal}}, {}, rate);
    ASSERT_TRUE(AllocBuffers());
    ASSERT_EQ(Pa_Initialize(), paNoError);
    Choose(InputA);
    EndPortAudio();
    ASSERT_EQ(form.InitPa(), 0);
    StreamRate = rate;
    ASSERT_EQ(form.StartPa(), 0);
    ASSERT_NE(form.PaStream, nullptr);

    // Two seconds of sound: a device paced in real time cannot deliver it much sooner.
    constexpr int wanted = 2 * rate;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Pa_StartStream(form.PaStream), paNoError);
    form.StreamStarted = 1;
    int held = 0, wakes = 0;
    const auto deadline = start + 30s;
    while (held < wanted && std::chrono::steady_clock::now() < deadline) {
        if (WaitForSingleObject(form.SamplesReadyEvent, 200) == WAIT_OBJECT_0) ++wakes;
        std::lock_guard lock(form.FifoLock);
        held = Fifo->Count();
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GE(held, wanted) << "only " << held << " samples within 30 s";
    // Buffers and the stream's start may bring some samples early, never half a second's worth.
    EXPECT_GE(elapsed, (wanted - rate / 2) / double(rate));
    EXPECT_GT(wakes, 10) << "the processing thread is woken for each block";

    form.StopPa();
    form.StreamStarted = 0;
    std::vector<float> got(wanted);
    {
        std::lock_guard lock(form.FifoLock);
        ASSERT_TRUE(Fifo->Get(got.data(), wanted));
    }
    for (int i = 0; i < wanted; ++i) {
        ASSERT_EQ(got[i], signal[i]) << "sample " << i;
    }
}

// The callback alone, on the real FIFO.
class InputCallback : public ::testing::Test {
protected:
    void SetUp() override {
        FreeBuffers();
        ASSERT_TRUE(AllocBuffers());
        PaReady = true;
        for (int i = 0; i < 512; ++i)
            block[i] = 1000.0f + i;
    }
    void TearDown() override {
        FreeBuffers();
        PaReady = false;
    }
    int Call(const float* samples, unsigned long frames = 512) {
        return InputStreamCallback(samples, nullptr, frames, nullptr, 0, &form);
    }
    bool Woken() { return WaitForSingleObject(form.SamplesReadyEvent, 0) == WAIT_OBJECT_0; }

    TRecordingMainForm form;
    float block[512];
};

TEST_F(InputCallback, PutsEachBlockIntoTheFifoAndWakesTheProcessingThread) {
    EXPECT_EQ(Call(block), paContinue);
    EXPECT_TRUE(Woken());
    EXPECT_EQ(Call(block), paContinue);
    EXPECT_EQ(Fifo->Count(), 1024);
    float got[1024];
    ASSERT_TRUE(Fifo->Get(got, 1024));
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(got[i], block[i % 512]);
    }
}

TEST_F(InputCallback, DoesNothingWhilePortAudioIsNotReady) {
    PaReady = false;
    EXPECT_EQ(Call(block), paContinue);
    EXPECT_EQ(Fifo->Count(), 0);
    EXPECT_FALSE(Woken());
}

TEST_F(InputCallback, AFullFifoDropsEverythingAndKeepsTheNewestBlock) {
    std::vector<float> filler(512, -1.0f);
    constexpr int blocksThatFit = (FifoSize - 1) / 512; // the last free slot is never used
    struct Case {
        int heldBlocks;
        int countAfter;
    };
    for (const Case c : {Case{blocksThatFit - 1, blocksThatFit * 512}, Case{blocksThatFit, 512}}) {
        SCOPED_TRACE(c.heldBlocks);
        Fifo->Clear();
        for (int b = 0; b < c.heldBlocks; ++b)
            ASSERT_TRUE(Fifo->Put(filler.data(), 512));
        EXPECT_EQ(Call(block), paContinue);
        EXPECT_TRUE(Woken());
        ASSERT_EQ(Fifo->Count(), c.countAfter);
        // Whatever was kept, the newest block is the last one in.
        std::vector<float> all(c.countAfter);
        ASSERT_TRUE(Fifo->Get(all.data(), c.countAfter));
        for (int i = 0; i < 512; ++i) {
            ASSERT_EQ(all[c.countAfter - 512 + i], block[i]);
        }
        if (c.countAfter > 512) {
            EXPECT_EQ(all[0], -1.0f);
        }
    }
}

TEST_F(InputCallback, SkipsABlockWithoutSamplesOrWithoutBuffers) {
    EXPECT_EQ(Call(nullptr), paContinue);
    EXPECT_EQ(Call(block, 0), paContinue);
    EXPECT_EQ(Fifo->Count(), 0);
    FreeBuffers();
    EXPECT_EQ(Call(block), paContinue); // no FIFO to put into: nothing happens
}

// StopPa when PortAudio refuses to end or close the stream: the fatal report closes the main
// window, and its exit sequence calls StopPa again before the first call has returned. The
// stream is a stand-in behind the stream calls, which fail on their first use when told to.
struct FakeStream {
    bool active = true;
    PaError activeAnswer = 1; // what PortAudio says of an active stream
    bool failStop = false, failClose = false;
    int stops = 0, closes = 0;
};
FakeStream fakeStream;

PaError FakeIsActive(PaStream*) {
    return fakeStream.active && fakeStream.closes == 0 ? fakeStream.activeAnswer : 0;
}
PaError FakeStop(PaStream*) {
    if (++fakeStream.stops == 1 && fakeStream.failStop) return paInternalError;
    fakeStream.active = false;
    return paNoError;
}
PaError FakeClose(PaStream*) {
    return ++fakeStream.closes == 1 && fakeStream.failClose ? paInternalError : paNoError;
}

class StopPaFailure : public ::testing::Test {
protected:
    // The exit sequence stops the sound again.
    class TExitingForm : public TRecordingMainForm {
    public:
        void Close() override {
            TRecordingMainForm::Close();
            StopPa();
        }
    };

    void SetUp() override {
        MsgOwner = FakeMainWindow();
        PaStreamCalls = {FakeIsActive, FakeStop, FakeClose};
    }
    void TearDown() override {
        PaStreamCalls = TPaStreamCalls{};
        PaReady = false;
    }

    TExitingForm form;
    MessageBoxScript boxes;
};

TEST_F(StopPaFailure, TheStreamIsClosedOnceAndTheFailureReportedOnce) {
    struct Case {
        const char* what;
        bool failStop, failClose;
    };
    const std::string fatalText = std::string(Pa_GetVersionText()) +
                                  "\n\nPortAudio error: " + Pa_GetErrorText(paInternalError) +
                                  "\n\n\tTry to Restart Tovi";
    for (const Case c : {Case{"stop fails", true, false}, Case{"close fails", false, true}}) {
        SCOPED_TRACE(c.what);
        fakeStream = {.failStop = c.failStop, .failClose = c.failClose};
        boxes.Clear();
        form.ClearActions();
        static int streamStandIn;
        form.PaStream = reinterpret_cast<PaStreamHandle*>(&streamStandIn);
        PaReady = true;

        form.StopPa();

        EXPECT_EQ(fakeStream.closes, 1) << "a closed stream was closed again";
        EXPECT_EQ(fakeStream.stops, 1);
        EXPECT_EQ(form.PaStream, nullptr);
        EXPECT_FALSE(PaReady);
        ExpectOneBox(boxes, fatalText, "Tovi V2", MB_OK | MB_ICONWARNING, MsgOwner);
        EXPECT_EQ(form.Calls(), (std::vector<std::string>{"ApplicationTerminate", "Close"}));
    }
}

// The input's watch on its own clock: the silence since the last block, and the silence the
// GUI thread has watched, which a look long after the one before (the program itself held)
// starts counting again.
TEST(SoundInputWatch, CountsTheSilenceSinceTheLastBlockAndOnlyWhatItWatched) {
    using namespace std::chrono_literals;
    const TSoundInputWatch::Clock::time_point t0{1000s};
    TSoundInputWatch watch;
    watch.Started(t0);
    EXPECT_EQ(watch.SilentFor(t0 + 1s), 1s) << "the start counts as a block";
    EXPECT_EQ(watch.Look(t0 + 1s), 1s);
    EXPECT_EQ(watch.Look(t0 + 4s), 4s);
    watch.BlockArrived(t0 + 4500ms);
    EXPECT_EQ(watch.Look(t0 + 5s), 500ms);
    EXPECT_EQ(watch.Look(t0 + 9s), 4500ms);
    // Held for a minute: the input's silence meanwhile is not the watch's.
    EXPECT_EQ(watch.SilentFor(t0 + 69s), 64500ms);
    EXPECT_EQ(watch.Look(t0 + 69s), 0s);
    EXPECT_EQ(watch.Look(t0 + 70s), 1s);
    EXPECT_EQ(watch.Look(t0 + 74s), 5s) << "looks up to the gap limit apart count";
    // A new start forgets the old silence.
    watch.Started(t0 + 80s);
    EXPECT_EQ(watch.Look(t0 + 81s), 1s);
}

TEST(SoundInputWatch, ANotActiveStreamOrTenSilentSecondsAreFailures) {
    using namespace std::chrono_literals;
    struct Case {
        PaError active;
        TSoundInputWatch::Clock::duration silence;
        PaError failure;
    };
    for (const Case c :
         {Case{1, 0s, paNoError}, Case{1, 9999ms, paNoError}, Case{1, 10s, paTimedOut},
          Case{1, 60s, paTimedOut}, Case{0, 0s, paStreamIsStopped}, Case{0, 20s, paStreamIsStopped},
          Case{paInternalError, 0s, paInternalError}}) {
        SCOPED_TRACE(testing::Message() << c.active << " after " << c.silence.count());
        EXPECT_EQ(SoundInputFailure(c.active, c.silence), c.failure);
    }
}

// The clock tick's look at a running card input, with the stream a stand-in whose activity the
// test sets and the watch on the test's clock (one look each second).
class InputWatchdog : public ::testing::Test {
protected:
    static inline const std::string Card = "USB Audio CODEC";
    void SetUp() override {
        MsgOwner = FakeMainWindow();
        PaStreamCalls = {FakeIsActive, FakeStop, FakeClose};
        fakeStream = {};
        static int streamStandIn;
        form.PaStream = reinterpret_cast<PaStreamHandle*>(&streamStandIn);
        form.StreamStarted = 1;
        form.Running = true;
        form.CardChoice.DeviceName = Card;
        PaReady = true;
        Exiting = false;
        form.InputWatch.Started(t0);
    }
    void TearDown() override {
        PaStreamCalls = TPaStreamCalls{};
        form.PaStream = nullptr;
        form.Running = false;
        PaReady = false;
        Exiting = false;
    }
    // Looks once a second for `seconds`; the second of the look that reported, or 0. With
    // `blocks`, a block arrives before each look.
    int SecondOfTheAlarm(int seconds, bool blocks = false) {
        for (int k = 1; k <= seconds; ++k) {
            const auto now = t0 + std::chrono::seconds(k);
            if (blocks) form.InputWatch.BlockArrived(now - std::chrono::milliseconds(10));
            if (form.WatchSoundInput(now)) return k;
        }
        return 0;
    }
    void ExpectTheReport(const std::string& errorText, const std::string& reason) {
        ExpectOneBox(boxes,
                     std::string(Pa_GetVersionText()) + "\n\nPortAudio error: " + errorText +
                         "\n\n\tTry to Restart Tovi",
                     "Tovi V2", MB_OK | MB_ICONWARNING, MsgOwner);
        EXPECT_EQ(form.Calls(), (std::vector<std::string>{"ApplicationTerminate", "Close"}));
        EXPECT_EQ(form.EndStatus(), ExitStatusFailure);
        EXPECT_EQ(form.EndReason(), reason);
        EXPECT_TRUE(form.PaFailed);
        EXPECT_FALSE(PaReady);
    }

    const TSoundInputWatch::Clock::time_point t0{TSoundInputWatch::Clock::duration(0) +
                                                 std::chrono::hours(1)};
    TRecordingMainForm form;
    MessageBoxScript boxes;
};

TEST_F(InputWatchdog, AnInputThatDeliversNothingForTenSecondsEndsTheProgramOnce) {
    EXPECT_EQ(SecondOfTheAlarm(60), 10);
    ExpectTheReport("Wait timed out", "the sound input \"" + Card +
                                          "\" delivered nothing for 10 seconds (PortAudio "
                                          "error: Wait timed out)");
    // The exit takes a while (a box on a screen, the workers): the ticks it serves meanwhile
    // report nothing more.
    for (int k = 61; k < 90; ++k)
        EXPECT_FALSE(form.WatchSoundInput(t0 + std::chrono::seconds(k)));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// A stop (a mode change) that found the stream quiet for a moment keeps PortAudio's teardown
// from running at the end; the stream it starts again is watched as any other.
TEST_F(InputWatchdog, AStreamStartedAgainAfterAQuietStopIsWatchedToo) {
    form.PaFailed = true;
    EXPECT_EQ(SecondOfTheAlarm(60), 10);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(InputWatchdog, AStreamThatStoppedByItselfIsReportedAtTheFirstLook) {
    fakeStream.active = false;
    EXPECT_EQ(SecondOfTheAlarm(60), 1);
    ExpectTheReport("Stream is stopped", "the sound input \"" + Card +
                                             "\" stopped (PortAudio error: Stream is stopped)");
}

TEST_F(InputWatchdog, AnErrorOfTheStreamIsReportedAsPortAudioGivesIt) {
    fakeStream.activeAnswer = paInternalError;
    EXPECT_EQ(SecondOfTheAlarm(60), 1);
    const std::string text = Pa_GetErrorText(paInternalError);
    ExpectTheReport(text,
                    "the sound input \"" + Card + "\" failed (PortAudio error: " + text + ")");
}

TEST_F(InputWatchdog, AnInputThatDeliversIsLeftAlone) {
    EXPECT_EQ(SecondOfTheAlarm(120, true), 0);
    EXPECT_THAT(boxes.Shown(), IsEmpty());
    EXPECT_THAT(form.Calls(), IsEmpty());
}

// The program held for a minute (stopped by job control, in a debugger): its first look after
// that cannot tell whether the input went quiet, so it counts ten seconds of its own first.
TEST_F(InputWatchdog, AProgramThatWasHeldWatchesTenSecondsOfItsOwnFirst) {
    EXPECT_FALSE(form.WatchSoundInput(t0 + std::chrono::seconds(1)));
    const auto resumed = t0 + std::chrono::seconds(61);
    EXPECT_FALSE(form.WatchSoundInput(resumed)) << "blamed the hold on the input";
    int alarm = 0;
    for (int k = 1; k <= 20 && !alarm; ++k)
        if (form.WatchSoundInput(resumed + std::chrono::seconds(k))) alarm = k;
    EXPECT_EQ(alarm, 10);
}

// Only a card stream that runs is watched: neither a replay nor what a start, stop, mode change
// or the exit is doing with the stream, whatever the silence.
TEST_F(InputWatchdog, NothingButARunningCardStreamIsWatched) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    std::optional<TAcquisitionChange> change;
    const Case cases[] = {
        {"stopped", [&] { form.Running = false; }, [&] { form.Running = true; }},
        {"a replay", [&] { form.ReplayPath = "/tmp/night.wav"; }, [&] { form.ReplayPath.clear(); }},
        {"a stream being ended", [&] { form.StreamStarted = 0; }, [&] { form.StreamStarted = 1; }},
        {"a stream let go of", [&] { form.PaStream = nullptr; }, [] {}},
        {"a start, stop or mode change under way", [&] { change.emplace(form); },
         [&] { change.reset(); }},
        {"the exit under way", [] { Exiting = true; }, [] { Exiting = false; }},
        {"a failure reported already", [] { PaReady = false; }, [] { PaReady = true; }},
    };
    fakeStream.active = false; // as quiet as an input can be
    static int streamStandIn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.PaStream = reinterpret_cast<PaStreamHandle*>(&streamStandIn);
        form.InputWatch.Started(t0);
        c.make();
        EXPECT_EQ(SecondOfTheAlarm(30), 0);
        c.undo();
    }
    EXPECT_THAT(boxes.Shown(), IsEmpty());
    EXPECT_THAT(form.Calls(), IsEmpty());
}

// Ending a stream: an active one is aborted (a stop would wait for a block that a dead input
// never delivers), then closed; a started stream that had delivered nothing for a second is
// taken for dead, and PortAudio's teardown is no longer run.
TEST_F(InputWatchdog, EndingAStreamAbortsItAndTakesAQuietOneForDead) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        int started;
        TSoundInputWatch::Clock::duration sinceLastBlock;
        bool failed;
    };
    for (const Case c : {Case{"delivering", 1, 20ms, false}, Case{"quiet", 1, 1500ms, true},
                         Case{"never started", 0, 1500ms, false}}) {
        SCOPED_TRACE(c.what);
        fakeStream = {};
        form.PaFailed = false;
        static int streamStandIn;
        form.PaStream = reinterpret_cast<PaStreamHandle*>(&streamStandIn);
        form.StreamStarted = c.started;
        form.InputWatch.BlockArrived(TSoundInputWatch::Clock::now() - c.sinceLastBlock);

        EXPECT_EQ(form.EndStream(), paNoError);
        EXPECT_EQ(fakeStream.stops, 1) << "an active stream is aborted";
        EXPECT_EQ(fakeStream.closes, 1);
        EXPECT_EQ(form.PaStream, nullptr);
        EXPECT_EQ(form.StreamStarted, 0);
        EXPECT_EQ(form.PaFailed, c.failed);
        EXPECT_EQ(form.EndStream(), paNoError) << "nothing left to end";
        EXPECT_EQ(fakeStream.closes, 1);
    }
    EXPECT_THAT(form.Calls(), IsEmpty());
}

// After a failure PortAudio is left initialised: its teardown may not come back (its JACK host
// API asserts once the server it joined has gone), and the program is ending anyway.
TEST_F(SoundInput, AfterAFailureStopPaLeavesPortAudioAsItIs) {
    StartRig({{InputA, {}}});
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "failed" : "sound");
        ASSERT_EQ(Pa_Initialize(), paNoError);
        PaReady = true;
        form.PaFailed = failed;
        form.StopPa();
        EXPECT_FALSE(PaReady);
        if (failed)
            EXPECT_GT(Pa_GetDeviceCount(), 0) << "PortAudio was ended";
        else
            EXPECT_EQ(Pa_GetDeviceCount(), paNotInitialized);
        EndPortAudio();
    }
}

} // namespace

int main(int argc, char** argv) {
    SetMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
