// The WAV record and replay controls of the main window, offscreen: the save and split prompts,
// the names of split and synchronised files, the record states, replay at normal and full speed
// through the real replay and processing threads, and the way back to the sound card.

#include "File_io.h"
#include "WavNames.h"
#include "WavTestSupport.h"
#include "signal/WavFiles.h"
#include "support/ExpectBox.h"
#include "support/MainWindowFixture.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* Invalid = "*INVALID VALUE*  Must be >= 100 and <= 4000000";

// A tone of `hz` at 6000 S/s, `blocks` replay blocks long.
Bytes ToneWav(double hz, int blocks, double amplitude = 1500) {
    return MakeWav({.samples = Samples16(blocks * ReplayBlockSamples, [&](int k) {
                        return int(std::lround(amplitude * std::sin(2 * M_PI * hz * k / 6000)));
                    })});
}

// riff and data are the RIFF chunk size and the data chunk size, read at byte offsets 4 and 40 of
// a 44-byte header. fileSize is the real length on disk, so the tests can check riff == data + 36
// and fileSize == data + 44.
struct WavHeader {
    std::uint32_t riff, data;
    std::uintmax_t fileSize;
};

WavHeader HeaderOf(const std::string& path) {
    const Bytes b = ReadFile(path);
    // A file shorter than a header, such as an empty one, reports zero for both sizes instead of
    // reading past its end. Its real length is still given, so a size check fails visibly.
    if (b.size() < 44) return {0, 0, b.size()};
    return {LE32(b, 4), LE32(b, 40), b.size()};
}

// Each test gets a fresh main window from Make(). TearDown undoes whatever recording, acquisition
// or replay the test left running, and restores the globals that some tests change.
class WavControls : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        Make();
    }
    void TearDown() override {
        if (form) {
            // A set RecordPath counts as a recording even when WavState is 0. The recording is
            // stopped first, then acquisition, then the replay file is closed.
            if (form->WavState != 0 || !form->RecordPath.empty()) form->BStopClick(nullptr);
            if (form->Running) form->StopAcquisition(true);
            if (Replaying) CloseReplayFile();
        }
        // These are process-wide values. Without this reset, a lowered limit or a chosen split
        // would carry into the next test.
        WavDataLimit = MaxWavDataBytes;
        SplitRecording = false;
        SplitNumber = 0;
        MainWindowFixture::TearDown();
    }

    // The save button with a chosen name and the answers to the split prompt (none: Esc).
    void Save(const std::string& name, std::vector<std::optional<std::string>> answers) {
        // The scripted answers are queued in the order the click asks for them: the file name for
        // the save dialog, then one answer per split prompt. An empty optional answers a prompt
        // with Cancel, which the prompt treats as Esc.
        dialogs.Accept(name);
        for (const auto& a : answers) {
            if (a)
                dialogs.Accept(*a);
            else
                dialogs.Cancel();
        }
        form->WavSave->Click();
    }

    // The name is queued before the click, which opens the dialog at once. The tests assert that
    // acquisition from the chosen file is running afterwards.
    void OpenReplay(const std::string& name) {
        dialogs.Accept(name);
        form->WavFile->Click();
    }

    // Waits until the replay thread has read the whole file and the processing thread has
    // taken every block.
    bool ReplayEnds() {
        // Returns false only if Replaying is still set after 60 s. The second call's condition
        // holds from the start; it gives the processing thread's last queued work one more pass.
        return PumpEventsUntil([] { return !Replaying; }, 60s) &&
               PumpEventsUntil([] { return true; });
    }

    // Replays the file at full speed until all of it has been processed.
    bool ReplayToTheEnd(const std::string& name) {
        OpenReplay(name);
        form->BFull->Click();
        return ReplayEnds();
    }

    // The two groups exclude each other. The save buttons and their labels show only when idle,
    // and the pause, stop and their label show only while a recording is open.
    void ExpectRecordControls(bool recording) {
        EXPECT_EQ(form->WavSave->Visible(), !recording);
        EXPECT_EQ(form->LWavSave->Visible(), !recording);
        EXPECT_EQ(form->SaveSync->Visible(), !recording);
        EXPECT_EQ(form->LSaveSync->Visible(), !recording);
        EXPECT_EQ(form->BPauseResume->Visible(), recording);
        EXPECT_EQ(form->BStop->Visible(), recording);
        EXPECT_EQ(form->LPauseStop->Visible(), recording);
    }

    // These show only while a file, not the sound card, is the input.
    void ExpectReplayControls(bool shown) {
        EXPECT_EQ(form->LThrottle->Visible(), shown);
        EXPECT_EQ(form->BNormal->Visible(), shown);
        EXPECT_EQ(form->BFull->Visible(), shown);
        EXPECT_EQ(form->BReplay->Visible(), shown);
    }

    // A temporary folder per test. Joining it with a name yields a string, which is why paths are
    // built with both / and +.
    TempFolder folder{"tovi-wav"};
    DialogScript dialogs;
};

