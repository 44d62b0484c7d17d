// The WAV controls with a folder that stops answering, as a network folder does whose server
// has gone (a FUSE folder of the test's own): a replay read from it, or a recording written into
// it, waits in the kernel for good, holding the locks and the C library's stream of its file.
// Each action of the window on them (the Replay button, another file chosen for replay, the
// record Stop while recording or paused) returns within the workers' bound, shortened here: the
// worker that is stuck is left behind and named on stderr, the window goes on handling its
// events, and the program ends with status 1, its settings saved. Once the folder answers
// again, what was left behind ends by itself and the recording is finished.

#include "File_io.h"
#include "SettingsFile.h"
#include "WavTestSupport.h"
#include "signal/WavFiles.h"
#include "support/HungFolder.h"
#include "support/MainWindowFixture.h"

#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the program writes to stderr from now on. gtest's own capture flushes every stream of
// the C library first, which would wait for the lock of the stream that a stuck read holds:
// only stderr is flushed (it is unbuffered) before it is sent elsewhere.
class StderrCapture {
public:
    StderrCapture() : saved_(dup(2)) {
        std::fflush(stderr);
        const int file = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, 2);
        close(file);
    }
    ~StderrCapture() { Restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // What came so far; stderr goes back where it went.
    std::string Said() {
        Restore();
        return ReadText(file_);
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    TempFolder folder_{"tovi-stderr"};
    std::string file_ = folder_ / "stderr";
    int saved_;
};

// A tone at 6000 S/s, `blocks` replay blocks long.
Bytes ToneWav(int blocks) {
    return MakeWav({.samples = Samples16(blocks * ReplayBlockSamples, [](int k) {
                        return int(std::lround(1500 * std::sin(2 * M_PI * 1000 * k / 6000)));
                    })});
}

class HungWavFolder : public MainWindowFixture {
protected:
    void SetUp() override {
        hung = std::make_unique<THungFolder>(THangKind::Fuse);
        if (!hung->Available())
            GTEST_SKIP() << hung->Missing()
                         << " (the grabber's test of a hung folder runs with a preloaded "
                            "library instead)";
        MainWindowFixture::SetUp();
        TMainForm::WorkerEndLimit = Scaled(1s);
        Make();
    }
    void TearDown() override {
        if (hung) hung->Answer();
        EndWhatWasLeftBehind();
        if (form && form->Running) form->StopAcquisition(true);
        if (Replaying) CloseReplayFile();
        TMainForm::WorkerEndLimit = 30s;
        MainWindowFixture::TearDown();
        hung.reset();
    }

    // With the folder answering again: the threads left behind end by themselves (the stop
    // told them to), and so does a close of the recording that was given up.
    void EndWhatWasLeftBehind() {
        const auto deadline = std::chrono::steady_clock::now() + Scaled(30s);
        for (TThread* thread : leftBehind) {
            // One that does not end is not deleted: its destructor would wait for it.
            if (thread->WaitFor(deadline)) delete thread;
        }
        leftBehind.clear();
        EXPECT_TRUE(PumpEventsUntil([] { return !RecordClosesUnderway(); }));
        PumpEventsUntil([] { return true; });
    }

    void OpenReplay(const std::string& name) {
        dialogs.Accept(name);
        form->WavFile->Click();
    }

    // The action, bounded: without a bound of its own it would wait for the stuck worker for
    // good. The window then handles what waited meanwhile and runs the exit the action left.
    std::string Act(const char* what, const std::function<void()>& action) {
        const PostedEvent posted(form->Widget());
        StderrCapture stderrText;
        {
            const Watchdog dog(std::string(what) + " with a folder that does not answer", 60s);
            action();
        }
        EXPECT_TRUE(PumpEventsUntil([&] { return form->ExitFinished(); }, 30s))
            << "the program did not end";
        EXPECT_TRUE(posted.Handled()) << "the window no longer handles its events";
        return stderrText.Said();
    }

    // What stderr says of the worker left behind, and the reason the program ends with.
    void ExpectLeftBehind(const std::string& said, const std::string& worker) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(TMainForm::WorkerEndLimit);
        EXPECT_NE(said.find("ToviV2: " + worker + " did not end within " +
                            std::to_string(seconds.count()) +
                            " seconds; the program ends without it\n"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(form->WorkersLeftBehind());
        EXPECT_EQ(form->EndStatus(), ExitStatusFailure);
        EXPECT_EQ(form->EndReason(), worker + " did not end when told to");
        EXPECT_TRUE(fs::exists(SettingsFileName("LastUsed"))) << "the exit saved no settings";
    }

    std::unique_ptr<THungFolder> hung;
    TempFolder folder{"tovi-hung-wav"};
    DialogScript dialogs;
    std::vector<TThread*> leftBehind;
};

// ---- a replay read from the folder ----

enum class TReplayAction { ReplayButton, AnotherFileChosen };

class HungReplay : public HungWavFolder, public ::testing::WithParamInterface<TReplayAction> {};

TEST_P(HungReplay, TheWindowEndsTheProgramWithinTheBound) {
    const std::string stuck = *hung / "long.wav";
    const std::string other = folder / "other.wav";
    WriteFile(stuck, ToneWav(3000));
    WriteFile(other, ToneWav(3000));
    OpenReplay(stuck);
    ASSERT_TRUE(form->Running.load());
    ASSERT_TRUE(PumpEventsUntil([] { return ReplayBlockCount > 3; }, 20s));
    hung->Hang();
    // The timer asks for block after block until the replay thread's read waits.
    ASSERT_TRUE(PumpEventsUntil([&] { return hung->Seen("blocked read", "/long.wav") > 0; }, 20s));
    TThread* reader = form->GetBufferThread;

    const bool button = GetParam() == TReplayAction::ReplayButton;
    const std::string said = Act(button ? "the Replay button" : "another file chosen", [&] {
        if (button) {
            form->BReplay->Click();
        } else {
            OpenReplay(other);
        }
    });
    if (said.find("the replay thread did not end") != std::string::npos)
        leftBehind.push_back(reader);
    ExpectLeftBehind(said, "the replay thread");
    // Nothing of the change was made: the file the stuck thread reads is still the replay's.
    EXPECT_EQ(form->ReplayPath.str(), stuck);
    EXPECT_EQ(form->LastReplayPath, stuck);
    EXPECT_EQ(form->GetBufferThread, nullptr);
    EXPECT_FALSE(form->Running.load());
}

INSTANTIATE_TEST_SUITE_P(HungWavFolder, HungReplay,
                         ::testing::Values(TReplayAction::ReplayButton,
                                           TReplayAction::AnotherFileChosen),
                         [](const ::testing::TestParamInfo<TReplayAction>& info) {
                             return info.param == TReplayAction::ReplayButton
                                        ? "ByTheReplayButton"
                                        : "ByAnotherFileChosen";
                         });

// ---- a recording written into the folder ----

enum class TRecordingState { Recording, Paused };

class HungRecording : public HungWavFolder,
                      public ::testing::WithParamInterface<TRecordingState> {};

TEST_P(HungRecording, TheRecordStopEndsTheProgramWithinTheBound) {
    const bool paused = GetParam() == TRecordingState::Paused;
    const std::string copy = *hung / "copy.wav";
    WriteFile(folder / "long.wav", ToneWav(3000));
    // The replay of a file elsewhere, recorded into the folder as one file.
    dialogs.Accept(copy);
    dialogs.Accept("0");
    form->WavSave->Click();
    OpenReplay(folder / "long.wav");
    ASSERT_TRUE(form->Running.load());
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            std::error_code error;
            return fs::file_size(copy, error) > 44 + 8192 && !error;
        },
        30s));
    // Paused, nothing is written until the Stop closes the file, which writes its header. Two
    // blocks read after the pause: the block in hand at the pause has been processed.
    if (paused) {
        form->BPauseResume->Click();
        const int read = ReplayBlockCount;
        ASSERT_TRUE(PumpEventsUntil([&] { return ReplayBlockCount >= read + 2; }, 20s));
    }
    TThread* writer = form->QueThread;
    hung->Hang();
    if (!paused) {
        ASSERT_TRUE(
            PumpEventsUntil([&] { return hung->Seen("blocked write", "/copy.wav") > 0; }, 20s));
    }

    const std::string said = Act("the record Stop", [&] { form->BStop->Click(); });
    const std::string worker = paused ? "the close of the WAV file" : "the processing thread";
    if (!paused && said.find("the processing thread did not end") != std::string::npos)
        leftBehind.push_back(writer);
    ExpectLeftBehind(said, worker);
    EXPECT_EQ(form->QueThread, nullptr);

    // The folder answers again: the recording is finished, its header stating all it holds.
    hung->Answer();
    EndWhatWasLeftBehind();
    const Bytes file = ReadFile(copy);
    ASSERT_GT(file.size(), 44u + 8192);
    EXPECT_EQ(LE32(file, 40), file.size() - 44);
    EXPECT_EQ(LE32(file, 4), file.size() - 8);
}

INSTANTIATE_TEST_SUITE_P(HungWavFolder, HungRecording,
                         ::testing::Values(TRecordingState::Recording, TRecordingState::Paused),
                         [](const ::testing::TestParamInfo<TRecordingState>& info) {
                             return info.param == TRecordingState::Recording ? "WhileRecording"
                                                                             : "WhilePaused";
                         });

} // namespace
