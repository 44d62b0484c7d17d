// The processing thread's work: one wake-up at a time in the test thread, and the thread itself
// for the hand-over of its window actions.
#include "QueBuffer.h"

#include "ComputeSpectrum.h"
#include "Dialogs.h"
#include "File_io.h"
#include "Oscillator.h"
#include "SoundBuffers.h"
#include "WavFiles.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// Builds one block of a sine whose phase runs on from block to block. Sample k of block index sits
// at overall position index * QueBlockSamples + k, so consecutive indices give one unbroken tone
// at hz for the given rate.
std::vector<float> SineBlock(int index, double hz, double rate, double amplitude = 0.5) {
    std::vector<float> b(QueBlockSamples);
    for (int k = 0; k < QueBlockSamples; ++k)
        b[k] = static_cast<float>(amplitude *
                                  std::sin(2 * M_PI * hz * (index * QueBlockSamples + k) / rate));
    return b;
}

// Returns the last QueBlockSamples of the ring, which is read oldest first, so this is the block
// put most recently. The read is done under FFTRingLock so the processing side cannot change the
// ring partway through.
std::vector<float> NewestRingBlock() {
    std::vector<float> all(FftRing->Size());
    std::lock_guard lock(MainForm->FFTRingLock);
    FftRing->ReadAll(all.data());
    return std::vector<float>(all.end() - QueBlockSamples, all.end());
}

class Processing : public SignalChainTest {
protected:
    // Each test starts from fresh buffers sized for a 2048-point spectrum (SpecSize is set before
    // AllocBuffers). It uses a 48000 S/s card reduced by 8 to 6000 S/s, the second cascade off, no
    // frequency shift, and zeroed counters, flags and recorded window actions.
    void SetUp() override {
        SignalChainTest::SetUp();
        FreeBuffers();
        SpecSize = 2048;
        ASSERT_TRUE(AllocBuffers());
        Decim1 = 8;
        Decim2 = 16;
        ResMode = false;
        SampleRate = 48000;
        ShiftFreq = 0;
        form->QRSMode = 5;
        Stage1Count = Stage2Count = 0;
        ClearFlags();
        SmoothedLevel = 0;
        form->ClearActions();
    }
    void TearDown() override {
        SignalChainTest::TearDown();
        FreeBuffers();
    }

    static void ClearFlags() { NewFFTData = NewLogData = NewUdpData = false; }

    // An ASSERT failure here only returns from this helper, and the caller runs on.
    static void PutCardBlock(const std::vector<float>& block) {
        std::lock_guard lock(MainForm->FifoLock);
        ASSERT_TRUE(Fifo->Put(block.data(), QueBlockSamples));
    }

    // One sound-card block through one wake-up.
    void CardWakeUp(int index = 0, double hz = 1000) {
        // The index only sets the sine's phase, so rising indices give one continuous tone. The
        // block is built at StreamRate so it matches the card rate the test set.
        PutCardBlock(SineBlock(index, hz, StreamRate));
        ProcessInputBlock();
    }

    // One replayed block through one wake-up: the replay thread reads it, this thread takes it.
    void ReplayWakeUp() {
        // Setting WavReadEvent makes the replay thread read a block, and SamplesReady waits for
        // its announcement, so ProcessInputBlock finds a block waiting.
        SetEvent(form->WavReadEvent);
        ASSERT_TRUE(SamplesReady());
        ProcessInputBlock();
    }
};

