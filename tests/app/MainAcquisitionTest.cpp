// Acquisition started and stopped through the main window, from the paced test sound card and
// from a replayed WAV file; the first idle turn's search for the saved device; failed starts.

#include "support/MainWindowFixture.h"

#include "File_io.h"
#include "FreeButton.h"
#include "SettingsFile.h"
#include "SoundRig.h"
#include "WavTestSupport.h"
#include "signal/WavFiles.h"
#include "support/WaitBounds.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::vector<float> Tone(double frequency, double seconds, int rate = 48000) {
    std::vector<float> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.2 * std::sin(2 * M_PI * frequency * double(i) / rate));
    return samples;
}

// Runs the GUI thread's loop until the condition holds or the time runs out.
bool Pump(const std::function<bool()>& condition, int seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(seconds));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class MainAcquisition : public MainWindowFixture {
protected:
    void TearDown() override {
        EndWindow();
        MainWindowFixture::TearDown();
        rig.reset();
    }
    // The case's window goes with what its run left, so that what follows in this process (a
    // further step of the case, or the next case as --gtest_repeat runs them) starts as the
    // program starts: the sound library not ready, and an application that has not ended (a
    // modal dialog would otherwise close at its first turn).
    void EndWindow() {
        if (form) {
            form->EndWorkers();
            delete form;
            form = nullptr;
        }
        EndPortAudio();
        PaReady = false;
        Exiting = false;
        Application->CancelTerminate();
    }
    void StartRig() {
        rig = std::make_unique<TSoundRig>(
            TRigOptions{48000, {{InputA, Tone(800, 60)}, {InputB, Tone(800, 60)}}, {OutputOnly}});
        ASSERT_EQ(Pa_Initialize(), paNoError);
        indexA = DeviceIndex(InputA);
        indexOut = DeviceIndex(OutputOnly);
        EndPortAudio();
        ASSERT_GE(indexA, 0);
    }
    // The set "LastUsed" the first show loads.
    void Settings(const std::string& device, int index, int listPos, bool autoRun = false) {
        std::ofstream ini(SettingsFileName("LastUsed"));
        ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nInCardNameW=" << device
            << "\nDevIdInvW=" << index << "\nIBoxIdW=" << listPos
            << "\nAutoRun=" << (autoRun ? 1 : 0) << "\n";
    }
    void MakeReady() {
        Settings(InputA, indexA, 0);
        Make();
        ASSERT_EQ(form->InitPa(), 0);
        ASSERT_TRUE(PaReady);
    }
    // The start-up with its saved card gone: in the card question the first entry is clicked
    // (chosen, not confirmed), then `inTheQuestion` runs, then OK or Cancel ends the question.
    void AskForTheGoneCard(const std::function<void()>& inTheQuestion, bool confirm = false) {
        Settings("A card that is gone", indexA + 40, 50);
        ModalScript dialogs;
        dialogs.Then({
            [](TForm& f) {
                auto& dialog = static_cast<TSelWasapiCardForm&>(f);
                dialog.CardInBox->ItemIndex = 0;
                dialog.CardInBox->Click();
            },
            [&](TForm&) { inTheQuestion(); },
            [confirm](TForm& f) {
                auto& dialog = static_cast<TSelWasapiCardForm&>(f);
                (confirm ? dialog.OkButt : dialog.CancButt)->Click();
            },
        });
        Make(true);
        Application->DoIdle();
        EXPECT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.TimedOut(), 0);
    }
    // A command datagram from this machine, as the listener hands it to the GUI thread.
    void Command(const std::string& text) {
        TIdSocketHandle peer;
        peer.PeerIP = "127.0.0.1";
        peer.PeerAddress = 0x7f000001;
        form->UDPServerRead(form->IdUDPServer1, TIdBytes(text.begin(), text.end()), peer);
    }
    static std::string SavedLastUsed() {
        std::ifstream saved(SettingsFileName("LastUsed"));
        return std::string(std::istreambuf_iterator<char>(saved), {});
    }
    bool NothingRunning() const {
        return !form->Running && !form->QueThread && !form->CaptureThread &&
               !form->GetBufferThread && !form->PaStream && form->StreamStarted == 0;
    }
    std::unique_ptr<TSoundRig> rig;
    int indexA = -1, indexOut = -1;
};

