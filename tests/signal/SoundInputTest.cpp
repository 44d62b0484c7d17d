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

// StopPa when PortAudio refuses to stop or close the stream: the fatal report closes the main
// window, and its exit sequence calls StopPa again before the first call has returned. The
// stream is a stand-in behind the stream calls, which fail on their first use when told to.
struct FakeStream {
    bool active = true;
    bool failStop = false, failClose = false;
    int stops = 0, closes = 0;
};
FakeStream fakeStream;

PaError FakeIsActive(PaStream*) {
    return fakeStream.active && fakeStream.closes == 0 ? 1 : 0;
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

} // namespace

int main(int argc, char** argv) {
    SetMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