TEST_F(Processing, ProcessedBlocksComeAtTheDecimationCadence) {
    // The card rate is 6000 * decim1 S/s, so decim1 card blocks make one 6000 S/s block. Res
    // multiplies by the second cascade's 16: 8 * 16 = 128 card blocks, or 16 replayed blocks.
    // Without Res a replayed block is processed at each wake-up.
    struct Case {
        const char* name;
        bool wav;
        int decim1;
        bool res;
        int wakeUpsPerBlock;
    };
    for (const Case c :
         {Case{"card 48000 S/s, QRSS", false, 8, false, 8},
          Case{"card 24000 S/s", false, 4, false, 4}, Case{"card 192000 S/s", false, 32, false, 32},
          Case{"card 48000 S/s, Res", false, 8, true, 128}, Case{"WAV", true, 8, false, 1},
          Case{"WAV, Res", true, 8, true, 16}}) {
        SCOPED_TRACE(c.name);
        // TearDown and SetUp give each case fresh buffers and counters, so the cadence is counted
        // from zero.
        TearDown();
        SetUp();
        Decim1 = c.decim1;
        StreamRate = 6000 * c.decim1;
        ResMode = c.res;
        if (c.wav)
            StartReplay(MakeWav({.samples = Samples16(40 * 512, [](int k) { return k % 3000; })}));
        std::vector<int> flagged;
        for (int wake = 1; wake <= 2 * c.wakeUpsPerBlock; ++wake) {
            if (c.wav)
                ReplayWakeUp();
            else
                CardWakeUp(wake);
            // All three flags are raised together for a processed block. Clearing them lets the
            // next processed block be seen at its own wake-up.
            if (NewFFTData) {
                flagged.push_back(wake);
                EXPECT_TRUE(NewLogData);
                EXPECT_TRUE(NewUdpData);
                ClearFlags();
            }
        }
        // Two processed blocks arrive, each at the end of its group of wake-ups: decim1 8 flags
        // wake-ups 8 and 16, and card Res flags 128 and 256.
        EXPECT_EQ(flagged, (std::vector<int>{c.wakeUpsPerBlock, 2 * c.wakeUpsPerBlock}));
    }
}

TEST_F(Processing, CardSamplesAreScaledByTheGainOfTheirDecimation) {
    // A constant passes the analytic signal, the cascade (unity gain at 0 Hz) and the base band
    // unchanged, so after the start-up transient the processed samples are the constant times
    // the gain 100 ln(200 Decim1).
    struct Case {
        int decim1;
        double gain;
    };
    const float constant = 0.01f;
    // The gains follow 100 ln(200 Decim1): Decim1 4 gives 100 ln 800 = 668.46, and each doubling
    // adds 100 ln 2 = 69.31.
    for (const Case c : {Case{4, 668.46}, Case{8, 737.78}, Case{16, 807.09}, Case{32, 876.41}}) {
        SCOPED_TRACE(c.decim1);
        TearDown();
        SetUp();
        Decim1 = c.decim1;
        // 2 * Decim1 wake-ups make two processed blocks. Only the second, read as the newest, is
        // checked.
        for (int wake = 0; wake < 2 * c.decim1; ++wake) {
            PutCardBlock(std::vector<float>(QueBlockSamples, constant));
            ProcessInputBlock();
        }
        ASSERT_TRUE(NewFFTData);
        const auto newest = NewestRingBlock();
        // Every 37th sample is enough to see a constant, and the tolerance of 0.02 absorbs float
        // rounding.
        for (int k = 0; k < QueBlockSamples; k += 37)
            EXPECT_NEAR(newest[k] / constant, c.gain, 0.02) << k;
    }
}

TEST_F(Processing, AReplayedBlockGoesIntoTheRingUnchanged) {
    // The ramp 5k - 4000 makes each sample's file position readable from its value.
    StartReplay(MakeWav({.samples = Samples16(2048, [](int k) { return 5 * k - 4000; })}));
    ReplayWakeUp();
    ReplayWakeUp();
    // After two wake-ups the newest block holds file samples 512 to 1023, stored as their 16-bit
    // values with no scaling.
    const auto newest = NewestRingBlock();
    for (int k = 0; k < QueBlockSamples; ++k)
        ASSERT_EQ(newest[k], 5.0f * (512 + k) - 4000) << k;
}