// WithoutExtension cuts only an extension in the last path component, so the dot in "radio.v2"
// stays. ReplayWavName keeps a .wav in any letter case, replaces any other extension with .wav,
// and adds .wav when there is none. For example, "night.wav.bak" loses ".bak" and gains ".wav",
// which gives "night.wav.wav".
TEST(WavNames, ExtensionsAreCutOnTheLastPathComponentOnly) {
    struct Case {
        const char* path;
        const char* without;
        const char* replay;
    };
    const Case cases[] = {
        {"/rec/night.wav", "/rec/night", "/rec/night.wav"},
        {"/rec/night.bak", "/rec/night", "/rec/night.wav"},
        {"/rec/night", "/rec/night", "/rec/night.wav"},
        {"/rec/night.WAV", "/rec/night", "/rec/night.WAV"},
        {"/rec/night.Wav", "/rec/night", "/rec/night.Wav"},
        {"/home/op/radio.v2/night", "/home/op/radio.v2/night", "/home/op/radio.v2/night.wav"},
        {"/home/op/radio.v2/night.x.bak", "/home/op/radio.v2/night.x",
         "/home/op/radio.v2/night.x.wav"},
        {"night.wav.bak", "night.wav", "night.wav.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(WithoutExtension(c.path), c.without);
        EXPECT_EQ(ReplayWavName(c.path), c.replay);
    }
    // The folder part keeps its trailing slash. A name with no slash has an empty folder part.
    EXPECT_EQ(FolderPart("/home/op/Ham/grab"), "/home/op/Ham/");
    EXPECT_EQ(FolderPart("grab"), "");
}

// ParseSplitKBytes skips leading spaces, accepts a sign, stops at the first non-digit ("250kB"
// gives 250) and gives 0 for text with no number. Values too large for an integer are clamped at
// SplitKBytesCeiling rather than wrapping.
TEST(WavNames, TheSplitSizeIsReadWithoutOverflow) {
    const std::pair<const char*, long long> cases[] = {
        {"100", 100},
        {"  250kB", 250},
        {"+7", 7},
        {"-5", -5},
        {"", 0},
        {"abc", 0},
        {"99999999999999999999999999", SplitKBytesCeiling},
        {"18446744073709551716", SplitKBytesCeiling}, // 2^64 + 100 would wrap to 100
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseSplitKBytes(text), value) << text;
}

// The limit is kB × 1024 bytes: 100 gives 102400, and 4000000 gives 4096000000, which still fits
// in 32 bits. A split recording is named base + "00000.wav" and a single one base + ".wav". The
// "shown" entries hold the prompt's value each time it is asked: empty at first, then the invalid
// text after an out-of-range answer.
TEST_F(WavControls, TheSplitPromptTakesSizesWithinItsLimits) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> answers;
        bool split;
        std::uint32_t limit;
        const char* file;
        std::vector<std::string> shown; // the prompt's value at each ask
    };
    const Case cases[] = {
        {"100 kB", {"100"}, true, 102400, "night00000.wav", {""}},
        {"the largest size", {"4000000"}, true, 4096000000u, "night00000.wav", {""}},
        {"50, then 100", {"50", "100"}, true, 102400, "night00000.wav", {"", Invalid}},
        {"above the largest, then 0", {"4000001", "0"}, false, 0, "night.wav", {"", Invalid}},
        {"a digit string past any integer, then 200",
         {"99999999999999999999999", "200"},
         true,
         204800,
         "night00000.wav",
         {"", Invalid}},
        {"2^64 + 100 is not 100",
         {"18446744073709551716", std::nullopt},
         false,
         0,
         "night.wav",
         {"", Invalid}},
        {"zero", {"0"}, false, 0, "night.wav", {""}},
        {"empty", {""}, false, 0, "night.wav", {""}},
        {"not a number", {"big"}, false, 0, "night.wav", {""}},
        {"negative", {"-300"}, false, 0, "night.wav", {""}},
        {"Esc", {std::nullopt}, false, 0, "night.wav", {""}},
    };
    // The dot in the folder name checks that the base name is cut after the last slash only.
    const std::string dir = folder / "radio.v2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SplitSizeText is what the prompt offers as its value, so it is cleared for each case to
        // start from "". SplitLimit is zeroed so a limit left by an earlier case cannot satisfy
        // the check.
        form->SplitSizeText.clear();
        SplitLimit = 0;
        dialogs.Clear();
        Save(dir + "/night.wav", c.answers);

        const auto asked = dialogs.Asked();
        // One save dialog, plus one input prompt for each answer given.
        ASSERT_EQ(asked.size(), c.answers.size() + 1);
        EXPECT_EQ(asked[0].kind, TDialogKind::SaveFile);
        EXPECT_EQ(asked[0].defaultExt, "wav");
        EXPECT_EQ(asked[0].filter, "WAV file|*.wav");
        EXPECT_EQ(asked[0].initialDir, ".");
        EXPECT_TRUE(asked[0].options.Contains(ofOverwritePrompt));
        for (std::size_t k = 0; k < c.shown.size(); ++k) {
            EXPECT_EQ(asked[k + 1].kind, TDialogKind::Input);
            EXPECT_EQ(asked[k + 1].caption, "Tovi V2");
            EXPECT_EQ(asked[k + 1].prompt,
                      "Specify how many kBytes for each of the sequentially numbered WAV files\n "
                      "A value of zero or pressing Esc means 'Just one big single WAV file' ");
            EXPECT_EQ(asked[k + 1].value, c.shown[k]);
        }
        EXPECT_EQ(SplitRecording.load(), c.split);
        if (c.split) {
            EXPECT_EQ(SplitLimit, c.limit);
        }
        EXPECT_EQ(form->RecordPath, dir + "/" + c.file);
        EXPECT_EQ(form->RecordBase, dir + "/night");
        // As the pause test shows, WavState 2 is recording, 1 is paused and 0 is idle.
        EXPECT_EQ(form->WavState.load(), 2);
        // Each case ends its recording so the next Save starts from idle with the buttons back.
        form->BStop->Click();
    }
    // The last answer is offered again at the next prompt.
    dialogs.Clear();
    // Stands in for an earlier answer of 150. The Esc that follows leaves it offered, but unused.
    form->SplitSizeText = "150";
    Save(dir + "/night.wav", {std::nullopt});
    ASSERT_EQ(dialogs.Asked().size(), 2u);
    EXPECT_EQ(dialogs.Asked()[1].value, "150");
}

