#include "File_io.h"

#include "Dialogs.h"
#include "WavFiles.h"
#include "support/FillingDisk.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A block of recorded samples: 512 16-bit values (first + k).
std::vector<Ipp16s> Block(int first) {
    std::vector<Ipp16s> b(512);
    for (int k = 0; k < 512; ++k)
        b[k] = static_cast<Ipp16s>(first + k);
    return b;
}

using WavTest = SignalChainTest;

// A recording split into files of 100 kB: base + "00000.wav", base + "00001.wav" ...
void BeginSplitRecording(TRecordingMainForm& form, const std::string& base) {
    form.RecordBase = base;
    form.RecordPath = base + "00000.wav";
    SplitRecording = true;
    SplitLimit = 100 * 1024;
    SplitNumber = 0;
    form.WavState = 2;
}

// ---------------------------------------------------------------------------------------------
// Recording

using WavRecording = WavTest;

TEST_F(WavRecording, TenBlocksMakeTheSizesOfTheHeader) {
    form->RecordPath = folder / "ten.wav";
    form->WavState = 2;
    for (int b = 0; b < 10; ++b) {
        const auto block = Block(100 * b);
        ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    }
    EXPECT_TRUE(RecordingOpen);
    CloseRecordFile(true);

    const Bytes file = ReadFile(folder / "ten.wav");
    ASSERT_EQ(file.size(), 10284u);
    Bytes header;
    PutId(header, "RIFF");
    Put32(header, 10276);
    PutId(header, "WAVE");
    PutId(header, "fmt ");
    for (unsigned v : {16u})
        Put32(header, v);
    Put16(header, 1);
    Put16(header, 1);
    Put32(header, 6000);
    Put32(header, 12000);
    Put16(header, 2);
    Put16(header, 16);
    PutId(header, "data");
    Put32(header, 10240);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 44), header);
    for (int b = 0; b < 10; ++b)
        for (int k : {0, 511}) {
            const std::size_t at = 44 + 1024 * b + 2 * k;
            EXPECT_EQ(static_cast<Ipp16s>(file[at] | (file[at + 1] << 8)), 100 * b + k);
        }
    EXPECT_EQ(form->WavState, 0);
    EXPECT_FALSE(RecordingOpen);
    EXPECT_TRUE(form->RecordPath.empty());
    EXPECT_EQ(form->Count("ShowRecordControlsIdle"), 1);
}

// The header of an open recording states what the file holds but for its last second at most,
// so that a file whose program is killed, or whose machine loses its power, is a whole WAV file
// all the same. A second of audio written brings it up to date, and so does each second of time
// (a slow stream: the Res modes record 375 S/s).
TEST_F(WavRecording, AnOpenFilesHeaderStatesAllButItsLastSecond) {
    const std::string path = folder / "open.wav";
    form->RecordPath = path;
    form->WavState = 2;
    const auto block = Block(0);
    auto stated = [&] {
        const Bytes file = ReadFile(path);
        EXPECT_EQ(LE32(file, 4), LE32(file, 40) + 36);
        return LE32(file, 40);
    };
    // Twelve blocks are a second of audio (6000 samples).
    int blocks = 0;
    for (; blocks < 13; ++blocks)
        ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    EXPECT_EQ(stated(), 12u * 1024);
    EXPECT_EQ(ReadFile(path).size(), 44u + 13 * 1024);
    // Ordinary readers take the file as it stands: the replay reads what the header states.
    ASSERT_EQ(OpenReplayFile(path), 0);
    EXPECT_EQ(ReplaySampleCount, 12 * 512);
    CloseReplayFile();

    // A block now and then: once a second has passed, the header states them too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stated() != 1024u * blocks && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
        ++blocks;
    }
    EXPECT_EQ(stated(), 1024u * blocks);
    EXPECT_LT(blocks, 13 + 12) << "brought up to date by a second of audio, not of time";

    CloseRecordFile(true);
    EXPECT_EQ(stated(), 1024u * blocks);
    EXPECT_EQ(ReadFile(path).size(), 44u + 1024 * blocks);
}