TEST_F(MainAcquisition, ACardStartProcessesBlocksAndAStopLeavesNothingRunning) {
    StartRig();
    MakeReady();
    form->BStartStopClick(form->BStartStop);
    ASSERT_TRUE(form->Running);
    EXPECT_NE(form->QueThread, nullptr);
    EXPECT_NE(form->CaptureThread, nullptr);
    EXPECT_NE(form->PaStream, nullptr);
    EXPECT_EQ(form->StreamStarted, 1);
    EXPECT_TRUE(form->FFT_Timer->Enabled());
    EXPECT_TRUE(form->TickTimer->Enabled());
    EXPECT_EQ(form->BStartStop->Caption(), "Stop");
    EXPECT_FALSE(ModeChanging);
    EXPECT_TRUE(WaitFirstCapture);
    EXPECT_EQ(form->Caption(), "Tovi V2 - build 056, Input Source = " + InputA +
                                   "         Settings Loaded = LastUsed     Sampling rate = 48000");
    NewLogData = false;
    EXPECT_TRUE(Pump([] { return bool(NewLogData); })) << "no processed block reached the ring";
    EXPECT_TRUE(Pump([&] { return form->ProcessSteps > 2; })) << "no processing step ran";

    form->FileLogOn = true;
    form->BStartStopClick(form->BStartStop);
    EXPECT_TRUE(NothingRunning());
    EXPECT_FALSE(form->FileLogOn);
    EXPECT_TRUE(form->FileLogStart->Enabled());
    EXPECT_TRUE(form->FileLogSetup->Enabled());
    EXPECT_FALSE(form->FileLogStop->Enabled());
    EXPECT_EQ(form->BStartStop->Caption(), "Start");
    EXPECT_FALSE(form->FFT_Timer->Enabled());
    EXPECT_TRUE(form->TickTimer->Enabled()) << "the clock goes on";
    EXPECT_TRUE(ModeChanging) << "a stop through the button holds the processing off";
    // And again: a second start opens the stream anew.
    form->BStartStopClick(form->BStartStop);
    EXPECT_TRUE(form->Running);
    form->BStartStopClick(form->BStartStop);
    EXPECT_TRUE(NothingRunning());
}

// The names of this process's threads, without the idle threads Qt's pool keeps for a while
// after painting ("Thread (pooled)").
std::vector<std::string> ThreadsOfOurOwn() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "Thread (pooled)") names.push_back(name);
    }
    return names;
}

// Our threads once no more than `count` are left, or those left when the bound has passed: a
// thread told to end (the sound library's own, of a stream just closed) may take a moment to.
std::vector<std::string> ThreadsOfOurOwnOnceAtMost(size_t count) {
    const auto end = std::chrono::steady_clock::now() + Scaled(30s);
    std::vector<std::string> names = ThreadsOfOurOwn();
    while (names.size() > count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(10ms);
        names = ThreadsOfOurOwn();
    }
    return names;
}

// A window that goes while it acquires (the end of a test, an error path) ends its acquisition
// first: the card's callback and the workers use its events and buffers.
TEST_F(MainAcquisition, AWindowThatGoesWhileAcquiringEndsItsAcquisitionFirst) {
    StartRig();
    MakeReady();
    const size_t before = ThreadsOfOurOwn().size();
    form->BStartStopClick(form->BStartStop);
    ASSERT_TRUE(form->Running);
    ASSERT_TRUE(Pump([&] { return form->ProcessSteps > 2; }));
    ASSERT_GT(ThreadsOfOurOwn().size(), before);
    form->EndWorkers();
    delete form;
    form = nullptr;
    // The card would go on delivering blocks to what is gone.
    const std::vector<std::string> after = ThreadsOfOurOwnOnceAtMost(before);
    EXPECT_LE(after.size(), before)
        << "the stream or a worker outlived the window: " << ::testing::PrintToString(after);
}

TEST_F(MainAcquisition, AnUnsupportedRateLeavesTheProgramStoppedAndRunning) {
    StartRig();
    MakeReady();
    StreamRate = 96000; // the test card runs at 48000 only
    SampleRate = 96000;
    form->BStartStopClick(form->BStartStop);
    EXPECT_TRUE(NothingRunning());
    EXPECT_EQ(form->BStartStop->Caption(), "Start");
    EXPECT_FALSE(form->ExitFinished());
    EXPECT_FALSE(Application->Terminated());
    ASSERT_EQ(boxes.Shown().size(), 1u) << "the rate's own message";
    StreamRate = 48000;
    SampleRate = 48000;
}