// Walks the states 0, 2, 1, 2, 1 and back to 0. The last Stop is pressed while paused, so stopping
// from the paused state is covered too.
TEST_F(WavControls, RecordPauseResumeAndStopShowTheirControls) {
    ExpectRecordControls(false);
    EXPECT_EQ(form->WavState.load(), 0);

    Save(folder / "night.wav", {"0"});
    ExpectRecordControls(true);
    EXPECT_EQ(form->WavState.load(), 2);
    EXPECT_EQ(form->BPauseResume->Caption(), "Pause");

    form->BPauseResume->Click();
    ExpectRecordControls(true);
    EXPECT_EQ(form->WavState.load(), 1);
    EXPECT_EQ(form->BPauseResume->Caption(), "Resume");

    form->BPauseResume->Click();
    EXPECT_EQ(form->WavState.load(), 2);
    EXPECT_EQ(form->BPauseResume->Caption(), "Pause");

    form->BPauseResume->Click();
    form->BStop->Click();
    ExpectRecordControls(false);
    EXPECT_EQ(form->WavState.load(), 0);
    EXPECT_TRUE(form->RecordPath.empty());
    EXPECT_FALSE(form->SyncWavSave.load());
    // Nothing was processed, so nothing was written.
    EXPECT_FALSE(fs::exists(folder / "night.wav"));
}

// With QRSMode set to 4, both save buttons must leave everything untouched: no dialog, no state
// change and no synchronised flag.
TEST_F(WavControls, InCwNdbNeitherSaveButtonReacts) {
    form->QRSMode = 4;
    form->WavSave->Click();
    form->SaveSync->Click();
    EXPECT_TRUE(dialogs.Asked().empty());
    EXPECT_EQ(form->WavState.load(), 0);
    EXPECT_FALSE(form->SyncWavSave.load());
    ExpectRecordControls(false);
}

// With neither flag, the capture number is added in four digits (12 gives grab0012). With
// UseTimeStamp, "_" and the time stamp are added whether or not the sequence is locked. Locked
// without a time stamp, the bare base name is used. The folder part of CaptFile becomes
// SyncWavFolder.
TEST_F(WavControls, SynchronisedFilesAreNamedLikeTheCaptures) {
    struct Case {
        bool timeStamp, locked;
        const char* file;
    };
    const Case cases[] = {
        {false, false, "/home/op/Ham/grab0012.wav"},
        {true, false, "/home/op/Ham/grab_2026-03-07_140509.wav"},
        {true, true, "/home/op/Ham/grab_2026-03-07_140509.wav"},
        {false, true, "/home/op/Ham/grab.wav"},
    };
    form->CaptFile = "/home/op/Ham/grab";
    form->CaptPrefixName = "grab";
    form->CaptureNumber = 12;
    form->TimeStamp = "2026-03-07_140509";
    // Set beforehand so the check below shows that a synchronised save clears it.
    SplitRecording = true; // a split chosen before does not carry over
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        form->UseTimeStamp = c.timeStamp;
        form->SeqLocked = c.locked;
        form->SaveSync->Click();
        EXPECT_TRUE(dialogs.Asked().empty()) << "no name and no split size are asked";
        EXPECT_TRUE(form->SyncWavSave.load());
        EXPECT_EQ(form->SyncWavFolder, "/home/op/Ham/");
        EXPECT_EQ(form->RecordPath, c.file);
        EXPECT_FALSE(SplitRecording.load());
        EXPECT_EQ(form->WavState.load(), 2);
        ExpectRecordControls(true);
        form->BStop->Click();
        EXPECT_FALSE(form->SyncWavSave.load());
        ExpectRecordControls(false);
    }
}

// Synchronised saving through the window's captures, during a replay: each file takes the
// name of the capture that began it, and no recording writes a name twice, nor over a file an
// earlier run left, so no audio is lost.
struct SyncCase {
    const char* naming;
    bool timeStamp, locked;
    // Zero keeps all captures within one clock second, so time-stamped names coincide.
    int secondStep; // how far the clock moves between two captures
    std::vector<std::string> files;
    // Files written before the test with known contents. Their names must be skipped, and their
    // contents left as written.
    std::vector<std::string> onDisk = {}; // left by an earlier run
};

// Lets the test framework print a case by its naming instead of its raw bytes.
void PrintTo(const SyncCase& c, std::ostream* out) {
    *out << c.naming;
}

class SynchronisedSaving : public WavControls, public ::testing::WithParamInterface<SyncCase> {};

