/*
 * Carries out the range and sampling-rate menu choices on the shared rate globals and the form
 * state. A choice that changes anything first stops acquisition through the window. It then
 * recomputes StreamRate, CorrectedRate (the card rate over the calibration factor), SampleRate,
 * the centre shift and Decim1. It returns the mark and the centre label for the window to show.
 * Fixed ranges come from the Rows table; the user frequency and the user rate are parsed from
 * typed text.
 */
#include "Ranges.h"

#include "Dialogs.h"
#include "NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double UserRowFreq = 0; // typed
constexpr int UserRowRate = 0;    // by the frequency

// Each fixed row's card rate is the lowest of 48000, 96000 and 192000 whose half lies above its
// centre. The user row holds zeros because ChooseUserFreq takes its frequency from text.
constexpr std::array<TRangeRow, 9> Rows{{
    {0, "BBand", "Base Band (0 - 3 kHz) (needs 48 kS/s)", 0, 48000},
    {1, "VLF5170", "VLF1 (5170 Hz)  (needs 48 kS/s)", 5170, 48000},
    {2, "VLF8270", "VLF2 (8270 Hz)  (needs 48 kS/s)", 8270, 48000},
    {4, "SAQ", "SAQ (16 - 19 kHz)  (needs 48 kS/s)", 17200, 48000},
    {5, "JAP40", "Japanese JJY 40 kHz (needs 96 kS/s)", 40000, 96000},
    {6, "MSF60", "MSF Anthorn 60 kHz (needs 192 kS/s)", 60000, 192000},
    {7, "RBU", "RBU 66.666 kHz (needs 192 kS/s)", 66666.6667, 192000},
    {8, "DCF77", "DCF 77.5 kHz (needs 192 kS/s)", 77500, 192000},
    {9, "UserFreq", "User (give value in Hz...)", UserRowFreq, UserRowRate},
}};

constexpr const char* BaseBandLabel = "0..3000";

// The label before the rate check in VLF1 and VLF2, after it in the others: a refused VLF
// range shows its centre all the same.
bool LabelBeforeCheck(int fRange) {
    return fRange == 1 || fRange == 2;
}

void ShowInvalidInput(const std::string& text) {
    MessageBox(MsgOwner, text, "Tovi V2", MB_OK | MB_ICONERROR);
}

} // namespace

std::span<const TRangeRow> RangeRows() {
    return Rows;
}

const TRangeRow* FindRange(int fRange) {
    const auto row = std::find_if(Rows.begin(), Rows.end(),
                                  [fRange](const TRangeRow& r) { return r.FRange == fRange; });
    return row == Rows.end() ? nullptr : &*row;
}

bool ValidCorrectionFactor(double factor) {
    return std::isfinite(factor) && factor > 0;
}

// A rate of 48000 with a factor of 1.0001 gives 47995.2004799520; a factor of 0, a negative factor
// or NaN leaves 48000.
double CorrectedRateFor(double streamRate, double factor) {
    return ValidCorrectionFactor(factor) ? streamRate / factor : streamRate;
}

int CardRateForFrequency(double frequency) {
    if (frequency < 24000) return 48000;
    if (frequency < 48000) return 96000;
    if (frequency < 96000) return 192000;
    return 0;
}

std::string CentreText(double frequency) {
    return GeneralText(frequency);
}

TRangeView ChooseBaseBand(TMainFormState& form, TChoiceWindow& window) {
    window.StopAcquisition(true);
    TRangeView view{BaseBandRange, BaseBandLabel};
    form.FRange = BaseBandRange;
    form.NominalRate = StreamRate = 48000;
    CorrectedRate = CorrectedRateFor(StreamRate, form.SampCorrFact);
    if (AutoRate) SampleRate = CorrectedRate;
    form.UsrFreq = 0;
    form.DisplayOffset = 0;
    ShiftFreq = 0;
    // Decim1 is 48000 / 6000 = 8, or 48000 / 12000 = 4 in CW (NDB).
    Decim1 = FirstDecimation(StreamRate, form.QRSMode);
    return view;
}

