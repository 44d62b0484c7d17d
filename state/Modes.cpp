#include "Modes.h"

#include "NumberText.h"
#include "Ranges.h"
#include "Speeds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double BaseRate = 6000;     // processed rate of the QRSS modes
constexpr double CWRate = 12000;      // processed rate of CW (NDB)
constexpr double ResRate = 6000 / 16; // 375 S/s after the second decimation

// QRSS 600 has 4,194,304 points, not the 2,097,152 the doubling above it would suggest.
constexpr std::array<TModeRow, 12> Rows{{
    {0, "RES44", "Res &44.7 uHz", 8388608, ResRate, 16, true, "Mode : VLF 44.7 uHz, "},
    {1, "RES179", "Res 178.8 uHz", 2097152, ResRate, 16, true, "Mode : VLF 178.8 uHz, "},
    {2, "RES357", "Res 357.6 uHz", 1048576, ResRate, 16, true, "Mode : 357.6 uHz, "},
    {4, "FastCW", "&CW (NDB)", 2048, CWRate, 1, false, "Mode : CW (NDB), "},
    {5, "N03secdots1", "QRSS &3 (366.21 mHz)", 16384, BaseRate, 1, false, "Mode : QRSS 3, "},
    {6, "N10secdots1", "QRSS &10 (91.55 mHz)", 65536, BaseRate, 1, false, "Mode : QRSS 10, "},
    {7, "N20secdots1", "QRSS &20 (45.78 mHz)", 131072, BaseRate, 1, false, "Mode : QRSS 20, "},
    {8, "N30secdots1", "QRSS 3&0 (22.89 mHz)", 262144, BaseRate, 1, false, "Mode : QRSS 30, "},
    {9, "N60secdots1", "QRSS &60 (11.44 mHz)", 524288, BaseRate, 1, false, "Mode : QRSS 60, "},
    {10, "N120secdots1", "&QRSS 120 (5.72 mHz)", 1048576, BaseRate, 1, false, "Mode : QRSS 120, "},
    {11, "N480secdots1", "Q&RSS 600 (1.43 mHz)", 4194304, BaseRate, 1, false, "Mode : QRSS 600, "},
    {12, "N960secdots1", "QRSS 1200 (715.26 uHz)", 8388608, BaseRate, 1, false,
     "Mode : QRSS 1200, "},
}};

// SetMode's steps 2 and 3 and its last ones, shared with the band view's set-up for a new
// mode: acquisition from the sound card stops around the change, a replay runs on while
// ModeChanging makes its blocks drop, and the buffers are made again for the new size. The
// processing thread reads the mode's factors with every block of the card, so the bracket is
// opened before they change.
class TModeChangeBracket {
public:
    TModeChangeBracket(TMainFormState& form, TChoiceWindow& window)
        : form_(form), window_(window), running_(form.Running), fromCard_(form.ReplayPath.empty()) {
        if (running_ && fromCard_) window.StopAcquisition(false);
    }
    // For the current SpecSize. False: the program is ending; nothing may use the missing
    // buffers.
    bool RemakeBuffers() {
        if (window_.RemakeBuffers()) return true;
        WarnBox("No memory for sound buffers!");
        form_.EndsOnFailure(ExitStatusFailure, "no memory for the sound buffers");
        form_.Close();
        form_.ApplicationTerminate();
        return false;
    }
    void Finish() {
        form_.TickAligned = false; // the ticks align to the clock again
        TickSeconds = 0;
        if (running_ && fromCard_) form_.BStartStopClick(nullptr);
        if (running_) form_.SetFFT_TimerEnabled(true);
        ModeChanging = false;
    }

private:
    TMainFormState& form_;
    TChoiceWindow& window_;
    bool running_, fromCard_;
};

// The band view's rates and horizontal ruler: 4096 points over the mode's base band.
std::pair<double, double> SetBandViewRates(TMainFormState& form) {
    SpecSize = BandViewSpecSize;
    SRate = BandViewRate(form.QRSMode, ResMode, Decim2);
    form.ProcessedRate = SRate;
    form.BinWidth = form.ProcessedRate / BandViewSpecSize;
    form.DisplayStart = form.HFInizio;
    return {form.HFInizio, form.HFInizio + form.GramWidth * form.BinWidth};
}