TEST_F(MainAcquisition, AFailedStartUndoesItselfBeforeTheExitSequence) {
    StartRig();
    MakeReady();
    ASSERT_GE(indexOut, 0);
    form->CardChoice.ChosenDevice = indexOut; // has no input channel: the stream cannot open
    form->BStartStopClick(form->BStartStop);
    EXPECT_TRUE(NothingRunning());
    EXPECT_TRUE(form->ExitFinished()) << "the program ends through the exit sequence";
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(form->FFT_Timer->Enabled()) << "no timer comes back on after the exit";
    EXPECT_FALSE(form->TickTimer->Enabled());
    EXPECT_FALSE(form->WavReadTimer->Enabled());
    bool told = false;
    for (const auto& box : boxes.Shown())
        told = told || box.text == "Error starting Portaudio";
    EXPECT_TRUE(told);
}

// On a real display a box runs an event loop of its own, which serves the command listener's
// hand-overs: a START that arrives while a start shows its box must not start a second time.
TEST_F(MainAcquisition, AStartAskedForWhileAStartShowsItsBoxDoesNothing) {
    StartRig();
    MakeReady();
    const size_t before = ThreadsOfOurOwn().size();
    StreamRate = 96000; // the test card runs at 48000 only: the start shows the rate's box
    SampleRate = 96000;
    int shown = 0;
    bool runningInside = true;
    struct BoxHandler {
        MessageBoxHandler previous;
        ~BoxHandler() { SetMessageBoxHandler(std::move(previous)); }
    } handler{SetMessageBoxHandler([&](const MessageBoxRequest&) {
        if (++shown == 1) {
            // What the listener's hand-over does in the GUI thread while the box is up.
            form->UdpCommandText = "START";
            form->DoUDPCommand();
            runningInside = form->Running;
        }
        return IDOK;
    })};
    {
        const Watchdog dog("a start with a START delivered in its box", Scaled(60s));
        form->BStartStopClick(form->BStartStop);
    }
    EXPECT_EQ(shown, 1) << "the START in the box started again";
    EXPECT_FALSE(runningInside);
    EXPECT_TRUE(NothingRunning());
    const std::vector<std::string> after = ThreadsOfOurOwnOnceAtMost(before);
    EXPECT_LE(after.size(), before)
        << "a worker was left running: " << ::testing::PrintToString(after);
    StreamRate = 48000;
    SampleRate = 48000;
}

TEST_F(MainAcquisition, AWavStartReadsTheFileAndTheButtonsStopEndsTheReplay) {
    StartRig();
    MakeReady();
    TempFolder files("tovi-replay");
    const std::string path = files / "night.wav";
    WavSpec spec;
    spec.samples =
        Samples16(6000 * 30, [](int k) { return 8000 * std::sin(2 * M_PI * 800 * k / 6000.0); });
    WriteFile(path, MakeWav(spec));
    ASSERT_EQ(OpenReplayFile(path), 0);
    form->ReplayPath = path;
    form->BStartStopClick(form->BStartStop);
    ASSERT_TRUE(form->Running);
    EXPECT_NE(form->GetBufferThread, nullptr);
    EXPECT_EQ(form->PaStream, nullptr) << "no sound stream for a replay";
    EXPECT_TRUE(form->WavReadTimer->Enabled());
    EXPECT_EQ(form->WavReadTimer->Interval(), 86u);
    EXPECT_TRUE(form->FFT_Timer->Enabled());
    EXPECT_TRUE(Pump([] { return ReplayedSamples > 6000; })) << "the replay did not read on";

    form->BStartStopClick(form->BStartStop);
    EXPECT_TRUE(NothingRunning());
    EXPECT_TRUE(form->ReplayPath.empty()) << "the next start uses the sound card";
    EXPECT_FALSE(form->WavReadTimer->Enabled());
    EXPECT_FALSE(Replaying);
}

TEST_F(MainAcquisition, TheFirstIdleTurnAsksAgainAfterEachOkUntilADeviceIsThere) {
    StartRig();
    // The saved card is gone, and its list position selects nothing.
    Settings("A card that is gone", indexA + 40, 50);
    ModalScript dialogs;
    // The first answer confirms a card that is gone by the time PortAudio looks again.
    dialogs.Then([this](TForm& f) {
        Application->ProcessMessages(); // the dialog settles (its list takes the focus)
        form->CardChoice.ChosenDevice = indexA + 40;
        form->CardChoice.DeviceName = "A card that is gone";
        static_cast<TSelWasapiCardForm&>(f).OkButt->Click();
    });
    dialogs.Then([](TForm& f) {
        auto& d = static_cast<TSelWasapiCardForm&>(f);
        d.CardInBox->ItemIndex = 0;
        d.CardInBox->Click();
        d.OkButt->Click();
    });
    Make(true);
    Application->DoIdle();
    EXPECT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Pending(), 0);
    EXPECT_TRUE(PaReady);
    EXPECT_EQ(form->CardChoice.DeviceName, InputA);
    EXPECT_FALSE(form->ExitFinished());
}

