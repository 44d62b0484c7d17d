// The replay thread TGetBuffer, with the test thread as the GUI thread.
#include "File_io.h"

#include "Dialogs.h"
#include "WavFiles.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

class ReplayThread : public SignalChainTest {
protected:
    // Asks for one block, waits for its announcement and takes it as the processing thread does.
    std::vector<Ipp16s> NextBlock() {
        SetEvent(form->WavReadEvent);
        if (!SamplesReady()) return {};
        std::vector<Ipp16s> block(512);
        if (!TakeReplayBlock(block.data())) return {};
        return block;
    }
};

TEST_F(ReplayThread, AThousandSamplesGiveOneBlockAndThenTheReplayEnds) {
    StartReplay(MakeWav({.samples = Samples16(1000, [](int k) { return 7 * k - 3000; })}));
    form->FullSpeedReplay = 0;

    const auto block = NextBlock();
    ASSERT_EQ(block.size(), 512u);
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ(block[k], 7 * k - 3000) << k;
    EXPECT_EQ(ReplayBlockCount, 1);
    EXPECT_EQ(ReplayedSamples, 512);
    EXPECT_TRUE(form->Actions().empty());

    // The second read finds 488 samples: the short block is dropped and the replay ends.
    form->FullSpeedReplay = 1;
    SetEvent(form->WavReadEvent);
    ASSERT_TRUE(PumpUntilFinished(*replay));
    EXPECT_EQ(WaitForSingleObject(form->SamplesReadyEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(ReplayBlockCount, 1);
    EXPECT_FALSE(Replaying);
    EXPECT_EQ(ReplayFile, nullptr);
    EXPECT_TRUE(form->ReplayPath.empty());
    EXPECT_EQ(form->FullSpeedReplay, 0);

    const std::vector<std::string> expected = {"SetFFT_TimerEnabled", "SetWavReadTimerEnabled",
                                               "SetMainCaption",      "SetFastCWEnabled",
                                               "SetBNormalDown",      "SetBFullDown"};
    EXPECT_EQ(form->Names(), expected);
    for (const auto& action : form->Actions()) {
        EXPECT_TRUE(action.inMainThread) << action.name;
        if (action.name == "SetFFT_TimerEnabled" || action.name == "SetWavReadTimerEnabled" ||
            action.name == "SetBFullDown") {
            EXPECT_EQ(action.argument, "false") << action.name;
        }
        if (action.name == "SetFastCWEnabled" || action.name == "SetBNormalDown") {
            EXPECT_EQ(action.argument, "true") << action.name;
        }
    }
    EXPECT_EQ(form->Actions()[2].argument,
              "Tovi V2 - build 056, Input Source =   Settings Loaded = Last Used");
}

TEST_F(ReplayThread, ChunksAfterTheSamplesAreNotReplayed) {
    // 600 samples followed by a chunk of 1000 bytes: one block, then the replay ends with the
    // data chunk. A data size of 0 (a recording that was never closed) reads to the file's end.
    struct Case {
        const char* name;
        long long dataSize; // -1: the samples' length
        int blocks;
    };
    for (const Case c : {Case{"sized", -1, 1}, Case{"size 0", 0, 2}}) {
        SCOPED_TRACE(c.name);
        Bytes file =
            MakeWav({.samples = Samples16(600, [](int k) { return k; }), .dataSize = c.dataSize});
        PutId(file, "LIST");
        Put32(file, 1000);
        file.insert(file.end(), 1000, 'x');
        StartReplay(file);
        for (int b = 0; b < c.blocks; ++b) {
            const auto block = NextBlock();
            ASSERT_EQ(block.size(), 512u);
            EXPECT_EQ(block[0], b == 0 ? 0 : 512) << b;
        }
        SetEvent(form->WavReadEvent);
        ASSERT_TRUE(PumpUntilFinished(*replay));
        EXPECT_EQ(ReplayBlockCount, c.blocks);
        EXPECT_FALSE(Replaying);
        replay.reset();
        ReplayBlockCount = 0;
    }
}

TEST_F(ReplayThread, ThreeBlocksCount1536Samples) {
    StartReplay(MakeWav({.samples = Samples16(2000, [](int k) { return k; })}));
    for (int b = 0; b < 3; ++b) {
        const auto block = NextBlock();
        ASSERT_EQ(block.size(), 512u);
        EXPECT_EQ(block[0], 512 * b);
    }
    EXPECT_EQ(ReplayedSamples, 1536);
    EXPECT_EQ(ReplayBlockCount, 3);
}

TEST_F(ReplayThread, EightBitSamplesAreWidened) {
    Bytes samples(600);
    for (int k = 0; k < 600; ++k)
        samples[k] = static_cast<unsigned char>(k % 256);
    StartReplay(MakeWav({.blockAlign = 1, .samples = samples}));
    const auto block = NextBlock();
    ASSERT_EQ(block.size(), 512u);
    EXPECT_EQ(block[0], -32640);
    EXPECT_EQ(block[128], 0);
    EXPECT_EQ(block[255], 32385);
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ(block[k], (k % 256) * 255 - 32640);
}

TEST_F(ReplayThread, TheNextBlockWaitsUntilTheLastWasTaken) {
    StartReplay(MakeWav({.samples = Samples16(4096, [](int k) { return k; })}));
    SetEvent(form->WavReadEvent);
    ASSERT_TRUE(SamplesReady());
    // A second request while the first block is still waiting must not overwrite it.
    SetEvent(form->WavReadEvent);
    EXPECT_FALSE(SamplesReady(300));
    EXPECT_EQ(ReplayBlockCount, 1);
    std::vector<Ipp16s> block(512);
    ASSERT_TRUE(TakeReplayBlock(block.data()));
    EXPECT_EQ(block[0], 0);
    ASSERT_TRUE(SamplesReady());
    ASSERT_TRUE(TakeReplayBlock(block.data()));
    EXPECT_EQ(block[0], 512);
    EXPECT_FALSE(TakeReplayBlock(block.data())) << "each block is taken once";
}

TEST_F(ReplayThread, AtFullSpeedTheGuiThreadRunsTheProcessingStep) {
    StartReplay(MakeWav({.samples = Samples16(3000, [](int k) { return k; })}));
    form->Clock.Hour = 12;
    form->Clock.Minute = 34;
    form->Clock.Second = 56;
    form->FullSpeedReplay = 1;
    ASSERT_EQ(NextBlock().size(), 512u);
    ASSERT_TRUE(PumpUntil([&] { return form->Count("DoProcess") == 1; }));
    EXPECT_TRUE(form->Actions().back().inMainThread);
    EXPECT_EQ(form->LineTime.Hour, 12);
    EXPECT_EQ(form->LineTime.Minute, 34);
    EXPECT_EQ(form->LineTime.Second, 56);

    // A mode change that begins after the block was read leaves the step out. The test thread
    // serves no hand-over until the block is announced, so the replay thread is held at its
    // GUI step while the mode change begins.
    form->Clock.Second = 57;
    SetEvent(form->WavReadEvent);
    ASSERT_EQ(WaitForSingleObject(form->SamplesReadyEvent, 10000), WAIT_OBJECT_0);
    ModeChanging = true;
    EXPECT_TRUE(PumpUntil([&] { return form->LineTime.Second == 57; }));
    ModeChanging = false;
    EXPECT_EQ(form->Count("DoProcess"), 1);
    std::vector<Ipp16s> block(512);
    EXPECT_TRUE(TakeReplayBlock(block.data()));
    EXPECT_EQ(block[0], 512);
}

TEST_F(ReplayThread, NothingIsReadWhileTheModeChanges) {
    StartReplay(MakeWav({.samples = Samples16(3000, [](int k) { return k; })}));
    ModeChanging = true;
    SetEvent(form->WavReadEvent);
    EXPECT_FALSE(SamplesReady(200));
    ModeChanging = false;
    const auto block = NextBlock();
    ASSERT_EQ(block.size(), 512u);
    EXPECT_EQ(block[0], 0);
}

TEST_F(ReplayThread, TheQuitEventEndsTheThreadAndLeavesTheFileOpen) {
    StartReplay(MakeWav({.samples = Samples16(3000, [](int k) { return k; })}));
    ASSERT_EQ(NextBlock().size(), 512u);
    SetEvent(form->GetBufferQuitEvent);
    ASSERT_TRUE(PumpUntilFinished(*replay));
    EXPECT_TRUE(Replaying);
    EXPECT_NE(ReplayFile, nullptr);
    EXPECT_TRUE(form->Actions().empty());

    // The next start reads on from where the last one stopped.
    replay = std::make_unique<TGetBuffer>(false);
    replay->Start();
    const auto block = NextBlock();
    ASSERT_EQ(block.size(), 512u);
    EXPECT_EQ(block[0], 512);
}

} // namespace