// The synchronised save is armed before the replay starts. Nothing may be written until the first
// capture, and each capture may begin a file. After six more replay blocks the next capture comes,
// and then Stop ends everything, so every file is closed before the folder is read.
TEST_P(SynchronisedSaving, EachFileTakesTheNameOfTheCaptureThatBeganIt) {
    const SyncCase& c = GetParam();
    // Six blocks between captures give each file audio of its own before the next capture can
    // begin another.
    constexpr int captures = 3, blocksBetween = 6;
    form->CaptSet = true;
    form->CaptFile = folder / "grab";
    form->CaptPrefixName = "grab";
    form->ImgType = 2;
    form->UseTimeStamp = c.timeStamp;
    form->SeqLocked = c.locked;
    // A first capture number of 0 makes the first numbered name grab0000.
    form->CaptureNumber = 0; // as the first show leaves it
    // 3000 blocks at 86 ms each is about 258 s of replay, far longer than three captures take.
    WriteFile(folder / "long.wav", ToneWav(1000, 3000));
    // A different, short tone, so any file an earlier run left that was written again would show
    // as changed bytes.
    const Bytes earlier = ToneWav(500, 2);
    for (const std::string& name : c.onDisk)
        WriteFile(folder / name, earlier);
    // The clock the captures' time stamps are made from: 2026-03-07 14:05, at this second.
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 3;
    now.wDay = 7;
    now.wHour = 14;
    now.wMinute = 5;
    // Each capture's time stamp is made from this clock. Only the second is changed between
    // captures.
    auto clockAt = [&](int second) {
        now.wSecond = WORD(second);
        SetClock(now);
        Tick();
    };
    clockAt(9);
    form->SaveSync->Click();
    OpenReplay(folder / "long.wav");
    // Three blocks read show the replay is under way. The recording must still be closed because
    // no capture has happened yet.
    ASSERT_TRUE(PumpEventsUntil([] { return ReplayBlockCount >= 3; }, 20s));
    EXPECT_FALSE(RecordingOpen.load()) << "nothing is written before the first capture";

    int firstCaptureBlock = 0;
    for (int k = 0; k < captures; ++k) {
        clockAt(10 + k * c.secondStep);
        const int before = ReplayBlockCount;
        // The block count at the first capture marks where recorded audio should begin.
        if (k == 0) firstCaptureBlock = before;
        form->CaptureNow->Click();
        // The capture must finish before the wait for six more blocks starts, so the captures stay
        // six blocks apart.
        ASSERT_TRUE(PumpEventsUntil([&] { return !form->CaptureBusy; }, 20s));
        ASSERT_TRUE(
            PumpEventsUntil([&] { return ReplayBlockCount >= before + blocksBetween; }, 20s));
    }
    const int lastBlock = ReplayBlockCount;
    form->BStop->Click();
    ExpectNoBox(boxes);

    std::vector<std::string> wavs;
    std::uint32_t recorded = 0;
    // Only grab*.wav files are checked. Files from an earlier run must be byte-for-byte as
    // written. Every other file must have a header whose sizes agree with its length, and its data
    // sizes are summed.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename();
        if (!name.starts_with("grab") || !name.ends_with(".wav")) continue;
        if (std::find(c.onDisk.begin(), c.onDisk.end(), name) != c.onDisk.end()) {
            EXPECT_EQ(ReadFile(entry.path()), earlier) << name << " was written again";
            continue;
        }
        wavs.push_back(name);
        SCOPED_TRACE(name);
        const WavHeader h = HeaderOf(entry.path());
        EXPECT_GT(h.data, 0u);
        EXPECT_EQ(h.riff, h.data + 36);
        EXPECT_EQ(h.fileSize, h.data + 44u);
        recorded += h.data;
    }
    std::sort(wavs.begin(), wavs.end());
    EXPECT_EQ(wavs, c.files);
    // Every block read after the first capture is in one of the files: the last may not have
    // been processed yet, and one may fall between two files.
    const int blocks = lastBlock - firstCaptureBlock;
    EXPECT_GE(recorded, 1024u * (blocks - 2));
    EXPECT_LE(recorded, 1024u * (blocks + 1));
}

// With an earlier run, the first free name is taken by adding -1, -2 and so on. For example,
// grab0000 is taken, so the file is grab0000-1. grab0001 and grab0001-1 are both taken, so it is
// grab0001-2. grab0002 is free and keeps its own name.
INSTANTIATE_TEST_SUITE_P(
    WavControls, SynchronisedSaving,
    ::testing::Values(
        SyncCase{"Numbered", false, false, 1, {"grab0000.wav", "grab0001.wav", "grab0002.wav"}},
        // Every capture overwrites grab.png; the recording goes on in grab.wav.
        SyncCase{"Locked", false, true, 1, {"grab.wav"}},
        SyncCase{"TimeStamped",
                 true,
                 false,
                 1,
                 {"grab_2026-03-07_140510.wav", "grab_2026-03-07_140511.wav",
                  "grab_2026-03-07_140512.wav"}},
        SyncCase{"TimeStampedWithinOneSecond", true, false, 0, {"grab_2026-03-07_140510.wav"}},
        // Names an earlier run took are not written again: each capture still begins a file of
        // its own, under the first free name derived from its own.
        SyncCase{"NumberedAfterAnEarlierRun",
                 false,
                 false,
                 1,
                 {"grab0000-1.wav", "grab0001-2.wav", "grab0002.wav"},
                 {"grab0000.wav", "grab0001.wav", "grab0001-1.wav"}},
        SyncCase{"LockedAfterAnEarlierRun", false, true, 1, {"grab-1.wav"}, {"grab.wav"}},
        SyncCase{"TimeStampedAfterAnEarlierRun",
                 true,
                 false,
                 1,
                 {"grab_2026-03-07_140510.wav", "grab_2026-03-07_140511-1.wav",
                  "grab_2026-03-07_140512.wav"},
                 {"grab_2026-03-07_140511.wav"}}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.naming); });