TEST_F(Processing, AThousandSampleReplayGivesOneProcessedBlock) {
    // 1000 samples make one whole 512-sample block and leave 488, too few for another.
    StartReplay(MakeWav({.samples = Samples16(1000, [](int k) { return k; })}));
    ReplayWakeUp();
    EXPECT_TRUE(NewFFTData);
    ClearFlags();
    // The second read ends the replay; a wake-up after it finds nothing to process.
    SetEvent(form->WavReadEvent);
    // Pumping serves the replay thread's GUI hand-overs until it finishes, and switching off the
    // read timer is one of them.
    ASSERT_TRUE(PumpUntilFinished(*replay));
    EXPECT_EQ(form->Count("SetWavReadTimerEnabled"), 1);
    EXPECT_FALSE(Replaying);
    // No block was announced, so this wake-up processes nothing and the block count stays at 1.
    ProcessInputBlock();
    EXPECT_FALSE(NewFFTData);
    EXPECT_EQ(ReplayBlockCount, 1);
}

TEST_F(Processing, LevelsAreMeasuredOnTheSignedLargestSample) {
    // Card: the largest value 0.25 reads 250 although -0.9 is further from zero.
    std::vector<float> card(QueBlockSamples, -0.9f);
    card[100] = 0.25f;
    PutCardBlock(card);
    ProcessInputBlock();
    // A card block's level is 1000 times its largest signed sample, weighted 1/64, so from zero it
    // reads 250 / 64.
    EXPECT_DOUBLE_EQ(SmoothedLevel, 250.0 / 64);
    PutCardBlock(card);
    ProcessInputBlock();
    // Each further block keeps 63/64 of the old level and adds the new 250 / 64.
    EXPECT_DOUBLE_EQ(SmoothedLevel, (250.0 / 64 * 63 + 250) / 64);

    // Replay: the largest sample 1000 reads 2001, smoothed over 16 blocks.
    SmoothedLevel = 0;
    // Replay smoothing weights a block by 1/16 instead of 1/64, so from zero the reading 2001
    // gives 2001 / 16.
    StartReplay(
        MakeWav({.samples = Samples16(1024, [](int k) { return k == 3 ? 1000 : -20000; })}));
    ReplayWakeUp();
    EXPECT_DOUBLE_EQ(SmoothedLevel, 2001.0 / 16);
}

TEST_F(Processing, RecordedSamplesAreEightTimesRoundedHalfAwayAndSaturated) {
    // Each input is multiplied by 8, rounded half away from zero and clipped to 16 bits. For
    // example, 100.0625 * 8 = 800.5 gives 801, -0.0625 * 8 = -0.5 gives -1, 0.05 * 8 = 0.4 gives
    // 0, 1.2 * 8 = 9.6 gives 10, and ±40000 clip to 32767 and -32768.
    const std::vector<float> in = {100.0625f, -0.0625f, 0.0625f,    5000.0f,
                                   -5000.0f,  0.05f,    -100.0625f, 1.2f};
    std::vector<Ipp16s> out(in.size());
    ConvertRecordBlock(in.data(), out.data(), static_cast<int>(in.size()));
    EXPECT_EQ(out, (std::vector<Ipp16s>{801, -1, 1, 32767, -32768, 0, -801, 10}));
}

TEST_F(Processing, TheProcessedBlockIsRecorded) {
    // WavState 2 with a RecordPath makes each processed block be written to the file.
    form->RecordPath = folder / "rec.wav";
    form->WavState = 2;
    // 16 wake-ups at Decim1 8 make two processed blocks, so the file holds a 44-byte header and 2
    // * 512 16-bit samples.
    for (int wake = 0; wake < 16; ++wake)
        CardWakeUp(wake);
    const auto newest = NewestRingBlock();
    CloseRecordFile(true);
    const Bytes file = ReadFile(folder / "rec.wav");
    ASSERT_EQ(file.size(), 44u + 2 * 1024);
    std::vector<Ipp16s> expected(QueBlockSamples);
    ConvertRecordBlock(newest.data(), expected.data(), QueBlockSamples);
    for (int k = 0; k < QueBlockSamples; ++k) {
        // The second block starts after the header and the first block's 1024 bytes. Samples are
        // little-endian, low byte first.
        const std::size_t at = 44 + 1024 + 2 * k;
        ASSERT_EQ(static_cast<Ipp16s>(file[at] | (file[at + 1] << 8)), expected[k]) << k;
    }
}