TEST_F(WavRecording, SplitsIntoNumberedFilesOfTheChosenSize) {
    BeginSplitRecording(*form, folder / "split");
    const auto block = Block(7);
    for (int b = 0; b < 250; ++b)
        ASSERT_TRUE(WriteRecordBlock(block.data(), 1024)) << b;
    EXPECT_EQ(form->Count("ShowRecordControlsIdle"), 0) << "the controls stay while splitting";
    CloseRecordFile(true);

    for (const auto& [name, blocks] :
         {std::pair{"split00000.wav", 100}, std::pair{"split00001.wav", 100},
          std::pair{"split00002.wav", 50}}) {
        const Bytes file = ReadFile(folder / name);
        ASSERT_EQ(file.size(), 44u + 1024u * blocks) << name;
        EXPECT_EQ(LE32(file, 40), 1024u * blocks) << name;
        EXPECT_EQ(LE32(file, 4), 1024u * blocks + 36) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "split00003.wav"));
    EXPECT_EQ(SplitNumber, 2);
    EXPECT_EQ(form->Count("ShowRecordControlsIdle"), 1);
}

TEST_F(WavRecording, ASynchronisedRecordingWaitsForTheFirstCapture) {
    form->SyncWavSave = true;
    WaitFirstCapture = true;
    form->WavState = 2;
    form->RecordPath = folder / "before.wav"; // the name made when the saving began
    const auto block = Block(0);
    for (int b = 0; b < 5; ++b)
        EXPECT_TRUE(WriteRecordBlock(block.data(), 1024));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "nothing written before a capture";
    EXPECT_FALSE(RecordingOpen);

    // The capture names the file and clears the wait; the recorder opens it as named.
    form->RecordPath = folder / "capture.wav";
    WaitFirstCapture = false;
    EXPECT_TRUE(WriteRecordBlock(block.data(), 1024));
    CloseRecordFile(false); // the next capture closes the file
    EXPECT_EQ(ReadFile(folder / "capture.wav").size(), 44u + 1024);
    EXPECT_FALSE(std::filesystem::exists(folder / "before.wav"));
    EXPECT_EQ(form->Count("ShowRecordControlsIdle"), 0);
}

TEST_F(WavRecording, PausedBlocksAreNotWritten) {
    form->RecordPath = folder / "pause.wav";
    form->WavState = 2;
    const auto block = Block(0);
    ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    form->WavState = 1;
    ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    form->WavState = 2;
    ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    CloseRecordFile(true);
    EXPECT_EQ(ReadFile(folder / "pause.wav").size(), 44u + 2048);
}

TEST_F(WavRecording, AWriteErrorIsReported) {
    form->RecordPath = "/dev/full";
    form->WavState = 2;
    const auto block = Block(0);
    EXPECT_FALSE(WriteRecordBlock(block.data(), 1024));

    form->RecordPath = folder / "missing-folder/x.wav";
    EXPECT_FALSE(WriteRecordBlock(block.data(), 1024));
    EXPECT_FALSE(RecordingOpen);
}

