#pragma once
// The processing thread: one input block of 512 samples per wake-up, from the sound card (made
// analytic, shifted, scaled and decimated to 6000 S/s, 12000 S/s in CW (NDB)) or from the WAV
// replay (already at 6000 S/s); in the Res modes decimated by 16 more; then recorded, put into
// the FFT ring and announced through the new-data flags.

#include "Classes.h"
#include "HalfBandDecimator.h"
#include "ipps.h"

constexpr int QueBlockSamples = 512;

// Blocks fed to each cascade since its last whole output block; reset when Execute begins.
extern int Stage1Count, Stage2Count;
// The two cascades: the card stream down to the processed rate, and the Res modes' 16 more.
extern HalfBandDecimator FirstDecimator, SecondDecimator;

// A processed block as it is recorded: x 8, rounded to nearest with halves away from zero and
// saturated to the 16-bit range.
void ConvertRecordBlock(const Ipp32f* processed, Ipp16s* record, int n);

// The work of one wake-up: takes one block (from the FIFO or the replay hand-over) and carries
// it as far as it goes. Runs in the processing thread only; TQueBuffer calls it once for every
// SamplesReadyEvent.
void ProcessInputBlock();

class TQueBuffer : public TThread {
public:
    // Resets SamplesReadyEvent and QueQuitEvent and clears NewFFTData; asks for the highest
    // thread priority below time-critical.
    explicit TQueBuffer(bool CreateSuspended);

protected:
    void Execute() override;
};
