#pragma once
// Modes and FFT sizes: the twelve mode items, SetMode, the band-view switch and the PolyFFT
// items. This is the one place that sets QRSMode, SpecSize, Decim1, Decim2, SRate,
// ProcessedRate, BinWidth, DisplayStart and FullScaleRef; the FFT step and the processing
// thread read them.

#include "Choices.h"
#include "MainState.h"

#include <optional>
#include <span>
#include <string>

struct TModeRow {
    int QRSMode;
    const char* Item;    // menu item (its handler is Item + "Click")
    const char* Caption; // menu caption
    int SpecSize;        // FFT points
    double SRate;        // processed rate, S/s
    int Decim2;
    bool ResMode;
    const char* Label; // start of the Mode label
};

// The twelve rows, by menu order; index 3 is not assigned.
std::span<const TModeRow> ModeRows();
// The row of a mode index; none for 3 and any other unknown index.
const TModeRow* FindMode(int qrsMode);

constexpr int CWMode = 4;    // "&CW (NDB)"
constexpr int Qrss3Mode = 5; // "QRSS &3 (366.21 mHz)", the form's first mode
constexpr int BandViewSpecSize = 4096;

// A WAV file is recorded, paused or loaded for replay: CW (NDB) and the band-view switch are
// refused then.
bool WavFileBusy(const TMainFormState& form);

// Decim1: the card rate over 12000 in CW (NDB), over 6000 otherwise (integer division).
int FirstDecimation(int streamRate, int qrsMode);
// The power that reads 0 dBFS: points x 32767 / 2, in double (the int product overflows from
// 131072 points).
double FullScaleFor(int specSize);
// "FFT bin size = %3.2f %s" for rate / points, in "Hz", "mHz" (up to 1 Hz) or "µHz" (up to
// 1 mHz): exactly 1 Hz shows "1000.00 mHz".
std::string BinSizeLabel(double rate, int specSize);
// The processed rate in band view: 12000 in CW (NDB), else 6000, over Decim2 in a Res mode.
double BandViewRate(int qrsMode, bool resMode, int decim2);

// SetMode's values for the window's controls.
struct TModeView {
    bool Ending = false;       // no memory for the sound buffers: the window is closing
    bool RestoreGramH = false; // raise RestoreGramH: the normal picture is copied back first
    // Write FSlider's Position (its change handler runs and moves the vertical ruler).
    int FSliderPosition = 0;
    TSpeedView Speed;
    std::string BinSizeLabel; // LFFTbin
};

// The band view set up again for a mode chosen while it is on.
struct TBandViewSetup {
    bool Ending = false;
    double HFreqStart = 0, HFreqStop = 0; // the horizontal ruler
    TSpeedView Speed;
    std::string BinSizeLabel;
};

// What a mode item did.
struct TModeChoice {
    // CW (NDB) while a WAV file is recorded, paused or replayed, or a mode index without an
    // item: nothing changed, and no item is to be marked.
    bool Refused = false;
    int MarkedMode = -1; // QRSMode of the item to mark (the group shows one mark)
    // CW (NDB) from a shifted range switched to base band first: its mark and label.
    std::optional<TRangeView> BaseBand;
    std::optional<TModeView> View;          // band view off: SetMode ran
    std::optional<TBandViewSetup> BandView; // band view on: the band view was set up again
};

// A mode item (RES44Click ... N960secdots1Click, by QRSMode). Raises ModeChanging; CW (NDB) in
// a shifted range runs the base-band item first; stops acquisition from the sound card, then
// sets ResMode, QRSMode, SampleRate (= CorrectedRate; in CW (NDB) only when AutoRate), Decim1
// and Decim2; then SetMode (FFT size, processed rate: the buffers made again, the view centred
// on VMId, the speed, ticks and bin size), or in band view the band view's set-up with the new
// rates; acquisition starts again when it ran. ModeChanging is low again when it returns,
// unless the program is ending.
TModeChoice ChooseMode(TMainFormState& form, TChoiceWindow& window, int qrsMode,
                       const TViewControls& controls);

// What the band-view switch did.
struct TBandViewChoice {
    // Refused while a WAV file is recorded, paused or replayed: nothing changed.
    bool Refused = false;
    // The new BandView. On: raise RestoreGramV, select LabelFont into GramDC, hide VFreq,
    // FSlider, FullBand, WavSave, SaveSync, LSaveSync, LThrottle, BNormal, BFull, BReplay, show
    // HFreq, MsgToClick1, MsgToClick2, mark "&Band View". Off: select LabelFontRotated, unmark
    // "&Band View", show VFreq, FSlider, FullBand, WavSave, LSaveSync, SaveSync, hide HFreq,
    // MsgToClick1, MsgToClick2; then apply Mode and run FSliderChange.
    bool BandView = false;
    double HFreqStart = 0, HFreqStop = 0; // on: the horizontal ruler
    std::optional<TSpeedView> Speed;      // on: FFT_Timer from the band view's row
    std::optional<TModeChoice> Mode;      // off: the current mode's item ran (none for 3)
    // Both: ResizeSpectrum with this many points and the active ruler's start and stop, the
    // bin-size label, and the mark on "Auto ticks interval" (else "User ticks interval").
    int SpectrumPoints = 0;
    std::string BinSizeLabel;
    bool AutoTicks = true;
};

// BandView1Click (and FullBandClick): disables FFT_Timer (SetFFT_TimerEnabled), toggles
// BandView, clears TickAligned and TickSeconds; on: stops acquisition (ending a replay), sets
// HVStyle 'V', SpecSize 4096, SRate, ProcessedRate, BinWidth, DisplayStart = HFInizio,
// AutoTickInterval, FullScaleRef, restarts acquisition when it ran, asks the capture question;
// off: raises FFTRestart and runs the current mode's item. Both: BinSizeText, TickInterval.
TBandViewChoice ToggleBandView(TMainFormState& form, TChoiceWindow& window,
                               const TViewControls& controls);

// PolyOnClick and PolyOffClick: set or clear PolyFFT; the result is LPoly's text.
std::string SetPolyFFT(TMainFormState& form, bool on);