TEST_F(Processing, ResModesRecordTheStreamBeforeTheSecondCascade) {
    // The file's header states 6000 S/s, so it receives the 6000 S/s stream: one block per
    // processed 6000 S/s block, 16 for each 375 S/s block that reaches the ring.
    ResMode = true;
    form->RecordPath = folder / "res.wav";
    form->WavState = 2;
    // 17 blocks leave one over, so the replay is still running after 16 wake-ups. The values (k %
    // 200) - 100 still fit 16 bits after the factor 8.
    StartReplay(MakeWav({.samples = Samples16(17 * 512, [](int k) { return (k % 200) - 100; })}));
    for (int wake = 0; wake < 16; ++wake)
        ReplayWakeUp();
    EXPECT_TRUE(NewFFTData);
    CloseRecordFile(true);
    const Bytes file = ReadFile(folder / "res.wav");
    ASSERT_EQ(file.size(), 44u + 16 * 1024);
    // Sample k of the file is replayed sample k times 8, and 8191 is the last sample of the 16
    // blocks.
    for (int k : {0, 1, 150, 8191}) {
        const std::size_t at = 44 + 2 * k;
        EXPECT_EQ(static_cast<Ipp16s>(file[at] | (file[at + 1] << 8)), 8 * ((k % 200) - 100));
    }
}

TEST_F(Processing, ARecordingInCwIsStoppedAtTheNextProcessedBlock) {
    // In CW (QRSMode 4) with Decim1 4, the fourth wake-up gives the first processed block.
    form->QRSMode = 4;
    Decim1 = 4;
    StreamRate = 48000;
    form->RecordPath = folder / "cw.wav";
    form->WavState = 2;
    // BStopClick runs this handler, so the stop reaches the record file.
    form->OnBStopClick = [] { CloseRecordFile(true); };
    for (int wake = 0; wake < 3; ++wake)
        CardWakeUp(wake);
    EXPECT_EQ(form->Count("BStopClick"), 0);
    CardWakeUp(3);
    EXPECT_EQ(form->Count("BStopClick"), 1);
    EXPECT_EQ(form->WavState, 0);
    EXPECT_TRUE(NewFFTData) << "the block still reaches the spectrum";
    // The next processed block, at wake-up 7, finds the recording already stopped and clicks stop
    // no more.
    for (int wake = 4; wake < 8; ++wake)
        CardWakeUp(wake);
    EXPECT_EQ(form->Count("BStopClick"), 1);
    // The stop came before any sample was written, so the file was never created.
    EXPECT_FALSE(std::filesystem::exists(folder / "cw.wav")) << "nothing was written";
}

TEST_F(Processing, AWriteErrorShutsTheRecordingDownAndProcessingGoesOn) {
    // Writes to /dev/full fail, so the first processed block (8 wake-ups) meets a write error.
    form->RecordPath = "/dev/full";
    form->WavState = 2;
    for (int wake = 0; wake < 8; ++wake)
        CardWakeUp(wake);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].text,
        "Errors occurred while writing WAV file\t\t\t\t\t\n WAV recording has been shut down");
    // The error path shows one box, sets the record controls idle and clicks stop, in that order,
    // and the block still reaches the spectrum.
    EXPECT_EQ(form->Names(), (std::vector<std::string>{"ShowRecordControlsIdle", "BStopClick"}));
    EXPECT_EQ(form->WavState, 0);
    EXPECT_TRUE(NewFFTData);
}

TEST_F(Processing, AModeChangeDropsTheCollectedBlocksOfTheFirstCascade) {
    // Five card blocks sit in the first cascade, three short of the eight needed for a processed
    // block.
    for (int wake = 0; wake < 5; ++wake)
        CardWakeUp(wake);
    EXPECT_EQ(Stage1Count, 5);
    ModeChanging = true;
    // During a mode change the wake-up drops the collected blocks and leaves the new block in the
    // FIFO.
    CardWakeUp(5);
    EXPECT_EQ(Stage1Count, 0);
    ModeChanging = false;
    ProcessInputBlock(); // the block left in the FIFO
    // The block taken after the mode change plus wake-ups 6 to 12 make eight, one full processed
    // block, after which the count returns to 0.
    for (int wake = 6; wake < 13; ++wake)
        CardWakeUp(wake);
    EXPECT_TRUE(NewFFTData);
    EXPECT_EQ(Stage1Count, 0);
}