TEST_F(WavRecording, ANamedPipeIsNeitherWaitedForNorWritten) {
    // The processing thread opens the file holding the lock that the Stop button waits for: an
    // open that waited for a reader of the pipe would hold the window up with it.
    const std::string pipe = folder / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto block = Block(0);
    struct Case {
        const char* name;
        bool withReader, sync;
        bool recorded; // beside the pipe, under the name derived from its own
    };
    const Case cases[] = {
        {"nobody reads the pipe", false, false, false},
        {"a reader waits on the pipe", true, false, false},
        {"a synchronised recording's name", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int reader = c.withReader ? open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        form->SyncWavSave = c.sync;
        form->RecordPath = pipe;
        form->WavState = 2;
        std::atomic<bool> done{false};
        bool written = !c.recorded;
        std::thread recorder([&] {
            written = WriteRecordBlock(block.data(), 1024);
            done = true;
        });
        const bool returned = PumpUntil([&] { return done.load(); }, 10000);
        // A recorder stuck in the open is let go by a reader, so that the test can end.
        const int release = returned ? -1 : open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        recorder.join();
        for (const int descriptor : {reader, release})
            if (descriptor >= 0) close(descriptor);
        EXPECT_TRUE(returned) << "the recording waited for a reader of the pipe";
        EXPECT_EQ(written, c.recorded);
        EXPECT_EQ(RecordingOpen, c.recorded);
        CloseRecordFile(true);
        EXPECT_EQ(ReadFile(folder / "pipe-1.wav").size(), c.recorded ? 44u + 1024 : 0u);
    }
}

TEST_F(WavRecording, OpeningANewFileFinishesTheOneOpen) {
    form->RecordPath = folder / "first.wav";
    form->WavState = 2;
    const auto block = Block(0);
    ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    form->RecordPath = folder / "second.wav";
    ASSERT_TRUE(OpenRecordFile());
    ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    CloseRecordFile(true);
    const Bytes first = ReadFile(folder / "first.wav"), second = ReadFile(folder / "second.wav");
    ASSERT_EQ(first.size(), 44u + 2048);
    EXPECT_EQ(LE32(first, 40), 2048u);
    ASSERT_EQ(second.size(), 44u + 1024);
    EXPECT_EQ(LE32(second, 40), 1024u);
}

TEST_F(WavRecording, ABlockAfterTheStopButtonOpensNoFile) {
    form->RecordPath = folder / "stopped.wav";
    form->WavState = 0; // Stop pressed between the caller's look and the write
    const auto block = Block(0);
    EXPECT_TRUE(WriteRecordBlock(block.data(), 1024));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(WavRecording, AStopAtAnyMomentEndsTheRecordingWithoutAFalseError) {
    // A file per block, so that the processing thread spends most of its time creating files:
    // a Stop lands inside a creation in most rounds.
    constexpr int rounds = 150, maxBlocksPerRound = 100000;
    const auto block = Block(0);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> stopAfterUs(0, 3000);
    int falseErrors = 0, leftRecording = 0;
    for (int round = 0; round < rounds; ++round) {
        form->RecordBase = folder / ("r" + std::to_string(round) + "_");
        form->RecordPath = form->RecordBase + "00000.wav";
        SplitRecording = true;
        SplitLimit = 1024;
        SplitBytes = 0;
        SplitNumber = 0;
        form->WavState = 2;
        std::atomic<int> failed{0};
        std::atomic<bool> stopped{false};
        // The processing thread: writes each block while the recording runs, as its loop does,
        // and goes on for a few blocks after the Stop.
        std::thread processing([&] {
            int afterStop = 0;
            for (int b = 0; b < maxBlocksPerRound && afterStop < 3; ++b) {
                afterStop += stopped;
                if (form->WavState == 2 && !WriteRecordBlock(block.data(), 1024)) ++failed;
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(stopAfterUs(random)));
        CloseRecordFile(false); // the Stop button
        stopped = true;
        const bool stateAfterStop = form->WavState == 0 && !RecordingOpen;
        processing.join();
        falseErrors += failed > 0;
        leftRecording +=
            !stateAfterStop || form->WavState != 0 || RecordingOpen || RecordFile != nullptr;
    }
    EXPECT_EQ(falseErrors, 0) << "of " << rounds << " Stops";
    EXPECT_EQ(leftRecording, 0) << "of " << rounds << " Stops";
}

TEST_F(WavRecording, ControlsAreAskedForInTheGuiThreadWhenAWorkerCloses) {
    form->RecordPath = folder / "worker.wav";
    form->WavState = 2;
    const auto block = Block(0);
    ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
    std::thread worker([] { CloseRecordFile(true); });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return form->Count("ShowRecordControlsIdle") == 1; }));
    EXPECT_TRUE(form->Actions().back().inMainThread);
    EXPECT_EQ(ReadFile(folder / "worker.wav").size(), 44u + 1024);
}

// ---------------------------------------------------------------------------------------------
// Files already on disk: a recording never writes over what was there before it began, except
// under the name the user chose in the save dialog.

TEST_F(WavRecording, ANewFileNeverReplacesOneOnDiskButTheNameChosenIsTheUsers) {
    const auto block = Block(0);
    const Bytes old = {'k', 'e', 'e', 'p'};
    struct Case {
        const char* name;
        bool sync, split;
        std::vector<std::string> onDisk; // before the recording begins
        std::string written;             // where the recording's file goes
    };
    const Case cases[] = {
        {"a synchronised name taken", true, false, {"grab0000.wav"}, "grab0000-1.wav"},
        {"a synchronised name and its first derived name taken",
         true,
         false,
         {"grab0000.wav", "grab0000-1.wav"},
         "grab0000-2.wav"},
        {"the first split file taken", false, true, {"night00000.wav"}, "night00000-1.wav"},
        {"the name chosen in the save dialog", false, false, {"chosen.wav"}, "chosen.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder here;
        for (const std::string& name : c.onDisk)
            WriteFile(here / name, old);
        form->SyncWavSave = c.sync;
        SplitRecording = c.split;
        SplitLimit = 100 * 1024;
        form->RecordBase = here / "night";
        form->RecordPath = here / c.onDisk.front();
        form->WavState = 2;
        ASSERT_TRUE(WriteRecordBlock(block.data(), 1024));
        EXPECT_EQ(form->RecordPath, here / c.written) << "the name written to";
        CloseRecordFile(true);

        EXPECT_EQ(ReadFile(here / c.written).size(), 44u + 1024) << c.written;
        for (const std::string& name : c.onDisk) {
            if (name != c.written) {
                EXPECT_EQ(ReadFile(here / name), old) << name;
            }
        }
        form->SyncWavSave = false;
        SplitRecording = false;
    }
}

TEST_F(WavRecording, TheNextSplitFileGoesAroundAFileOnDisk) {
    // A series recorded before under the same name: its second file is on disk.
    const Bytes old(5000, 0x55);
    WriteFile(folder / "split00001.wav", old);
    BeginSplitRecording(*form, folder / "split");
    const auto block = Block(3);
    for (int b = 0; b < 250; ++b)
        ASSERT_TRUE(WriteRecordBlock(block.data(), 1024)) << b;
    CloseRecordFile(true);

    EXPECT_EQ(ReadFile(folder / "split00001.wav"), old);
    for (const auto& [name, blocks] :
         {std::pair{"split00000.wav", 100}, std::pair{"split00001-1.wav", 100},
          std::pair{"split00002.wav", 50}}) {
        const Bytes file = ReadFile(folder / name);
        ASSERT_EQ(file.size(), 44u + 1024u * blocks) << name;
        EXPECT_EQ(LE32(file, 40), 1024u * blocks) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// A disk that fills up: every file left is a whole WAV file whose header states its samples.

class WavOnAFullDisk : public WavTest, public testing::WithParamInterface<TDiskKind> {};

TEST_P(WavOnAFullDisk, ABlockThatDidNotFitIsCutOffAndTheHeaderStatesTheRest) {
    // 64 KiB hold the header and 63 blocks; the 64th fits in part.
    TFillingDisk disk(GetParam(), 64 * 1024);
    if (!disk.Available()) GTEST_SKIP() << disk.Missing();
    form->RecordPath = disk / "full.wav";
    form->WavState = 2;
    int blocks = 0;
    for (; blocks < 1000; ++blocks) {
        const auto block = Block(100 * blocks);
        if (!WriteRecordBlock(block.data(), 1024)) break;
    }
    EXPECT_EQ(blocks, 63);
    CloseRecordFile(true); // as the processing thread does after the error

    const Bytes file = ReadFile(disk / "full.wav");
    ASSERT_EQ(file.size(), 44u + 1024u * blocks) << "the file's length is what its header states";
    EXPECT_EQ(LE32(file, 40), 1024u * blocks);
    EXPECT_EQ(LE32(file, 4), 1024u * blocks + 36);
    for (int b = 0; b < blocks; ++b)
        for (int k : {0, 511}) {
            const std::size_t at = 44 + 1024 * b + 2 * k;
            ASSERT_EQ(static_cast<Ipp16s>(file[at] | (file[at + 1] << 8)), 100 * b + k);
        }
    // And it replays as the recorder's own file.
    ASSERT_EQ(OpenReplayFile(disk / "full.wav"), 0);
    EXPECT_EQ(ReplaySampleCount, 512 * blocks);
}

TEST_P(WavOnAFullDisk, AFileBegunOnAFullDiskIsNotLeftWithoutItsHeader) {
    TFillingDisk disk(GetParam(), 0);
    if (!disk.Available()) GTEST_SKIP() << disk.Missing();
    const auto block = Block(0);
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "synchronised" : "chosen in the save dialog");
        form->SyncWavSave = sync;
        form->RecordPath = disk / "none.wav";
        form->WavState = 2;
        EXPECT_FALSE(WriteRecordBlock(block.data(), 1024));
        EXPECT_FALSE(RecordingOpen);
        CloseRecordFile(true);
        EXPECT_FALSE(std::filesystem::exists(disk / "none.wav"));
    }
}

INSTANTIATE_TEST_SUITE_P(WavRecording, WavOnAFullDisk,
                         testing::Values(TDiskKind::SmallDisk, TDiskKind::FileSizeLimit),
                         [](const testing::TestParamInfo<TDiskKind>& info) {
                             return std::string(DiskKindName(info.param));
                         });

TEST_F(WavRecording, ASplitThatFillsTheDiskKeepsTheFullFileAndBeginsNoEmptyOne) {
    // The disk fills exactly at the end of the first split file (26 pages of 4096 bytes take
    // 44 + 100 x 1024): the next file cannot even take its header. A file-size limit holds for
    // each file alone, so only a disk of its own shows this.
    TFillingDisk disk(TDiskKind::SmallDisk, 26 * TFillingDisk::Page);
    if (!disk.Available()) GTEST_SKIP() << disk.Missing();
    BeginSplitRecording(*form, disk / "rec");
    const auto block = Block(9);
    int blocks = 0;
    for (; blocks < 1000; ++blocks)
        if (!WriteRecordBlock(block.data(), 1024)) break;
    EXPECT_EQ(blocks, 99) << "the 100th block fills the first file, whose successor fails";
    CloseRecordFile(true);

    const Bytes first = ReadFile(disk / "rec00000.wav");
    ASSERT_EQ(first.size(), 44u + 102400);
    EXPECT_EQ(LE32(first, 40), 102400u);
    EXPECT_EQ(LE32(first, 4), 102400u + 36);
    EXPECT_FALSE(std::filesystem::exists(disk / "rec00001.wav"));
}

// ---------------------------------------------------------------------------------------------
// Opening a file for replay

using WavReplayOpen = WavTest;

TEST_F(WavReplayOpen, A16BitFileOpensAndTheCaptionSaysSo) {
    const std::string path = folder / "tone.wav";
    WriteFile(path, MakeWav({.samples = Samples16(1000, [](int k) { return k; })}));
    ASSERT_EQ(OpenReplayFile(path), 0);
    EXPECT_TRUE(Replaying);
    EXPECT_FALSE(ReplayEightBit);
    EXPECT_EQ(ReplaySampleCount, 1000);
    EXPECT_TRUE(boxes.Shown().empty());
    const auto actions = form->Actions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].name, "SetMainCaption");
    EXPECT_EQ(actions[0].argument, "Tovi V2 - build 056, Input Source =  - Reading from " + path +
                                       ", 1000 samples         Settings Loaded = Last Used");
    EXPECT_EQ(actions[1].name, "SetFastCWEnabled");
    EXPECT_EQ(actions[1].argument, "false");

    form->ReplayPath = path;
    form->SetName = "Night";
    form->ClearActions();
    CloseReplayFile();
    EXPECT_FALSE(Replaying);
    EXPECT_TRUE(form->ReplayPath.empty());
    EXPECT_EQ(form->Actions().front().argument,
              "Tovi V2 - build 056, Input Source =   Settings Loaded = Night");
    EXPECT_EQ(form->Actions().back().name, "SetFastCWEnabled");
    EXPECT_EQ(form->Actions().back().argument, "true");
}

