#include "QueBuffer.h"

#include "Dohilbert.h"
#include "Downshift.h"
#include "File_io.h"
#include "MainState.h"
#include "SoundBuffers.h"

#include <cmath>
#include <mutex>

int Stage1Count = 0, Stage2Count = 0;
HalfBandDecimator FirstDecimator, SecondDecimator;

namespace {

// The working blocks, made once: nothing is allocated per block. Aligned for the transforms.
alignas(64) Ipp32f InputBlock[QueBlockSamples];
alignas(64) Ipp16s ReplayCopy[QueBlockSamples];
alignas(64) Ipp32fc AnalyticBlock[QueBlockSamples];
alignas(64) Ipp64fc ShiftedBlock[QueBlockSamples];
alignas(64) Ipp32fc ScaledBlock[QueBlockSamples];
alignas(64) Ipp32fc Stage1Block[QueBlockSamples]; // filled a part per wake-up
alignas(64) Ipp32fc Stage2Block[QueBlockSamples];
alignas(64) Ipp32f ProcessedBlock[QueBlockSamples];
alignas(64) Ipp16s RecordBlock[QueBlockSamples];

constexpr const char* WavWriteError =
    "Errors occurred while writing WAV file\t\t\t\t\t\n WAV recording has been shut down";

void stopRecordingControls() {
    TThread::Synchronize(nullptr, [] { MainForm->BStopClick(nullptr); });
}

// Writes the block to the recording when one runs. Only the 6000 S/s stream goes into a file
// whose header states 6000 S/s: the 12000 S/s stream of CW (NDB) stops the recording instead,
// and the Res modes record their stream before the second cascade.
void recordBlock(const Ipp32f* processed) {
    ConvertRecordBlock(processed, RecordBlock, QueBlockSamples);
    if (MainForm->WavState != 2) return;
    if (MainForm->QRSMode == 4) {
        stopRecordingControls();
        return;
    }
    if (!WriteRecordBlock(RecordBlock, sizeof RecordBlock)) {
        CloseRecordFile(true);
        WarnBox(WavWriteError);
        stopRecordingControls();
    }
}

// Feeds one block to a cascade, whose output is collected a part per wake-up; true when the
// collected block is whole, its real parts then being the processed block.
bool collect(HalfBandDecimator& cascade, const Ipp32fc* block, Ipp32fc* collected, int& count,
             int decimation) {
    // A factor changed without the mode-change pause must not place a part past the block.
    if (count >= decimation) count = 0;
    const int part = decimation > 0 ? QueBlockSamples / decimation : 0;
    cascade(reinterpret_cast<const float*>(block),
            reinterpret_cast<float*>(collected + count * part), 2 * QueBlockSamples, decimation);
    if (++count < decimation) return false;
    count = 0;
    for (int k = 0; k < QueBlockSamples; ++k)
        ProcessedBlock[k] = collected[k].re;
    return true;
}

void smoothLevel(double level, double blocks) {
    SmoothedLevel = (SmoothedLevel.load() * (blocks - 1) + level) / blocks;
}

// Card input up to the processed block; false while the first cascade still collects.
bool cardBlock() {
    Ipp32f largest = 0;
    {
        std::lock_guard lock(MainForm->FifoLock);
        if (!BuffersAllocated || !Fifo || !Fifo->Get(InputBlock, QueBlockSamples)) return false;
        ippsMax_32f(InputBlock, QueBlockSamples, &largest);
        DoHilbert(InputBlock, AnalyticBlock, QueBlockSamples);
    }
    const float product = 1000.0f * largest; // full scale reads 1000
    smoothLevel(std::trunc(std::fabs(static_cast<double>(product)) + 0.5), 64);

    DoDownshift(AnalyticBlock, ShiftedBlock, SampleRate, ShiftFreq);
    const int decimation = Decim1;
    // Makes up for the cascade's loss of level at each decimation.
    const float gain = static_cast<float>(100 * std::log(200.0 * decimation));
    for (int k = 0; k < QueBlockSamples; ++k) {
        ScaledBlock[k].re = static_cast<float>(ShiftedBlock[k].re * gain);
        ScaledBlock[k].im = static_cast<float>(ShiftedBlock[k].im * gain);
    }
    return collect(FirstDecimator, ScaledBlock, Stage1Block, Stage1Count, decimation);
}

// A replayed block (16-bit, at 6000 S/s already); false when no new block was handed over.
bool replayBlock() {
    if (!TakeReplayBlock(ReplayCopy)) return false;
    Ipp16s largest = 0;
    ippsMax_16s(ReplayCopy, QueBlockSamples, &largest);
    smoothLevel(std::trunc(std::fabs(largest + 0.5) * 2), 16);
    ippsConvert_16s32f(ReplayCopy, ProcessedBlock, QueBlockSamples);
    return true;
}

// The Res modes' second cascade; false while it still collects.
bool resBlock() {
    DoHilbert(ProcessedBlock, Stage1Block, QueBlockSamples);
    return collect(SecondDecimator, Stage1Block, Stage2Block, Stage2Count, Decim2);
}

void putIntoFftRing() {
    bool put = false;
    {
        std::lock_guard lock(MainForm->FFTRingLock);
        // The buffers may have been released since the caller looked: the block is dropped.
        if (!BuffersAllocated || !FftRing) return;
        put = FftRing->Put(ProcessedBlock, QueBlockSamples);
        if (put) {
            NewUdpData = true;
            NewLogData = true;
        }
    }
    if (!put) {
        // Shown after leaving the lock: the GUI thread may need the ring while the box is up.
        WarnBox("Errors quueing the FFT buffer");
        TThread::Queue(nullptr, [] {
            MainForm->EndsOnFailure(ExitStatusFailure, "the FFT buffer could not take a block");
            MainForm->Close();
            MainForm->ApplicationTerminate();
        });
        return;
    }
    NewFFTData = true;
}

} // namespace

void ConvertRecordBlock(const Ipp32f* processed, Ipp16s* record, int n) {
    ippsConvert_32f16s_Sfs(processed, record, n, ippRndFinancial, -3);
}

void ProcessInputBlock() {
    if (Exiting) return;
    const bool replay = !MainForm->ReplayPath.empty();
    if (ModeChanging || !BuffersAllocated) {
        Stage1Count = 0;
        // A replayed block is dropped, so that the replay thread can read on.
        if (replay) TakeReplayBlock(ReplayCopy);
        return;
    }

    if (!(replay ? replayBlock() : cardBlock())) return;
    recordBlock(ProcessedBlock);
    if (ResMode && !resBlock()) return;

    if (ModeChanging || !BuffersAllocated) return; // dropped from the spectrum
    putIntoFftRing();
}

TQueBuffer::TQueBuffer(bool CreateSuspended) : TThread(CreateSuspended) {
    ResetEvent(MainForm->SamplesReadyEvent);
    ResetEvent(MainForm->QueQuitEvent);
    NewFFTData = false;
    SetPriority(tpHighest);
}

void TQueBuffer::Execute() {
    Stage1Count = 0;
    Stage2Count = 0;
    const HANDLE events[2] = {MainForm->QueQuitEvent, MainForm->SamplesReadyEvent};
    for (;;) {
        if (WaitForMultipleObjects(2, events, false, INFINITE) != WAIT_OBJECT_0 + 1) return;
        ProcessInputBlock();
    }
}