// A first save with a 100 kB split sets the splitting. Under AutoRun, only the file name is asked;
// the split stays on, so the name gains the 00000 suffix.
TEST_F(WavControls, AutoRunAsksNoSplitSizeAndKeepsTheLastSplitting) {
    Save(folder / "a.wav", {"100"});
    form->BStop->Click();
    form->AutoRun = true;
    dialogs.Clear();
    dialogs.Accept(folder / "b.wav");
    form->WavSave->Click();
    ASSERT_EQ(dialogs.Asked().size(), 1u) << "the name only";
    EXPECT_TRUE(SplitRecording.load());
    EXPECT_EQ(form->RecordPath, folder / "b00000.wav");
}

// night.wav and night.WAV hold different tones, so the path opened shows which rule picked the
// file. ".bak" and a missing extension both lead to the lower-case .wav, while .WAV keeps its own
// case.
TEST_F(WavControls, AReplayFileIsReadUnderItsWavName) {
    const std::string dir = folder / "radio.v2";
    fs::create_directories(dir);
    WriteFile(dir + "/night.wav", ToneWav(500, 400));
    WriteFile(dir + "/night.WAV", ToneWav(700, 400));
    struct Case {
        const char* chosen;
        const char* opened;
    };
    const Case cases[] = {
        {"night.bak", "night.wav"},
        {"night", "night.wav"},
        {"night.wav", "night.wav"},
        {"night.WAV", "night.WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.Clear();
        OpenReplay(dir + "/" + c.chosen);
        const auto asked = dialogs.Asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, TDialogKind::OpenFile);
        EXPECT_EQ(asked[0].defaultExt, "wav");
        EXPECT_EQ(asked[0].filter, "Wave File|*.wav");
        EXPECT_EQ(asked[0].initialDir, ".");
        ExpectNoBox(boxes);

        EXPECT_EQ(form->ReplayPath.str(), dir + "/" + c.opened);
        EXPECT_EQ(form->LastReplayPath, dir + "/" + c.opened);
        EXPECT_TRUE(form->Running.load());
        EXPECT_TRUE(Replaying.load());
        ExpectReplayControls(true);
        EXPECT_FALSE(form->LPauseStop->Visible());

        // Back to the sound card: acquisition stops and is not restarted.
        form->RealTimeInput->Click();
        EXPECT_FALSE(form->Running.load());
        EXPECT_TRUE(form->ReplayPath.empty());
        EXPECT_FALSE(Replaying.load());
        ExpectReplayControls(false);
        EXPECT_EQ(form->BStartStop->Caption(), "Start");
    }
    // With the sound card as input the item does nothing.
    form->RealTimeInput->Click();
    EXPECT_FALSE(form->Running.load());
}

// The chosen gone.bak is mapped to gone.wav before opening. Both warnings, in this order, name the
// mapped file, and no input or acquisition is left behind.
TEST_F(WavControls, AReplayFileThatCannotBeOpenedIsNamedInTheWarning) {
    OpenReplay(folder / "gone.bak");
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, folder / "gone.wav" + " : File not found");
    EXPECT_EQ(shown[1].text, "Unable to open " + (folder / "gone.wav") + " for reading");
    EXPECT_TRUE(form->ReplayPath.empty());
    EXPECT_FALSE(form->Running.load());
    ExpectReplayControls(false);
}

// At the normal pace the FFT timer is on and the read timer runs every 86 ms. At full speed the
// FFT timer is off and processing steps still advance. Back at normal, the FFT timer is on again.
// A restart with Full already down sets the read interval to 5 ms.
TEST_F(WavControls, NormalAndFullSpeedSetTheTimersAndTheButtons) {
    WriteFile(folder / "long.wav", ToneWav(1000, 3000));
    OpenReplay(folder / "long.wav");
    ASSERT_TRUE(form->Running.load());
    EXPECT_EQ(form->FullSpeedReplay.load(), 0);
    EXPECT_TRUE(form->BNormal->Down());
    EXPECT_FALSE(form->BFull->Down());
    EXPECT_TRUE(form->FFT_Timer->Enabled());
    EXPECT_TRUE(form->WavReadTimer->Enabled());
    EXPECT_EQ(form->WavReadTimer->Interval(), 86u);
    // At the normal pace the read timer asks for a block every 86 ms.
    ASSERT_TRUE(PumpEventsUntil([] { return ReplayBlockCount >= 3; }, 20s));

    form->BFull->Click();
    EXPECT_EQ(form->FullSpeedReplay.load(), 1);
    EXPECT_FALSE(form->FFT_Timer->Enabled());
    EXPECT_TRUE(form->BFull->Down());
    EXPECT_FALSE(form->BNormal->Down());
    // At full speed the replay thread drives the processing step.
    const unsigned steps = form->ProcessSteps;
    ASSERT_TRUE(PumpEventsUntil([&] { return form->ProcessSteps >= steps + 5; }, 30s));

    form->BNormal->Click();
    EXPECT_EQ(form->FullSpeedReplay.load(), 0);
    EXPECT_TRUE(form->FFT_Timer->Enabled());
    EXPECT_TRUE(form->BNormal->Down());
    EXPECT_FALSE(form->BFull->Down());

    // A start with Full down reads every 5 ms.
    form->BFull->Click();
    form->BReplay->Click();
    ASSERT_TRUE(form->Running.load());
    EXPECT_EQ(form->WavReadTimer->Interval(), 5u);
}