TEST_F(Processing, AReplayedBlockArrivingDuringAModeChangeIsDroppedAndTheReplayReadsOn) {
    StartReplay(MakeWav({.samples = Samples16(3 * 512, [](int k) { return k; })}));
    SetEvent(form->WavReadEvent);
    ASSERT_TRUE(SamplesReady());
    // An announced replayed block is taken during a mode change and dropped, so it is neither
    // processed nor left to be taken again.
    ModeChanging = true;
    ProcessInputBlock();
    ModeChanging = false;
    EXPECT_FALSE(NewFFTData);
    std::vector<Ipp16s> block(QueBlockSamples);
    EXPECT_FALSE(TakeReplayBlock(block.data())) << "the block was taken";
    // The replay reads on: the next block starts at sample 512, and the first block is lost.
    ReplayWakeUp();
    ASSERT_TRUE(NewFFTData);
    EXPECT_EQ(NewestRingBlock()[0], 512.0f);
}

TEST_F(Processing, NothingHappensWithoutAWholeBlockOrWithoutBuffers) {
    // 300 samples are fewer than a block, so the wake-up leaves them and measures no level.
    std::vector<float> part(300, 0.5f);
    {
        std::lock_guard lock(MainForm->FifoLock);
        Fifo->Put(part.data(), 300);
    }
    ProcessInputBlock();
    EXPECT_EQ(Stage1Count, 0);
    EXPECT_EQ(SmoothedLevel, 0);

    // Without buffers a wake-up does nothing.
    FreeBuffers();
    ProcessInputBlock();
    EXPECT_EQ(Stage1Count, 0);
    EXPECT_FALSE(NewFFTData);

    // While Exiting is set, even a whole block is not processed.
    Exiting = true;
    ASSERT_TRUE(AllocBuffers());
    CardWakeUp();
    EXPECT_EQ(Stage1Count, 0);
    Exiting = false;
}

TEST_F(Processing, AFailedRingPutEndsTheProgram) {
    {
        std::lock_guard lock(MainForm->FFTRingLock);
        // A ring of 256 refuses a 512-sample put. It is replaced under FFTRingLock like any other
        // ring access.
        FftRing = std::make_unique<TFFTRing>(256); // cannot take a block
    }
    // With Decim1 4 the fourth wake-up gives the first processed block, and its put fails.
    Decim1 = 4;
    for (int wake = 0; wake < 4; ++wake)
        CardWakeUp(wake);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Errors quueing the FFT buffer");
    // The failed put shows its box, then closes the window and terminates, and no new FFT data is
    // flagged.
    EXPECT_EQ(form->Names(), (std::vector<std::string>{"Close", "ApplicationTerminate"}));
    EXPECT_FALSE(NewFFTData);
}

// ---------------------------------------------------------------------------------------------
// From input samples to the spectrum line

class ToSpectrum : public Processing {
protected:
    // The number of display points passed to ComputeSpectrum; PowerH and PowerV are sized to four
    // times it.
    static constexpr int Points = 600;

    void SetUp() override {
        Processing::SetUp();
        // A zero setup pause lets ComputeSpectrum set the transform up without waiting, and
        // TearDown puts back 100 ms.
        SetSpectrumSetupPause(std::chrono::milliseconds(0));
        AverageFactor = 1;
        form->ProcessedRate = 6000;
        form->Priv = 0;
        form->PowerH.assign(Points * 4, 0);
        form->PowerV.assign(Points * 4, 0);
        // FFTRestart makes this first ComputeSpectrum set the transform up before any data
        // arrives.
        FFTRestart = true;
        ComputeSpectrum(*form, Points); // sets the transform up
    }
    void TearDown() override {
        SetSpectrumSetupPause(std::chrono::milliseconds(100));
        Processing::TearDown();
    }

