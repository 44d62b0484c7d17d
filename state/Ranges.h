#pragma once
// Frequency ranges and sampling rates: the nine range items, the user frequency, and the
// automatic and user sampling rates. This is where FRange, UsrFreq, ShiftFreq, DisplayOffset,
// StreamRate, NominalRate, SampleRate and CorrectedRate are set, and Decim1 with the modes.

#include "Choices.h"
#include "MainState.h"
#include "Modes.h"

#include <optional>
#include <span>
#include <string>

struct TRangeRow {
    int FRange;
    const char* Item;
    const char* Caption;
    double UsrFreq; // centre, Hz
    int StreamRate; // card rate, S/s
};

// The eight fixed rows and the user row, by menu order; index 3 is not assigned.
std::span<const TRangeRow> RangeRows();
// The row of a range index; none for 3 and any other unknown index.
const TRangeRow* FindRange(int fRange);

constexpr int BaseBandRange = 0;
constexpr int SAQRange = 4;
constexpr int DCF77Range = 8;
constexpr int UserRange = 9;
// Every shifted range shows its centre at this frequency of the processed stream.
constexpr double ShiftedDisplayOffset = 150;

// The warning of a refused range (its spelling is the program's own).
inline constexpr const char* RateRefusedText =
    "Your sound device does not support the sampling fequency needed for this choice.";
// The input boxes of the user frequency and the user sampling rate, captioned "Tovi V2".
inline constexpr const char* RangePromptCaption = "Tovi V2";
inline constexpr const char* UserFreqPrompt =
    "Specify the frequency you want to look at, in Hz. It will be translated to 150 Hz.\n"
    "          (must be supported by the sampling rate of the audio device)";
inline constexpr const char* UserRatePrompt =
    "Specify the wanted sampling frequency in Hz (e.g. 48000, 96000, etc.).\n Its validity for "
    "the chosen sound device will be checked..";

// A calibration factor that can divide a rate: finite and above 0.
bool ValidCorrectionFactor(double factor);
// The card rate divided by the calibration factor; the card rate itself for a factor that is
// not valid, so that no oscillator ever runs at a rate of infinity or below 0.
double CorrectedRateFor(double streamRate, double factor);
// The card rate a user frequency needs: 48000 below 24000 Hz, 96000 below 48000 Hz, 192000
// below 96000 Hz; 0 (refused) from 96000 Hz on.
int CardRateForFrequency(double frequency);
// A centre in the shortest decimal form (5170, 66666.6667).
std::string CentreText(double frequency);

// What a range item did.
struct TRangeChoice {
    TRangeView View;
    bool RateOk = true;              // false: the warning was shown; see below
    std::optional<TModeChoice> Mode; // SAQ also chose QRSS 3
};

// BBandClick: stops acquisition (ending a replay); FRange 0, NominalRate = StreamRate = 48000,
// CorrectedRate, SampleRate when AutoRate, UsrFreq, DisplayOffset and ShiftFreq 0, Decim1.
TRangeView ChooseBaseBand(TMainFormState& form, TChoiceWindow& window);

// A fixed range item (VLF5170Click ... DCF77Click by FRange 1, 2, 4..8; 0 runs base band):
// stops acquisition (ending a replay; DCF77 also raises ModeChanging), sets FRange,
// NominalRate, StreamRate, CorrectedRate and UsrFreq, checks the card rate when PaReady
// (RateOk); when refused shows RateRefusedText and stops there; else SampleRate (AutoRate),
// DisplayOffset, ShiftFreq, the mode QRSS 3 for SAQ, Decim1.
TRangeChoice ChooseRange(TMainFormState& form, TChoiceWindow& window, int fRange,
                         const TViewControls& controls);

// UserFreqClick asks for the frequency only after the first show and not while a named set is
// being applied; the proposed value is CFreq's text. Cancel: nothing happens at all.
bool UserFreqAsks(const TMainFormState& form);
// UserFreqClick with the text typed (or CFreq's text when nothing was asked). After the first
// show: FRange 9, acquisition stopped (ending a replay), UsrFreq = the text ("0..3000", base
// band's label, reads as 0); a text that is no number gets an error box and nothing more.
// Then InitPa when PortAudio is not ready, the card-rate check of the frequency (refused:
// RateRefusedText), StreamRate, SampleRate = CorrectedRate, Decim1, UsrFreq not below 0,
// DisplayOffset, ShiftFreq. The window marks the item from View.
TRangeChoice ChooseUserFreq(TMainFormState& form, TChoiceWindow& window, const std::string& text);

// Auto_rateClick (the window marks the item): SampleRate = NominalRate, acquisition stopped
// (ending a replay), AutoRate set.
void ChooseAutoRate(TMainFormState& form, TChoiceWindow& window);

// Userchosensamplingrate1Click: the proposed text is UsrRate as "%i"; the window marks the item
// and asks only when UserRateAsks.
std::string UserRateText(const TMainFormState& form);
bool UserRateAsks(const TMainFormState& form);
// With the text typed (or UserRateText when nothing was asked). Only a positive whole number is
// taken: anything else gets an error box with RateRefusedText and changes nothing (false).
// Otherwise UsrRate and SampleRate = the rate, acquisition stopped (ending a replay), AutoRate
// cleared, PromptsAllowed set.
bool ChooseUserRate(TMainFormState& form, TChoiceWindow& window, const std::string& text);