TEST_F(WavControls, TheReplayButtonPlaysTheFileAgainFromItsStart) {
    WriteFile(folder / "long.wav", ToneWav(1000, 3000));
    OpenReplay(folder / "long.wav");
    // Waiting for four blocks means a restart that counts from zero must show fewer than four
    // right after the click.
    ASSERT_TRUE(PumpEventsUntil([] { return ReplayBlockCount >= 4; }, 20s));

    form->BReplay->Click();
    EXPECT_TRUE(form->Running.load());
    EXPECT_TRUE(Replaying.load());
    EXPECT_EQ(form->ReplayPath.str(), folder / "long.wav");
    // A non-null buffer thread means a new reading thread was started for the replay.
    EXPECT_NE(form->GetBufferThread, nullptr);
    EXPECT_LT(ReplayBlockCount, 4) << "counted again from the file's start";
    ASSERT_TRUE(PumpEventsUntil([] { return ReplayBlockCount >= 2; }, 20s));

    // The file gone: the warning, no input, acquisition not started.
    fs::remove(folder / "long.wav");
    form->BReplay->Click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, folder / "long.wav" + " : File not found");
    EXPECT_TRUE(form->ReplayPath.empty());
    EXPECT_FALSE(form->Running.load());
}

TEST_F(WavControls, EveryReplayCountsEachBlockOfTheFile) {
    // The counts start from zero before the replay thread can read its first block, so that
    // no block is lost from them; each run of the replay button starts them again.
    constexpr int blocks = 12;
    // Twelve blocks, so an exact count is quick to reach. Run 0 comes from ReplayToTheEnd and runs
    // 1 to 4 from the replay button: five checks and four restarts in all.
    WriteFile(folder / "short.wav", ToneWav(1000, blocks));
    ASSERT_TRUE(ReplayToTheEnd(folder / "short.wav"));
    for (int run = 0;; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(int(ReplayBlockCount), blocks);
        EXPECT_EQ(int(ReplayedSamples), blocks * ReplayBlockSamples);
        // The break comes after the check, so the fifth run is checked but no sixth is started.
        if (run == 4) break;
        form->BFull->Click();
        form->BReplay->Click();
        ASSERT_TRUE(form->Running.load());
        ASSERT_TRUE(ReplayEnds());
    }
}

TEST_F(WavControls, ARecordedReplayGoesOnThroughModeChanges) {
    // The replay and processing threads run on through the change (its blocks are dropped)
    // while the factors they read are set; the recording of the replay goes on too.
    WriteFile(folder / "long.wav", ToneWav(1000, 3000));
    // A single-file recording is opened before the replay, so it records the replay's blocks
    // across every mode change.
    Save(folder / "copy.wav", {"0"});
    OpenReplay(folder / "long.wav");
    // The four items alternate between two pairs of settings, so each click makes a real change.
    for (TMenuItem* item : {form->RES357, form->N03secdots1, form->RES179, form->N10secdots1}) {
        SCOPED_TRACE(item->Caption());
        const int before = ReplayBlockCount;
        item->Click();
        EXPECT_TRUE(item->Checked);
        EXPECT_FALSE(ModeChanging);
        ASSERT_TRUE(form->Running.load());
        // Three more blocks after each change show the replay and processing threads kept going.
        ASSERT_TRUE(PumpEventsUntil([&] { return ReplayBlockCount >= before + 3; }, 20s));
    }
    EXPECT_EQ(form->WavState.load(), 2);
    form->BStop->Click();
    EXPECT_GT(HeaderOf(folder / "copy.wav").data, 0u);
}

TEST_F(WavControls, TheProcessingStepHandlesNoMessagesDuringFullSpeedReplay) {
    // Only the fields DoProcess looks at are set by hand. No replay or thread is running in this
    // test.
    form->ReplayPath = folder / "any.wav";
    form->FullSpeedReplay = 1;
    // Reset first, so the wait with a zero timeout below can only succeed if DoProcess signalled
    // the event.
    ResetEvent(form->WavReadEvent);
    bool handled = false;
    // A zero-delay timer is queued. It can only run if something pumps the event loop.
    QTimer::singleShot(0, [&] { handled = true; });
    form->DoProcess();
    EXPECT_FALSE(handled) << "a Stop handled here would wait for the thread that waits for us";
    EXPECT_EQ(WaitForSingleObject(form->WavReadEvent, 0), DWORD(WAIT_OBJECT_0));
    // Pumping afterwards must run the queued timer, which shows it was only delayed.
    EXPECT_TRUE(PumpEventsUntil([&] { return handled; }, 10s));
    // Clears the hand-set replay state so the fixture's teardown sees no replay.
    form->ReplayPath.clear();
    form->FullSpeedReplay = 0;
}

TEST_F(WavControls, AFullSpeedReplayStopsAndExitsWithoutDeadLock) {
    // 6000 blocks make the file long enough to still be replaying after the first 30 processing
    // steps.
    WriteFile(folder / "long.wav", ToneWav(1000, 6000));
    OpenReplay(folder / "long.wav");
    form->BFull->Click();
    {
        // Each phase has its own watchdog, so a hang is reported with the phase that caused it.
        Watchdog dog("the full-speed replay", 90s);
        ASSERT_TRUE(PumpEventsUntil([&] { return form->ProcessSteps >= 30; }, 60s));
    }
    ASSERT_TRUE(Replaying.load()) << "the file must outlast the test's steps";
    {
        // The Stop arrives as a user's click does, among the replay's processing steps.
        Watchdog dog("Stop during a full-speed replay", 60s);
        // Queued through the event loop, so the Stop is handled between full-speed processing
        // steps rather than from the test's own call stack.
        QTimer::singleShot(0, [&] { form->BStartStop->Click(); });
        ASSERT_TRUE(PumpEventsUntil([&] { return !form->Running; }, 30s));
    }
    EXPECT_FALSE(Replaying.load());
    // After the stop, no buffer thread remains.
    EXPECT_EQ(form->GetBufferThread, nullptr);
    {
        Watchdog dog("Exit after the replay", 60s);
        form->BExit->Click();
        ASSERT_TRUE(PumpEventsUntil([&] { return form->ExitFinished(); }, 30s));
    }
}