// A mode chosen while band view is on: the band view is set up again with the new mode's
// rates, so that processing goes on (ModeChanging is lowered) and the ruler matches.
TBandViewSetup SetUpBandViewMode(TMainFormState& form, TModeChangeBracket& bracket,
                                 const TViewControls& controls) {
    TBandViewSetup setup;
    if (!bracket.RemakeBuffers()) {
        setup.Ending = true;
        return setup;
    }
    std::tie(setup.HFreqStart, setup.HFreqStop) = SetBandViewRates(form);
    setup.Speed = ApplyModeSpeed(form, controls.FFTInterval);
    form.FullScaleRef = FullScaleFor(SpecSize);
    form.BinSizeText = setup.BinSizeLabel = BinSizeLabel(SRate, SpecSize);
    bracket.Finish();
    return setup;
}

// SetMode (FFT size, processed rate), for the normal layout, inside the bracket that stopped
// acquisition from the sound card: remakes the buffers, sets SpecSize, HVStyle 'H', SRate,
// ProcessedRate, BinWidth, VFInizio = DisplayStart centred on VMId, AutoTickInterval and
// TickInterval, FullScaleRef, BinSizeText, CaptInt (when the capture question is answered Yes),
// TickAligned, TickSeconds; restarts acquisition (BStartStopClick, FFT_Timer enabled) when it
// ran; lowers ModeChanging.
TModeView SetMode(TMainFormState& form, TModeChangeBracket& bracket, int specSize, double rate,
                  const TViewControls& controls) {
    TModeView view;
    SpecSize = specSize;
    if (!bracket.RemakeBuffers()) {
        view.Ending = true;
        return view;
    }
    view.RestoreGramH = form.HVStyle == 'V';
    form.HVStyle = 'H';
    SRate = rate;
    form.ProcessedRate = SRate;
    form.BinWidth = form.ProcessedRate / SpecSize;

    // Centre the view on VMId; the slider spans the starts from 0 to the highest one. The half
    // height is not rounded: VMId is the view's exact middle, and a start half a bin too high
    // would move the view at every load of a set.
    const double start = std::max(0.0, form.VMId - form.GramHeight * form.BinWidth / 2);
    const double max = controls.FSliderMax;
    const double wanted =
        std::trunc(start * max / (form.ProcessedRate / 2 - form.GramHeight * form.BinWidth) + 0.5);
    view.FSliderPosition = std::isfinite(wanted) && wanted >= 0 && wanted <= max
                               ? static_cast<int>(wanted)
                               : controls.FSliderPosition; // the slider keeps its position
    // The slider's change handler puts a CW (NDB) view back to 0 Hz at once.
    const int held = form.QRSMode == CWMode ? 0 : view.FSliderPosition;
    form.VFInizio = form.DisplayStart =
        held / max * (form.ProcessedRate / 2 - controls.VFreqHeight * form.BinWidth);

    view.Speed = ApplyModeSpeed(form, controls.FFTInterval);
    form.FullScaleRef = FullScaleFor(SpecSize);
    if (form.Capturing && AskScreenful("The QRSS mode"))
        form.CaptInt = ScreenfulSeconds(view.Speed.FFTInterval, form.GramWidth);
    form.BinSizeText = view.BinSizeLabel = BinSizeLabel(SRate, SpecSize);
    bracket.Finish();
    return view;
}

} // namespace

std::span<const TModeRow> ModeRows() {
    return Rows;
}

const TModeRow* FindMode(int qrsMode) {
    const auto row = std::find_if(Rows.begin(), Rows.end(),
                                  [qrsMode](const TModeRow& r) { return r.QRSMode == qrsMode; });
    return row == Rows.end() ? nullptr : &*row;
}

bool WavFileBusy(const TMainFormState& form) {
    return form.WavState != 0 || !form.ReplayPath.empty();
}

int FirstDecimation(int streamRate, int qrsMode) {
    return streamRate / (qrsMode == CWMode ? 12000 : 6000);
}