TEST_F(WavReplayOpen, AnEightBitFileCountsOneSamplePerByte) {
    const std::string path = folder / "eight.wav";
    WriteFile(path, MakeWav({.blockAlign = 1, .samples = Bytes(700, 128)}));
    ASSERT_EQ(OpenReplayFile(path), 0);
    EXPECT_TRUE(ReplayEightBit);
    EXPECT_EQ(ReplaySampleCount, 700);
}

TEST_F(WavReplayOpen, ExtendedFmtAndOtherChunksBeforeDataAreSkipped) {
    struct Case {
        const char* name;
        WavSpec spec;
    };
    const Bytes samples = Samples16(600, [](int k) { return 3 * k - 900; });
    const Case cases[] = {
        {"fmt of 18 bytes and LIST",
         {.fmtSize = 18, .chunksBeforeData = {{"LIST", Bytes(26, 'x')}}, .samples = samples}},
        {"fmt of 40 bytes", {.fmtSize = 40, .samples = samples}},
        {"odd-sized chunk and its pad byte",
         {.chunksBeforeData = {{"note", Bytes(5, 'y')}, {"fact", Bytes(4, 0)}},
          .samples = samples}},
    };
    for (const auto& c : cases) {
        const std::string path = folder / "chunks.wav";
        WriteFile(path, MakeWav(c.spec));
        ASSERT_EQ(OpenReplayFile(path), 0) << c.name;
        EXPECT_EQ(ReplaySampleCount, 600) << c.name;
        // The file is left at the first sample.
        Ipp16s first[2];
        ASSERT_EQ(std::fread(first, 2, 2, ReplayFile.get()), 2u);
        EXPECT_EQ(first[0], -900) << c.name;
        EXPECT_EQ(first[1], -897) << c.name;
        CloseReplayFile();
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(WavReplayOpen, RefusedFilesGetTheirMessageAndStayClosed) {
    struct Case {
        const char* name;
        std::optional<Bytes> content; // none: no file at all
        std::string message;          // %s is the path
    };
    const Bytes samples = Samples16(600, [](int k) { return k; });
    Bytes notRiff = MakeWav({.samples = samples});
    notRiff[0] = 'X';
    Bytes shortFmt = MakeWav({.samples = samples});
    shortFmt[16] = 14;
    const Bytes headerOnly = MakeWav({});
    const Bytes noData(headerOnly.begin(), headerOnly.begin() + 36);
    const Case cases[] = {
        {"missing", std::nullopt, "%s : File not found"},
        {"not RIFF", notRiff, "%s : File in unsupported format"},
        {"8000 S/s", MakeWav({.rate = 8000, .samples = samples}),
         "%s : 8000 unsupported sample rate (must be 6000)"},
        {"48000 S/s", MakeWav({.rate = 48000, .samples = samples}),
         "%s : 48000 unsupported sample rate (must be 6000)"},
        {"16-bit stereo", MakeWav({.blockAlign = 4, .channels = 2, .samples = samples}),
         "%s : Unsupported sample format"},
        {"block align 3", MakeWav({.blockAlign = 3, .channels = 1, .samples = samples}),
         "%s : Unsupported sample format"},
        {"fmt shorter than 16 bytes", shortFmt, "%s : File in unsupported format"},
        {"empty", Bytes{}, "%s : File in unsupported format"},
        {"no data chunk", noData, "%s : No data chunk found, file in unsupported format"},
    };
    for (const auto& c : cases) {
        const std::string path = folder / "refused.wav";
        std::filesystem::remove(path);
        if (c.content) WriteFile(path, *c.content);
        boxes.Clear();
        form->ClearActions();
        EXPECT_EQ(OpenReplayFile(path), 1) << c.name;
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, path);
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].text, expected) << c.name;
        EXPECT_EQ(shown[0].caption, "Tovi V2");
        EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_FALSE(Replaying) << c.name;
        EXPECT_EQ(ReplayFile, nullptr) << c.name;
        EXPECT_TRUE(form->Actions().empty()) << c.name << ": the caption is left alone";
    }
}