TEST_F(WavControls, ASplitRecordingWritesFilesOfTheChosenSize) {
    // 400 blocks of 1024 bytes make 409600 bytes, which is four files of 102400 if every block is
    // processed. The test asks for at least three, because the last blocks may not be processed
    // yet.
    WriteFile(folder / "tone.wav", ToneWav(1000, 400));
    const std::string dir = folder / "rec";
    fs::create_directories(dir);
    Save(dir + "/night.wav", {"100"});
    ASSERT_TRUE(ReplayToTheEnd(folder / "tone.wav"));
    form->BStop->Click();

    std::vector<std::string> files;
    // Files are numbered from 00000 with no gaps. The count below checks the folder holds nothing
    // else.
    for (int k = 0; fs::exists(SPrintf("%s/night%05d.wav", dir.c_str(), k)); ++k)
        files.push_back(SPrintf("%s/night%05d.wav", dir.c_str(), k));
    ASSERT_GE(files.size(), 3u) << "about 400 blocks of 1024 bytes in files of 102400";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              std::ptrdiff_t(files.size()));
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        const WavHeader h = HeaderOf(files[k]);
        // The next file is begun as soon as one is full, so the last may hold nothing yet.
        if (k + 1 < files.size()) {
            EXPECT_EQ(h.data, 102400u);
        }
        EXPECT_LE(h.data, 102400u);
        EXPECT_EQ(h.riff, h.data + 36);
        EXPECT_EQ(h.fileSize, h.data + 44u);
    }
}

TEST_F(WavControls, AFullSingleRecordingGoesOnInTheNextNumberedFile) {
    // The header's 32-bit sizes end a file at WavDataLimit; the test lowers it from 4 GiB.
    WavDataLimit = 20 * 1024;
    WriteFile(folder / "tone.wav", ToneWav(1000, 100));
    Save(folder / "night.wav", {"0"});
    ASSERT_TRUE(ReplayToTheEnd(folder / "tone.wav"));
    form->BStop->Click();

    const WavHeader first = HeaderOf(folder / "night.wav");
    EXPECT_EQ(first.data, 20u * 1024);
    EXPECT_EQ(first.riff, first.data + 36);
    std::uint32_t total = first.data;
    int files = 1;
    for (int k = 1; fs::exists(folder / SPrintf("night%05d.wav", k)); ++k, ++files) {
        const WavHeader h = HeaderOf(folder / SPrintf("night%05d.wav", k));
        EXPECT_LE(h.data, 20u * 1024);
        EXPECT_EQ(h.riff, h.data + 36);
        EXPECT_EQ(h.fileSize, h.data + 44u);
        total += h.data;
    }
    EXPECT_GE(files, 3);
    // At least three files and 60 kB in all, allowing for blocks not yet processed when the replay
    // ended.
    EXPECT_GE(total, 60u * 1024);
    ExpectNoBox(boxes);
}

TEST_F(WavControls, AFullSynchronisedRecordingEndsTheSynchronisedSavingWithAWarning) {
    // The same 20 kB limit, but a synchronised recording is not continued in another file. The
    // first file filling ends the synchronised saving with a warning.
    WavDataLimit = 20 * 1024;
    WriteFile(folder / "tone.wav", ToneWav(1000, 3000));
    form->CaptFile = folder / "grab";
    form->CaptPrefixName = "grab";
    form->CaptureNumber = 12;
    form->SaveSync->Click();
    OpenReplay(folder / "tone.wav");
    // Pretends the first capture has happened, so the recording into grab0012.wav begins without a
    // capture.
    WaitFirstCapture = false; // as after the first capture
    ASSERT_TRUE(PumpEventsUntil([&] { return !boxes.Shown().empty(); }, 30s));
    // A further pump, with a condition already met, so what the warning set off is handled before
    // the checks.
    PumpEventsUntil([] { return true; });

    const WavHeader h = HeaderOf(folder / "grab0012.wav");
    EXPECT_EQ(h.data, 20u * 1024);
    EXPECT_EQ(h.riff, h.data + 36);
    EXPECT_FALSE(fs::exists(folder / "grab00001.wav"));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              folder / "grab0012.wav" +
                  " has reached the largest size of a WAV file (4 GB): WAV saving stopped");
    EXPECT_EQ(form->WavState.load(), 0);
    ExpectRecordControls(false);
    EXPECT_FALSE(form->SyncWavSave.load());

    // A later "Rec", while the replay goes on, is a recording of its own: its name and split
    // size are asked, and the file chosen holds what is recorded.
    WavDataLimit = MaxWavDataBytes;
    dialogs.Clear();
    Save(folder / "after.wav", {"0"});
    EXPECT_EQ(dialogs.Asked().size(), 2u);
    const int from = ReplayBlockCount;
    ASSERT_TRUE(PumpEventsUntil([&] { return ReplayBlockCount >= from + 6; }, 20s));
    form->BStop->Click();
    const WavHeader after = HeaderOf(folder / "after.wav");
    // Six blocks give 6144 bytes. The test asks for 4096, allowing for blocks not yet processed at
    // the Stop.
    EXPECT_GE(after.data, 4u * 1024);
    EXPECT_EQ(after.riff, after.data + 36);
    EXPECT_EQ(after.fileSize, after.data + 44u);
}

