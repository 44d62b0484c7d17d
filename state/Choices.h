#pragma once
// What the mode, speed and range choices share: the few things they need the window to do
// while they run, the control values they read, and the timer and Mode-label values they hand
// back. The choices themselves (Modes.h, Speeds.h, Ranges.h) change the shared state in the
// order the handlers must keep, ask their questions and show their warnings; the window applies
// the plain values they return to its controls, so its handlers stay a few lines each.

#include <optional>
#include <string>

// Done by the main window in the middle of a choice, at the point the choice calls it.
class TChoiceWindow {
public:
    // The acquisition stop of the Start/Stop unit; endReplay false keeps a replay file open.
    virtual void StopAcquisition(bool endReplay) = 0;
    // FreeBuffers, then AllocBuffers for the current SpecSize; false when memory ran out.
    virtual bool RemakeBuffers() = 0;
    // TMainFormState::CheckSamplingRate and TMainFormState::InitPa of the sound input.
    virtual bool CheckSamplingRate(double value) = 0;
    virtual int InitPa() = 0;

protected:
    ~TChoiceWindow() = default;
};

// The controls' values a choice reads.
struct TViewControls {
    int FSliderMax = 100000;
    int FSliderPosition = 100; // held now; kept when a new position is out of range
    int VFreqHeight = 0;       // pixels
    int FFTInterval = 200;     // FFT_Timer's Interval now, ms
};

// FFT_Timer and the Mode label after ApplyModeSpeed.
struct TSpeedView {
    // Give FFT_Timer a Stop, then this Interval (the one it had when the table has no cell).
    int FFTInterval = 0;
    // LMode's new text; none leaves the label as it is (mode index 3).
    std::optional<std::string> ModeLabel;
};

// The range menu's mark and the frequency label CFreq.
struct TRangeView {
    int MarkedRange = -1;                 // FRange of the item to mark
    std::optional<std::string> FreqLabel; // CFreq's new text; none leaves it
};