    // The bin of the strongest magnitude of a fresh spectrum, and how far it stands out.
    std::pair<int, double> Peak() {
        // This needs a processed block in the ring. The strongest bin is sought over 1 to SpecSize
        // / 2, leaving out bin 0, and compared with the median of those bins, so a clean tone
        // stands out by a large factor.
        EXPECT_TRUE(NewFFTData);
        ComputeSpectrum(*form, Points);
        const int half = SpecSize / 2;
        int best = 1;
        for (int k = 1; k <= half; ++k)
            if (Magnitudes[k] > Magnitudes[best]) best = k;
        std::vector<float> sorted(Magnitudes.get() + 1, Magnitudes.get() + half + 1);
        // nth_element puts the value of rank half / 2 (512 of 1024) in place, the median, without
        // sorting everything.
        std::nth_element(sorted.begin(), sorted.begin() + half / 2, sorted.end());
        return {best, Magnitudes[best] / sorted[half / 2]};
    }
};

TEST_F(ToSpectrum, ACardToneLandsInItsBinAfterTheShiftTo150Hz) {
    // Centre 10000 Hz: the shift is 9850 Hz, and bin 60 of 2048 at 6000 S/s is 175.78125 Hz.
    const double binHz = 6000.0 / SpecSize;
    struct Case {
        int rate, decim1;
    };
    for (const Case c : {Case{48000, 8}, Case{192000, 32}}) {
        SCOPED_TRACE(c.rate);
        StreamRate = c.rate;
        SampleRate = c.rate;
        Decim1 = c.decim1;
        ShiftFreq = 10000 - 150;
        ComputeSpectrum(*form, Points); // a new shift sets the transform up again
        // For example, the tone at 9850 + 175.78125 = 10025.78125 Hz lands in bin 60 after the
        // shift.
        const double hz = ShiftFreq + 60 * binHz;
        // 6 * decim1 wake-ups make six processed blocks, 3072 samples at 6000 S/s, more than the
        // 2048 a transform reads.
        for (int wake = 0; wake < 6 * c.decim1; ++wake) {
            PutCardBlock(SineBlock(wake, hz, c.rate, 0.5));
            ProcessInputBlock();
        }
        const auto [bin, standsOut] = Peak();
        EXPECT_EQ(bin, 60);
        EXPECT_GT(standsOut, 1000);
    }
}

TEST_F(ToSpectrum, ABaseBandCardToneIsNotShifted) {
    ShiftFreq = 0;
    // Bin 300 is 300 * 2.9296875 = 878.90625 Hz, and with no shift the tone stays there.
    const double hz = 300 * 6000.0 / SpecSize;
    // 48 wake-ups at Decim1 8 give six processed blocks.
    for (int wake = 0; wake < 48; ++wake) {
        PutCardBlock(SineBlock(wake, hz, 48000, 0.5));
        ProcessInputBlock();
    }
    const auto [bin, standsOut] = Peak();
    EXPECT_EQ(bin, 300);
    EXPECT_GT(standsOut, 1000);
}

TEST_F(ToSpectrum, AReplayedToneLandsInItsBin) {
    const double hz = 250 * 6000.0 / SpecSize;
    // Replayed samples need no decimation. Five of the six blocks give 2560 samples, more than one
    // transform, and the replay is still running.
    StartReplay(MakeWav({.samples = Samples16(6 * 512, [&](int k) {
                             return std::lround(8000 * std::sin(2 * M_PI * hz * k / 6000));
                         })}));
    for (int wake = 0; wake < 5; ++wake)
        ReplayWakeUp();
    const auto [bin, standsOut] = Peak();
    EXPECT_EQ(bin, 250);
    EXPECT_GT(standsOut, 1000);
}

// ---------------------------------------------------------------------------------------------
// The thread