TEST_F(WavReplayOpen, ARefusedFileLeavesARunningReplayAsItWas) {
    const std::string good = folder / "good.wav", bad = folder / "bad.wav";
    WriteFile(good, MakeWav({.samples = Samples16(600, [](int k) { return k; })}));
    WriteFile(bad, MakeWav({.rate = 11025, .samples = Bytes(10, 0)}));
    ASSERT_EQ(OpenReplayFile(good), 0);
    EXPECT_EQ(OpenReplayFile(bad), 1);
    EXPECT_TRUE(Replaying);
    EXPECT_NE(ReplayFile, nullptr);
}

TEST_F(WavReplayOpen, TruncatedAndCorruptedHeadersNeverHangOrCrash) {
    const Bytes good = MakeWav({.fmtSize = 18,
                                .chunksBeforeData = {{"LIST", Bytes(30, 'z')}},
                                .samples = Samples16(600, [](int k) { return k; })});
    const std::size_t dataHeaderEnd = 20 + 18 + 8 + 30 + 8;
    // Every truncation: refused until the data chunk's header is whole.
    for (std::size_t length = 0; length <= dataHeaderEnd + 4; ++length) {
        const std::string path = folder / "cut.wav";
        WriteFile(path, Bytes(good.begin(), good.begin() + length));
        EXPECT_EQ(OpenReplayFile(path), length >= dataHeaderEnd ? 0 : 1) << "length " << length;
        CloseReplayFile();
    }
    // Chunk sizes that lie (huge, past the end, odd, too small): the search lands in the LIST
    // text or the samples, whose sizes run past the end, so no data chunk is found.
    const std::size_t listSize = 20 + 18 + 4;
    for (std::uint32_t size : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1000000u, 31u, 0u, 1u}) {
        Bytes bad = good;
        for (int k = 0; k < 4; ++k)
            bad[listSize + k] = (size >> (8 * k)) & 0xFF;
        const std::string path = folder / "lies.wav";
        WriteFile(path, bad);
        EXPECT_EQ(OpenReplayFile(path), 1) << "LIST size " << size;
        CloseReplayFile();
    }
    // A fmt size past the end, and bytes of every value over the header.
    for (std::uint32_t fmt : {0xFFFFu, 0xFFFFFFF0u, 0x10000u}) {
        Bytes bad = good;
        for (int k = 0; k < 4; ++k)
            bad[16 + k] = (fmt >> (8 * k)) & 0xFF;
        WriteFile(folder / "fmt.wav", bad);
        EXPECT_EQ(OpenReplayFile(folder / "fmt.wav"), 1) << "fmt size " << fmt;
    }
    for (std::size_t at = 36; at < dataHeaderEnd; ++at)
        for (unsigned char v : {0x00, 0x7F, 0xFF}) {
            Bytes bad = good;
            bad[at] = v;
            WriteFile(folder / "flip.wav", bad);
            OpenReplayFile(folder / "flip.wav");
            CloseReplayFile();
        }
}