double FullScaleFor(int specSize) {
    return specSize * 32767.0 / 2;
}

std::string BinSizeLabel(double rate, int specSize) {
    const double v = rate / specSize;
    double shown = v;
    const char* unit = "Hz";
    if (v <= 0.001) {
        shown = v * 1000000;
        unit = "µHz";
    } else if (v <= 1) {
        shown = v * 1000;
        unit = "mHz";
    }
    // "%3.2f": at least three characters, which two decimals always give.
    return "FFT bin size = " + FixedText(shown, 2) + " " + unit;
}

double BandViewRate(int qrsMode, bool resMode, int decim2) {
    const double base = qrsMode == CWMode ? CWRate : BaseRate;
    return resMode && decim2 > 0 ? base / decim2 : base;
}

TModeChoice ChooseMode(TMainFormState& form, TChoiceWindow& window, int qrsMode,
                       const TViewControls& controls) {
    TModeChoice choice;
    const TModeRow* row = FindMode(qrsMode);
    const bool cw = qrsMode == CWMode;
    if (!row || (cw && WavFileBusy(form))) {
        choice.Refused = true;
        return choice;
    }
    ModeChanging = true;
    choice.MarkedMode = qrsMode;
    // CW (NDB) shows base band only; the range handlers keep Decim1 at the card rate / 12000.
    // The base-band item stops acquisition for good, as every range item does.
    if (cw && form.FRange != BaseBandRange) choice.BaseBand = ChooseBaseBand(form, window);
    TModeChangeBracket bracket(form, window);
    ResMode = row->ResMode;
    form.QRSMode = qrsMode;
    if (!cw || AutoRate) SampleRate = CorrectedRate;
    Decim1 = FirstDecimation(StreamRate, qrsMode);
    Decim2 = row->Decim2;
    if (!form.BandView)
        choice.View = SetMode(form, bracket, row->SpecSize, row->SRate, controls);
    else
        choice.BandView = SetUpBandViewMode(form, bracket, controls);
    return choice;
}

TBandViewChoice ToggleBandView(TMainFormState& form, TChoiceWindow& window,
                               const TViewControls& controls) {
    TBandViewChoice choice;
    if (WavFileBusy(form)) {
        choice.Refused = true;
        return choice;
    }
    form.SetFFT_TimerEnabled(false);
    form.BandView = !form.BandView;
    choice.BandView = form.BandView;
    form.TickAligned = false;
    TickSeconds = 0;
    if (form.BandView) {
        const bool wasRunning = form.Running;
        if (wasRunning) window.StopAcquisition(true);
        form.HVStyle = 'V';
        std::tie(choice.HFreqStart, choice.HFreqStop) = SetBandViewRates(form);
        TSpeedView speed;
        speed.FFTInterval = controls.FFTInterval;
        if (const auto cell = BandViewSpeedCell(form.Speed)) {
            speed.FFTInterval = cell->Interval;
            form.AutoTickInterval = cell->AutoTickInterval;
        }
        choice.Speed = speed;
        form.FullScaleRef = FullScaleFor(BandViewSpecSize);
        if (wasRunning) form.BStartStopClick(nullptr);
        if (form.Capturing && AskScreenful("The QRSS mode"))
            form.CaptInt = ScreenfulSeconds(speed.FFTInterval, form.GramHeight);
    } else {
        FFTRestart = true;
        if (FindMode(form.QRSMode)) choice.Mode = ChooseMode(form, window, form.QRSMode, controls);
    }
    choice.SpectrumPoints = form.BandView ? form.GramWidth : form.GramHeight;
    form.BinSizeText = choice.BinSizeLabel = BinSizeLabel(SRate, SpecSize);
    choice.AutoTicks = form.TickInt == 0;
    form.TickInterval = form.TickInt == 0 ? form.AutoTickInterval : form.UserTickInt;
    return choice;
}

std::string SetPolyFFT(TMainFormState& form, bool on) {
    form.PolyFFT = on;
    return on ? "PolyFFT ON" : "PolyFFT OFF";
}