TEST_F(Processing, NewThreadsForgetSignalsLeftFromBefore) {
    // A stale quit would end a new thread at once; a stale block or FFT flag would be taken for
    // new input.
    const HANDLE events[] = {form->SamplesReadyEvent, form->QueQuitEvent, form->WavReadEvent,
                             form->GetBufferQuitEvent};
    // NewFFTData is set and every event signalled before the threads are made, so constructing the
    // two threads must clear them all.
    NewFFTData = true;
    for (HANDLE event : events)
        SetEvent(event);
    TQueBuffer processing(true);
    TGetBuffer replayThread(true);
    EXPECT_FALSE(NewFFTData);
    for (HANDLE event : events)
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

class ProcessingThread : public Processing {
protected:
    void SetUp() override {
        Processing::SetUp();
        // The thread runs on its own. TearDown sets QueQuitEvent and pumps hand-overs until the
        // thread finishes, so a thread waiting on the GUI thread can still end.
        thread = std::make_unique<TQueBuffer>(false);
        thread->Start();
    }
    void TearDown() override {
        SetEvent(form->QueQuitEvent);
        EXPECT_TRUE(PumpUntilFinished(*thread));
        thread.reset();
        Processing::TearDown();
    }

    // Announces one block and waits until the thread has taken it from the FIFO.
    void Announce(int index) {
        PutCardBlock(SineBlock(index, 1000, 48000));
        SetEvent(form->SamplesReadyEvent);
        // Waiting until the FIFO is empty shows the thread has taken this block before the next
        // one is put.
        ASSERT_TRUE(PumpUntil([&] {
            std::lock_guard lock(MainForm->FifoLock);
            return Fifo->Count() == 0;
        }));
    }

    std::unique_ptr<TQueBuffer> thread;
};

TEST_F(ProcessingThread, EightAnnouncedBlocksMakeOneProcessedBlock) {
    // Eight announced blocks at Decim1 8 make one processed block.
    for (int b = 0; b < 8; ++b)
        Announce(b);
    EXPECT_TRUE(PumpUntil([] { return NewFFTData.load(); }));
    SetEvent(form->QueQuitEvent);
    EXPECT_TRUE(PumpUntilFinished(*thread));
}

TEST_F(ProcessingThread, WindowActionsRunInTheGuiThread) {
    // The /dev/full recording fails at the first processed block, so its error box and stop must
    // come through the GUI thread.
    form->RecordPath = "/dev/full";
    form->WavState = 2;
    for (int b = 0; b < 8; ++b)
        Announce(b);
    ASSERT_TRUE(PumpUntil([&] { return form->Count("BStopClick") == 1; }));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].inMainThread);

    // A CW recording is then stopped at the next processed block (blocks 8 to 15), which gives the
    // second stop.
    form->QRSMode = 4;
    form->WavState = 2;
    form->RecordPath = folder / "cw.wav";
    for (int b = 8; b < 16; ++b)
        Announce(b);
    ASSERT_TRUE(PumpUntil([&] { return form->Count("BStopClick") == 2; }));
    for (const auto& action : form->Actions())
        EXPECT_TRUE(action.inMainThread) << action.name;
}

TEST_F(ProcessingThread, AFailedRingPutClosesTheWindowFromTheGuiThread) {
    {
        std::lock_guard lock(MainForm->FFTRingLock);
        // The 256-sample ring refuses the processed block, so the thread must hand the box, the
        // close and the terminate to the GUI thread.
        FftRing = std::make_unique<TFFTRing>(256);
    }
    for (int b = 0; b < 8; ++b)
        Announce(b);
    ASSERT_TRUE(PumpUntil([&] { return form->Count("ApplicationTerminate") == 1; }));
    EXPECT_EQ(form->Names(), (std::vector<std::string>{"Close", "ApplicationTerminate"}));
    for (const auto& action : form->Actions())
        EXPECT_TRUE(action.inMainThread) << action.name;
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].inMainThread);
}

TEST_F(ProcessingThread, TheQuitEventEndsTheThread) {
    // After the quit the thread no longer wakes, so a block announced next stays in the FIFO at
    // full size.
    SetEvent(form->QueQuitEvent);
    EXPECT_TRUE(PumpUntilFinished(*thread));
    // A block announced afterwards stays in the FIFO.
    PutCardBlock(SineBlock(0, 1000, 48000));
    SetEvent(form->SamplesReadyEvent);
    std::lock_guard lock(MainForm->FifoLock);
    EXPECT_EQ(Fifo->Count(), QueBlockSamples);
}

} // namespace
