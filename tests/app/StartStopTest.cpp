// Start, stop and exit asked for again while one of them waits. A stop waits for the worker
// threads, and the wait serves the calls that other threads hand to the GUI thread: a queued
// timer tick, a command datagram, a close asked for by SIGTERM. Each case queues such a call
// before the handler runs, so the wait is certain to serve it, instead of hoping for a race.

#include "File_io.h"
#include "IniFiles.h"
#include "SettingsFile.h"
#include "WavTestSupport.h"
#include "signal/WavFiles.h"
#include "support/LambdaThread.h"
#include "support/MainWindowFixture.h"

#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

class StartStop : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        Make();
    }
    void TearDown() override {
        if (form && form->Running) form->StopAcquisition(true);
        if (Replaying) CloseReplayFile();
        PaReady = false;
        MainWindowFixture::TearDown();
    }
    // A replay of a long tone at normal speed that has read its first blocks.
    void StartReplay() {
        const std::string path = folder / "long.wav";
        WriteFile(path, MakeWav({.samples = Samples16(6000 * 120, [](int k) {
                                     return int(std::lround(1500 * std::sin(2 * M_PI * k / 6)));
                                 })}));
        ASSERT_EQ(OpenReplayFile(path), 0);
        form->ReplayPath = path;
        form->BStartStopClick(form->BStartStop);
        ASSERT_TRUE(form->Running);
        ASSERT_NE(form->GetBufferThread, nullptr);
        ASSERT_TRUE(PumpEventsUntil([] { return ReplayBlockCount > 3; }, 20s));
    }
    // The Stop button, bounded: a stop re-entered by what its waits serve may never return.
    void ClickStop() {
        const Watchdog dog("Stop with a call queued before it", 60s);
        form->BStartStopClick(form->BStartStop);
    }
    bool NothingRunning() const {
        return !form->Running && !form->QueThread && !form->CaptureThread &&
               !form->GetBufferThread && form->BStartStop->Caption() == "Start";
    }
    TempFolder folder{"tovi-start-stop"};
};

TEST_F(StartStop, AStopOrStartAskedForWhileAStopWaitsDoesNothing) {
    std::ofstream(SettingsFileName("Night"))
        << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nQRSMode=6\n";
    StartReplay();
    const std::string setName = form->TMainFormState::SetName;
    const int mode = form->QRSMode;
    ASSERT_NE(mode, 6) << "the mode chosen inside the stop must be another";
    bool served = false, stillRunning = false;
    TThread* replayThreadSeen = form->GetBufferThread;
    QueueHandOver([&] {
        served = true;
        replayThreadSeen = form->GetBufferThread;
        // A second click on Stop, a remote STOP, a height key, another mode and a settings set
        // chosen from the list, all inside the stop.
        form->BStartStopClick(form->BStartStop);
        form->UdpCommandText = "STOP";
        form->DoUDPCommand();
        char key = '+';
        form->FormKeyPress(form, key);
        form->N10secdots1->Click();
        form->LoadFromClick(form);
        form->Configs->ItemIndex = 0;
        form->ConfigsMouseUp(form->Configs, mbLeft, TShiftState(), 0, 0);
        stillRunning = form->Running;
    });
    ClickStop();
    EXPECT_TRUE(served) << "the stop's wait serves the hand-over";
    EXPECT_TRUE(stillRunning) << "the requests inside the stop did nothing";
    EXPECT_EQ(replayThreadSeen, nullptr) << "the thread leaves its field before the wait";
    EXPECT_EQ(form->VerticalInc, 0) << "the height key's stop and start were refused";
    EXPECT_EQ(form->QRSMode, mode) << "the mode changed inside the stop";
    EXPECT_EQ(form->TMainFormState::SetName, setName)
        << "a settings set was loaded inside the stop";
    EXPECT_TRUE(NothingRunning());
    EXPECT_FALSE(form->ExitFinished());

    // Nothing is left half done: a start and a stop work as before.
    form->ReplayPath = folder / "long.wav";
    ASSERT_EQ(OpenReplayFile(form->ReplayPath), 0);
    form->BStartStopClick(form->BStartStop);
    EXPECT_TRUE(form->Running);
    ClickStop();
    EXPECT_TRUE(NothingRunning());
}