TRangeChoice ChooseRange(TMainFormState& form, TChoiceWindow& window, int fRange,
                         const TViewControls& controls) {
    TRangeChoice choice;
    if (fRange == BaseBandRange) {
        choice.View = ChooseBaseBand(form, window);
        return choice;
    }
    const TRangeRow* row = FindRange(fRange);
    // Unknown indices and the user row return here, before acquisition stops, with nothing changed
    // and no warning; the user row goes through ChooseUserFreq.
    if (!row || fRange == UserRange) {
        choice.RateOk = false;
        return choice;
    }
    window.StopAcquisition(true);
    if (fRange == DCF77Range) ModeChanging = true;
    choice.View.MarkedRange = fRange;
    form.FRange = fRange;
    form.NominalRate = StreamRate = row->StreamRate;
    CorrectedRate = CorrectedRateFor(StreamRate, form.SampCorrFact);
    form.UsrFreq = row->UsrFreq;
    if (LabelBeforeCheck(fRange)) choice.View.FreqLabel = CentreText(form.UsrFreq);
    // Without PortAudio the check happens when the stream is opened.
    form.RateOk = PaReady ? window.CheckSamplingRate(row->StreamRate) : true;
    choice.RateOk = form.RateOk;
    // A refused rate returns with FRange, StreamRate, CorrectedRate and UsrFreq already at the new
    // row and acquisition stopped; only VLF1 and VLF2 have a label set.
    if (!form.RateOk) {
        WarnBox(RateRefusedText);
        return choice;
    }
    if (AutoRate) SampleRate = CorrectedRate;
    choice.View.FreqLabel = CentreText(form.UsrFreq);
    form.DisplayOffset = ShiftedDisplayOffset;
    // For DCF77, 77500 - 150 = 77350 Hz is shifted so that the centre appears at 150 Hz in the
    // processed stream.
    ShiftFreq = form.UsrFreq - ShiftedDisplayOffset;
    // Chosen before Decim1, so Decim1 uses the divisor of QRSS 3: 48000 / 6000 = 8.
    if (fRange == SAQRange) choice.Mode = ChooseMode(form, window, Qrss3Mode, controls);
    Decim1 = FirstDecimation(StreamRate, form.QRSMode);
    return choice;
}

bool UserFreqAsks(const TMainFormState& form) {
    return form.FirstShowDone && !LoadingNamedSet;
}

TRangeChoice ChooseUserFreq(TMainFormState& form, TChoiceWindow& window, const std::string& text) {
    TRangeChoice choice;
    // Base band's label accepted unchanged is read as its start, 0 Hz.
    const std::string number = text == BaseBandLabel ? "0." : text;
    const std::optional<double> typed = ParseFloat(number);
    // Before the first show, the text is only checked: FRange, UsrFreq and acquisition are left as
    // they are.
    if (form.FirstShowDone) {
        form.FRange = UserRange;
        window.StopAcquisition(true);
        if (typed) form.UsrFreq = *typed;
    }
    if (!typed) {
        ShowInvalidInput("'" + text + "' is not a valid floating point value");
        choice.RateOk = false;
        return choice;
    }
    choice.View.MarkedRange = UserRange;
    if (!PaReady) window.InitPa();
    // The check is given the typed frequency, not a card rate.
    form.RateOk = window.CheckSamplingRate(*typed);
    choice.RateOk = form.RateOk;
    if (!form.RateOk) {
        WarnBox(RateRefusedText);
        return choice;
    }
    // StreamRate takes SampleRate as it stands after the check, truncated to a whole number.
    // Unlike the fixed ranges, SampleRate is set to the corrected rate here whether or not
    // AutoRate is set.
    StreamRate = static_cast<int>(SampleRate);
    SampleRate = CorrectedRate = CorrectedRateFor(StreamRate, form.SampCorrFact);
    Decim1 = FirstDecimation(StreamRate, form.QRSMode);
    // Clamped after the check, which used the typed value: -100 leaves UsrFreq at 0 and ShiftFreq
    // at -150.
    if (form.UsrFreq < 0) form.UsrFreq = 0;
    choice.View.FreqLabel = CentreText(form.UsrFreq);
    form.DisplayOffset = ShiftedDisplayOffset;
    ShiftFreq = form.UsrFreq - ShiftedDisplayOffset;
    return choice;
}

void ChooseAutoRate(TMainFormState& form, TChoiceWindow& window) {
    // Stopped first: the processing thread reads SampleRate with every block of the card.
    window.StopAcquisition(true);
    // Not corrected: the next range or mode item applies the calibration factor.
    SampleRate = form.NominalRate;
    AutoRate = true;
}

std::string UserRateText(const TMainFormState&) {
    return std::to_string(UsrRate);
}

bool UserRateAsks(const TMainFormState& form) {
    return form.FirstShowDone && PromptsAllowed;
}

bool ChooseUserRate(TMainFormState&, TChoiceWindow& window, const std::string& text) {
    // One block at a rate of 0 leaves the oscillator's state NaN for good: checked before
    // anything changes.
    const std::optional<int> rate = ParseInt(text);
    if (!rate || *rate <= 0) {
        ShowInvalidInput(RateRefusedText);
        return false;
    }
    // Stopped first, as for the automatic rate: the card must not feed the processing thread
    // a block under the new rate.
    window.StopAcquisition(true);
    UsrRate = *rate;
    SampleRate = UsrRate;
    AutoRate = false;
    // Set so that later clicks of the item ask for a rate (see UserRateAsks).
    PromptsAllowed = true;
    return true;
}