TEST_F(WavReplayOpen, AFolderIsNotReplayed) {
    EXPECT_EQ(OpenReplayFile(folder.path().string()), 1);
    EXPECT_FALSE(Replaying);
}

TEST_F(WavReplayOpen, ANamedPipeOrDeviceIsRefusedWithoutWaitingForAWriter) {
    const std::string pipe = folder / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        boxes.Clear();
        std::atomic<bool> done{false};
        int result = -1;
        std::thread opener([&] {
            result = OpenReplayFile(path);
            done = true;
        });
        const bool returned = PumpUntil([&] { return done.load(); }, 5000);
        if (!returned) {
            // An opener stuck waiting for a writer is let go, so that the test can end.
            const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            PumpUntil([&] { return done.load(); }, 5000);
            if (writer >= 0) close(writer);
        }
        opener.join();
        EXPECT_TRUE(returned) << "opening blocked";
        EXPECT_EQ(result, 1);
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, path + " : File in unsupported format");
        EXPECT_FALSE(Replaying);
        EXPECT_EQ(ReplayFile, nullptr);
    }
}

TEST_F(WavReplayOpen, ALongPathKeepsItsEndInMessagesAndCaption) {
    // Far longer than any fixed buffer a message might be cut to: 8 folders of 200 characters.
    std::string longFolder = folder.path().string();
    for (char c = 'a'; c < 'a' + 8; ++c)
        longFolder += "/" + std::string(200, c);
    ASSERT_TRUE(std::filesystem::create_directories(longFolder));

    const std::string missing = longFolder + "/missing.wav";
    EXPECT_EQ(OpenReplayFile(missing), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, missing + " : File not found");

    boxes.Clear();
    const std::string slow = longFolder + "/slow.wav";
    WriteFile(slow, MakeWav({.rate = 8000, .samples = Bytes(10, 0)}));
    EXPECT_EQ(OpenReplayFile(slow), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, slow + " : 8000 unsupported sample rate (must be 6000)");

    const std::string tone = longFolder + "/tone.wav";
    WriteFile(tone, MakeWav({.samples = Samples16(600, [](int k) { return k; })}));
    form->ClearActions();
    ASSERT_EQ(OpenReplayFile(tone), 0);
    EXPECT_EQ(form->Caption, "Tovi V2 - build 056, Input Source =  - Reading from " + tone +
                                 ", 600 samples         Settings Loaded = Last Used");
}

} // namespace