TEST_F(StartStop, AnExitAskedForWhileAStopWaitsRunsOnceTheStopHasEnded) {
    StartReplay();
    bool exitedInside = false;
    QueueHandOver([&] {
        // The close box (and SIGTERM, which closes the window as it does), then Exit.
        form->TForm::Close();
        form->BExitClick(form);
        exitedInside = form->ExitFinished() || Exiting;
    });
    ClickStop();
    EXPECT_FALSE(exitedInside);
    EXPECT_TRUE(NothingRunning());
    EXPECT_FALSE(form->ExitFinished()) << "not before the Stop's handler has returned";
    EXPECT_TRUE(PumpEventsUntil([&] { return form->ExitFinished(); }, 10s));
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(std::filesystem::exists(SettingsFileName("LastUsed")));
}

TEST_F(StartStop, TicksServedByAStopsWaitLetNoMessagesInAndProcessNothing) {
    PaReady = true;
    StartReplay();
    // The replay's read timer is held, so that only the test's calls count its ticks.
    form->WavReadTimer->Enabled = false;
    ASSERT_TRUE(PumpEventsUntil([] { return true; }));
    {
        // Its 50th tick lets messages through: find where the count stands.
        const PostedEvent probe(form->Widget());
        for (int i = 0; i < 50 && !probe.Handled(); ++i)
            form->WavReadTimerTimer(form->WavReadTimer);
        ASSERT_TRUE(probe.Handled());
    }
    for (int i = 0; i < 49; ++i)
        form->WavReadTimerTimer(form->WavReadTimer);

    const unsigned steps = form->ProcessSteps;
    const PostedEvent click(form->Widget());
    QueueHandOver([&] { form->FFT_TimerTimer(form->FFT_Timer); });
    QueueHandOver([&] { form->WavReadTimerTimer(form->WavReadTimer); }); // the 50th
    ClickStop();
    EXPECT_FALSE(click.Handled()) << "a tick inside the stop handled the queued events";
    EXPECT_EQ(form->ProcessSteps, steps) << "a processing step ran inside the stop";
    EXPECT_TRUE(NothingRunning());
    EXPECT_TRUE(PumpEventsUntil([&] { return click.Handled(); }, 10s));
}