// Whatever ends a replay ends its recording with the sizes of what the file holds.
enum class TReplayEnd { StopButton, ExitButton, CloseBox, ExitAfterTheReplayIsGone };

const char* ReplayEndName(TReplayEnd end) {
    switch (end) {
    case TReplayEnd::StopButton:
        return "ByTheStopButton";
    case TReplayEnd::ExitButton:
        return "ByTheExitButton";
    case TReplayEnd::CloseBox:
        return "ByTheCloseBox";
    case TReplayEnd::ExitAfterTheReplayIsGone:
        return "ByExitAfterTheReplayIsGone";
    }
    // Reached only for a value outside the four cases, which gives an empty name.
    return "";
}

void PrintTo(TReplayEnd end, std::ostream* out) {
    *out << ReplayEndName(end);
}

class ReplayRecording : public WavControls, public ::testing::WithParamInterface<TReplayEnd> {};

TEST_P(ReplayRecording, IsClosedWithTheSizesOfItsSamples) {
    WriteFile(folder / "long.wav", ToneWav(1000, 3000));
    Save(folder / "copy.wav", {"0"});
    OpenReplay(folder / "long.wav");
    // The wait requires the recording to be open with more than 2048 data bytes (the file larger
    // than 44 + 2048 bytes). That ensures there is audio whose size the close must record.
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return RecordingOpen && HeaderOf(folder / "copy.wav").fileSize > 44 + 2048; }, 20s));
    switch (GetParam()) {
    case TReplayEnd::StopButton:
        form->BStartStop->Click();
        break;
    case TReplayEnd::ExitButton:
        form->BExit->Click();
        break;
    case TReplayEnd::CloseBox:
        form->Close();
        break;
    case TReplayEnd::ExitAfterTheReplayIsGone:
        // The replay button stops keeping the recording for its restart, which cannot open the
        // file again: acquisition stays stopped, the recording open, until the exit.
        fs::remove(folder / "long.wav");
        form->BReplay->Click();
        ASSERT_FALSE(form->Running.load());
        ASSERT_TRUE(RecordingOpen.load());
        form->BExit->Click();
        break;
    }
    // Whichever way was taken, acquisition must end, the recording must close, and both header
    // sizes must match the bytes on disk.
    ASSERT_TRUE(PumpEventsUntil([&] { return !form->Running; }, 30s));
    EXPECT_FALSE(RecordingOpen.load());
    const WavHeader h = HeaderOf(folder / "copy.wav");
    EXPECT_GT(h.data, 2048u);
    EXPECT_EQ(h.riff, h.data + 36);
    EXPECT_EQ(h.fileSize, h.data + 44u);
}

INSTANTIATE_TEST_SUITE_P(WavControls, ReplayRecording,
                         ::testing::Values(TReplayEnd::StopButton, TReplayEnd::ExitButton,
                                           TReplayEnd::CloseBox,
                                           TReplayEnd::ExitAfterTheReplayIsGone),
                         [](const ::testing::TestParamInfo<TReplayEnd>& info) {
                             return std::string(ReplayEndName(info.param));
                         });

TEST_F(WavControls, ARecordedToneComesBackAtItsFrequency) {
    // 800 Hz: in the middle of the view the defaults give (VMId 800).
    WriteFile(folder / "tone.wav", ToneWav(800, 600));
    Save(folder / "copy.wav", {"0"});
    ASSERT_TRUE(ReplayToTheEnd(folder / "tone.wav"));
    form->BStop->Click();
    const WavHeader h = HeaderOf(folder / "copy.wav");
    ASSERT_GE(h.data, 400u * 1024);
    // The copy holds the tone: 1600 zero crossings in each 6000 samples.
    const Bytes copy = ReadFile(folder / "copy.wav");
    int crossings = 0;
    // Little-endian 16-bit samples after the 44-byte header: the low byte first, then the high
    // byte shifted up by 8.
    auto sample = [&](std::size_t k) {
        return std::int16_t(copy[44 + 2 * k] | (copy[45 + 2 * k] << 8));
    };
    // A sign change counts as a crossing. 800 Hz at 6000 S/s crosses zero 1600 times in 6000
    // samples, so 16000 times in 60000 samples; the test allows ±4 for rounding at the edges.
    for (std::size_t k = 1; k <= 60000; ++k)
        crossings += (sample(k - 1) < 0) != (sample(k) < 0);
    EXPECT_NEAR(crossings, 16000, 4);

    // Stopping first and zeroing PeakFreq ensures the peak checked below comes from replaying the
    // copy alone.
    form->StopAcquisition(true);
    PeakFreq = 0;
    OpenReplay(folder / "copy.wav");
    form->BFull->Click();
    // Counting from zero, 20 full-speed steps of the copy must put the peak, plus ShiftFreq,
    // within two bins of 800 Hz.
    form->ProcessSteps = 0;
    ASSERT_TRUE(PumpEventsUntil([&] { return form->ProcessSteps >= 20; }, 60s));
    EXPECT_NEAR(PeakFreq + ShiftFreq, 800.0, 2 * form->BinWidth);
}

} // namespace