TEST_F(MainAcquisition, CancellingTheDeviceQuestionEndsTheProgram) {
    StartRig();
    Settings("A card that is gone", indexA + 40, 50);
    ModalScript dialogs;
    dialogs.Then([](TForm& f) { static_cast<TSelWasapiCardForm&>(f).CancButt->Click(); });
    Make(true);
    Application->DoIdle();
    EXPECT_EQ(dialogs.Shown().size(), 1u) << "asked once, not again after Cancel";
    EXPECT_FALSE(PaReady);
    EXPECT_TRUE(form->ExitFinished());
    EXPECT_EQ(form->EndStatus(), ExitStatusNoSoundCard);
    EXPECT_EQ(form->EndReason(),
              "cannot start: the sound card \"A card that is gone\" is not there, and without a "
              "screen none can be chosen (the settings set \"LastUsed\" names it)");
    EXPECT_TRUE(std::filesystem::exists(SettingsFileName("LastUsed")));
}

// A remote START that comes while the program starts, before its first idle turn has readied
// the sound library (and before anyone could have answered a card question), is kept: the
// program neither starts half ready nor ends, and acquisition starts once the start-up is over.
TEST_F(MainAcquisition, ARemoteStartBeforeTheFirstIdleTurnIsCarriedOutAtItsEnd) {
    StartRig();
    Settings(InputA, indexA, 0);
    Make(true);
    ASSERT_FALSE(PaReady);
    Command("START");
    EXPECT_FALSE(form->Running) << "started before the sound library was ready";
    EXPECT_FALSE(form->ExitFinished());
    Application->DoIdle();
    EXPECT_TRUE(form->Running) << "the START was dropped";
    EXPECT_EQ(form->CardChoice.DeviceName, InputA);
    Command("STOP");
    EXPECT_TRUE(NothingRunning()) << "commands after the start-up are carried out at once";
}

// The start-up's card question runs an event loop of its own: a remote START that arrives
// while it is open is not taken then (it would start from the highlighted card nobody has
// confirmed) but kept. OK starts acquisition from the confirmed card once the question is
// over; Cancel ends the program with the set it loaded, and the START with it.
TEST_F(MainAcquisition, ARemoteStartDuringTheStartUpsCardQuestionWaitsForItsAnswer) {
    StartRig();
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        bool runningInside = true;
        AskForTheGoneCard(
            [&] {
                Command("START");
                runningInside = form->Running;
            },
            confirm);
        EXPECT_FALSE(runningInside) << "the START was taken during the question";
        if (confirm) {
            EXPECT_TRUE(form->Running) << "the START was not carried out after the question";
            EXPECT_EQ(form->CardChoice.DeviceName, InputA);
            EXPECT_FALSE(form->ExitFinished());
            form->BStartStopClick(form->BStartStop);
        } else {
            EXPECT_FALSE(PaReady);
            EXPECT_TRUE(form->ExitFinished()) << "Cancel ends the program";
            const std::string saved = SavedLastUsed();
            EXPECT_NE(saved.find("InCardNameW=A card that is gone"), std::string::npos) << saved;
        }
        EXPECT_TRUE(NothingRunning());
        EndWindow();
    }
}

// A close (or SIGTERM) while the start-up's card question is open waits for its answer: the
// exit does not save the card that is only highlighted in the list.
TEST_F(MainAcquisition, AnExitAskedForDuringTheStartUpsCardQuestionWaitsForItsAnswer) {
    StartRig();
    bool exitedInside = true;
    AskForTheGoneCard([&] {
        form->TForm::Close();
        exitedInside = form->ExitFinished();
    });
    EXPECT_FALSE(exitedInside);
    EXPECT_TRUE(PumpEventsUntil([&] { return form->ExitFinished(); }, Scaled(10s)));
    const std::string saved = SavedLastUsed();
    EXPECT_NE(saved.find("InCardNameW=A card that is gone"), std::string::npos) << saved;
}

TEST_F(MainAcquisition, AutoRunStartsAtTheFirstIdleTurn) {
    StartRig();
    Settings(InputA, indexA, 0, true);
    Make(true);
    Application->DoIdle();
    EXPECT_TRUE(form->Running);
    form->BStartStopClick(form->BStartStop);
    EXPECT_TRUE(NothingRunning());
}

} // namespace