// Every handler that stops acquisition, changes what it runs with and starts it again, clicked
// while the exit waits for an upload (queued before the wait runs): the exit's change is in
// progress, so the handler's stop is refused and it must change nothing at all. After the exit
// no worker thread is left and the saved set is the one that was in force.
TEST_F(StartStop, AHandlerThatStopsAndStartsAgainDoesNothingWhileTheExitWaits) {
    const std::string other = folder / "other.wav";
    WriteFile(other, MakeWav({.samples = Samples16(6000 * 10, [](int k) { return k % 100; })}));
    const std::string noWav = folder / "notes.wav";
    WriteFile(noWav, std::vector<std::uint8_t>(200, 'x'));
    struct Case {
        const char* what;
        bool bandView; // the replay runs in band view
        std::function<void(TMainForm&)> click;
    };
    const Case cases[] = {
        {"Real Time Input", false, [](TMainForm& f) { f.RealTimeInput->Click(); }},
        {"Open Sound Panel", false, [](TMainForm& f) { f.Mixer->Click(); }},
        {"a WAV file chosen", false, [&](TMainForm& f) { f.WavReadFromAccept(other); }},
        {"a file chosen that is no WAV", false, [&](TMainForm& f) { f.WavReadFromAccept(noWav); }},
        {"a click on the band view", true,
         [](TMainForm& f) { f.GramMouseDown(f.Gram, mbLeft, TShiftState(), 100, 50); }},
        {"the calibration's OK", false,
         [](TMainForm&) {
             CalibDlg->FDisplayed->Text = "1001";
             CalibDlg->FOffset->Text = "5";
             CalibDlg->OKBtnClick(CalibDlg->OKBtn);
         }},
        {"the Replay button", false, [](TMainForm& f) { f.BReplayClick(f.BReplay); }},
        {"the height key", false,
         [](TMainForm& f) {
             char key = '+';
             f.FormKeyPress(&f, key);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!form) {
            // Each case from the defaults, not from what the case before saved.
            std::filesystem::remove(SettingsFileName("LastUsed"));
            Make();
        }
        if (c.bandView) form->BandView1->Click();
        ASSERT_EQ(form->BandView, c.bandView);
        StartReplay();
        form->LastReplayPath = form->ReplayPath;
        const std::string inForce = form->LastReplayPath;
        const int specSize = SpecSize;

        FtpBusy = true;
        bool clicked = false;
        QMetaObject::invokeMethod(
            form->Widget(),
            [&] {
                clicked = true;
                c.click(*form);
                FtpBusy = false;
            },
            Qt::QueuedConnection);
        {
            const Watchdog dog("the exit with a click queued before its wait", 60s);
            form->BExitClick(form->BExit);
        }
        ASSERT_TRUE(clicked) << "the exit's wait did not serve the click";
        EXPECT_TRUE(form->ExitFinished());
        EXPECT_EQ(form->GetBufferThread, nullptr) << "the replay thread outlived the exit";
        EXPECT_FALSE(Replaying) << "the replay file outlived the exit";
        EXPECT_EQ(form->QueThread, nullptr);
        EXPECT_EQ(form->CaptureThread, nullptr);
        EXPECT_EQ(form->LastReplayPath, inForce);
        const TIniFile saved(SettingsFileName("LastUsed"));
        EXPECT_EQ(saved.ReadBool("GenParms", "BandView", !c.bandView), c.bandView);
        EXPECT_EQ(saved.ReadInteger("GenParms", "SpecSize", 0), specSize);
        EXPECT_EQ(saved.ReadFloat("GenParms", "SampCorrFact", 0), 1.0);
        EXPECT_EQ(saved.ReadFloat("GenParms", "HOffset", -1), 0.0);
        EXPECT_EQ(saved.ReadInteger("GenParms", "VerticalInc", -1), 0);

        if (Replaying) CloseReplayFile();
        form->EndWorkers();
        delete form;
        form = nullptr;
        FtpBusy = false;
        Exiting = false;
        Application->CancelTerminate();
    }
}

// A worker of acquisition stuck in a call that does not return (a capture written to a network
// folder that no longer answers) holds neither a stop nor the exit for good: past the bound it
// is let go of, said on stderr, and the program ends with its settings saved, on a failure
// (status 1) also when the end was asked for: what the worker did is left unfinished.
TEST_F(StartStop, AWorkerStuckInACallHoldsNeitherAStopNorTheExit) {
    struct Bound {
        Bound() { TMainForm::WorkerEndLimit = 1s; }
        ~Bound() { TMainForm::WorkerEndLimit = 30s; }
    } bound;
    struct Case {
        const char* what;
        bool exit;
    };
    const Case cases[] = {
        {"the Stop button", false},
        {"the exit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!form) {
            std::filesystem::remove(SettingsFileName("LastUsed"));
            Make();
        }
        StartReplay();
        // The capture thread of the start goes; in its place comes one that does not end when
        // told to, until the test lets it.
        {
            const std::unique_ptr<TThread> made(std::exchange(form->CaptureThread, nullptr));
            SetEvent(form->CaptureQuitEvent);
            made->WaitFor();
        }
        std::promise<void> unstick;
        LambdaThread stuck(
            [answer = unstick.get_future().share()](LambdaThread&) { answer.wait(); });
        stuck.Start();
        form->CaptureThread = &stuck;

        ::testing::internal::CaptureStderr();
        {
            const Watchdog dog(std::string(c.what) + " with a capture thread that does not end",
                               60s);
            if (c.exit)
                form->BExitClick(form->BExit);
            else
                form->BStartStopClick(form->BStartStop);
        }
        EXPECT_TRUE(PumpEventsUntil([&] { return form->ExitFinished(); }, 30s))
            << "the program goes on without the thread it left behind";
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("ToviV2: the capture thread did not end within 1 seconds; the "
                            "program ends without it\n"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(form->WorkersLeftBehind());
        EXPECT_EQ(form->CaptureThread, nullptr);
        EXPECT_EQ(form->QueThread, nullptr);
        EXPECT_EQ(form->GetBufferThread, nullptr);
        EXPECT_FALSE(form->Running);
        EXPECT_EQ(form->EndStatus(), ExitStatusFailure);
        EXPECT_EQ(form->EndReason(), "the capture thread did not end when told to");
        EXPECT_TRUE(std::filesystem::exists(SettingsFileName("LastUsed")));

        unstick.set_value();
        stuck.WaitFor();
        if (Replaying) CloseReplayFile();
        form->EndWorkers();
        delete form;
        form = nullptr;
        Exiting = false;
        Application->CancelTerminate();
    }
}

} // namespace
