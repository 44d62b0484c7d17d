/*
 * Checks how choosing a fixed range, a user frequency, the automatic rate or a user rate sets the
 * shared tuning state. That state is the card stream rate, the corrected and oscillator rates, the
 * shift frequency, the display offset and the first decimation. Each choice goes through the rig's
 * form, which logs the acquisition stops, rate checks and buffer remakes it receives, so the call
 * order is compared too. A refused rate or unreadable text must keep the old shift and decimation
 * and show a box with fixed wording.
 */
#include "Ranges.h"
#include "ChoiceRig.h"
#include "Modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;
using RangesTest = ChoiceTest;

// Expected state after a fixed range. The shift is the centre minus 150, except for base band, and
// Decim1 is the card rate divided by 6000 (48000 gives 8, 192000 gives 32).
struct RangeCase {
    int fRange;
    const char* caption;
    double centre;
    int streamRate;
    double shift;
    int decim1;
    const char* label;
};

const RangeCase RangeCases[] = {
    {0, "Base Band (0 - 3 kHz) (needs 48 kS/s)", 0, 48000, 0, 8, "0..3000"},
    {1, "VLF1 (5170 Hz)  (needs 48 kS/s)", 5170, 48000, 5020, 8, "5170"},
    {2, "VLF2 (8270 Hz)  (needs 48 kS/s)", 8270, 48000, 8120, 8, "8270"},
    {4, "SAQ (16 - 19 kHz)  (needs 48 kS/s)", 17200, 48000, 17050, 8, "17200"},
    {5, "Japanese JJY 40 kHz (needs 96 kS/s)", 40000, 96000, 39850, 16, "40000"},
    {6, "MSF Anthorn 60 kHz (needs 192 kS/s)", 60000, 192000, 59850, 32, "60000"},
    {7, "RBU 66.666 kHz (needs 192 kS/s)", 66666.6667, 192000, 66516.6667, 32, "66666.6667"},
    {8, "DCF 77.5 kHz (needs 192 kS/s)", 77500, 192000, 77350, 32, "77500"},
};

// Each range's centre, card rate, shift, first decimation and label; under the automatic rate
// the oscillator takes the corrected card rate.
TEST_F(RangesTest, EveryFixedRange) {
    for (const RangeCase& c : RangeCases) {
        SCOPED_TRACE(c.caption);
        form.Log.clear();
        // SampleRate starts at a marker value, so the check shows that the choice itself writes
        // the card rate.
        SampleRate = 1;
        const TRangeChoice choice = ChooseRange(form, form, c.fRange, controls);
        EXPECT_TRUE(choice.RateOk);
        EXPECT_EQ(choice.View.MarkedRange, c.fRange);
        EXPECT_EQ(choice.View.FreqLabel, c.label);
        EXPECT_EQ(form.FRange, c.fRange);
        EXPECT_EQ(form.UsrFreq, c.centre);
        EXPECT_EQ(StreamRate, c.streamRate);
        EXPECT_EQ(form.NominalRate, c.streamRate);
        EXPECT_EQ(CorrectedRate, c.streamRate);
        EXPECT_EQ(SampleRate, c.streamRate);
        EXPECT_NEAR(ShiftFreq, c.shift, 1e-9);
        // Only base band has no 150 Hz display offset.
        EXPECT_EQ(form.DisplayOffset, c.fRange == 0 ? 0 : 150);
        EXPECT_EQ(Decim1, c.decim1);
        EXPECT_EQ(form.Log.front(), "StopAcquisition end");
        EXPECT_STREQ(FindRange(c.fRange)->Caption, c.caption);
    }
    // Index 3 has no range row, so FindRange returns null for it.
    EXPECT_EQ(FindRange(3), nullptr);
    EXPECT_STREQ(FindRange(UserRange)->Caption, "User (give value in Hz...)");
}

TEST_F(RangesTest, CalibrationFactorCorrectsTheCardRate) {
    // The corrected rate is the card rate divided by the factor: 48000 / 1.0001 = 47995.2005.
    // Under the automatic rate the oscillator takes that value, while the shift and decimation
    // keep their nominal values.
    form.SampCorrFact = 1.0001;
    ChooseRange(form, form, 1, controls);
    EXPECT_NEAR(CorrectedRate, 47995.2005, 0.0001);
    EXPECT_EQ(SampleRate, CorrectedRate);
    EXPECT_EQ(ShiftFreq, 5020);
    EXPECT_EQ(Decim1, 8);
    // The worked example of the calibration: 77500.5 / 77500 at 48000 S/s.
    EXPECT_NEAR(CorrectedRateFor(48000, 77500.5 / 77500), 47999.6903, 0.0001);
}

// A factor of 0 or below (or none at all) never divides a rate: the card rate is used as it is.
TEST_F(RangesTest, FactorOfZeroOrBelowIsNotUsed) {
    form.FirstShowDone = true;
    // NaN and infinity fail the factor check just as 0 and −1 do. The fixed-range, base-band and
    // user-frequency paths all fall back to the plain card rate; 30000 Hz steps to 96000.
    for (double factor : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(factor);
        form.SampCorrFact = factor;
        EXPECT_FALSE(ValidCorrectionFactor(factor));
        ChooseRange(form, form, 5, controls);
        EXPECT_EQ(CorrectedRate, 96000);
        EXPECT_EQ(SampleRate, 96000);
        ChooseBaseBand(form, form);
        EXPECT_EQ(CorrectedRate, 48000);
        ChooseUserFreq(form, form, "30000");
        EXPECT_EQ(SampleRate, 96000);
        EXPECT_EQ(CorrectedRate, 96000);
    }
    EXPECT_TRUE(ValidCorrectionFactor(1e-9));
}

// The range refused by the device: its warning, word for word; the rates and centre of the new
// range stay, the shift, offset, oscillator rate and decimation keep the old values.
TEST_F(RangesTest, RefusedRangeKeepsTheOldShiftAndDecimation) {
    ChooseRange(form, form, 1, controls);
    boxes.Clear();
    // Only 48000 is supported, so JJY at 96000 and DCF at 192000 both fail the rate check.
    form.SupportedRates = {48000};
    for (int range : {5, 8}) {
        SCOPED_TRACE(range);
        const TRangeChoice choice = ChooseRange(form, form, range, controls);
        EXPECT_FALSE(choice.RateOk);
        EXPECT_FALSE(form.RateOk);
        EXPECT_EQ(choice.View.MarkedRange, range);
        // The frequency label stays unset when the check fails, while the range is still marked.
        EXPECT_FALSE(choice.View.FreqLabel) << "shown after the check";
        EXPECT_EQ(form.FRange, range);
        EXPECT_EQ(StreamRate, FindRange(range)->StreamRate);
        EXPECT_EQ(form.NominalRate, StreamRate);
        EXPECT_EQ(CorrectedRate, StreamRate);
        EXPECT_EQ(form.UsrFreq, FindRange(range)->UsrFreq);
        EXPECT_EQ(ShiftFreq, 5020);
        EXPECT_EQ(form.DisplayOffset, 150);
        EXPECT_EQ(SampleRate, 48000);
        EXPECT_EQ(Decim1, 8);
    }
    const auto shown = Boxes();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& box : shown) {
        EXPECT_EQ(box.text, "Your sound device does not support the sampling fequency needed for "
                            "this choice.");
        EXPECT_EQ(box.caption, "Tovi V2");
        EXPECT_EQ(box.type, MB_OK | MB_ICONWARNING);
    }
    EXPECT_TRUE(ModeChanging) << "DCF77 raises it";

    // VLF1 and VLF2 show their centre before the check, so also when refused.
    form.SupportedRates = {};
    // With no supported rate at all VLF2 is refused, yet its label was written before the check.
    EXPECT_EQ(ChooseRange(form, form, 2, controls).View.FreqLabel, "8270");
}

TEST_F(RangesTest, WithoutPortAudioTheCheckIsLeftToTheStream) {
    // Without PortAudio no CheckSamplingRate call is logged and the range counts as accepted. The
    // user rate in force stays because AutoRate is off.
    PaReady = false;
    AutoRate = false;
    SampleRate = 44100; // a user rate in force
    form.SupportedRates = {};
    const TRangeChoice choice = ChooseRange(form, form, 6, controls);
    EXPECT_TRUE(choice.RateOk);
    EXPECT_EQ(form.Log, (Log{"StopAcquisition end"}));
    EXPECT_EQ(SampleRate, 44100);
    EXPECT_EQ(ShiftFreq, 59850);
    // With PortAudio ready the successful check sets the row's rate.
    PaReady = true;
    form.SupportedRates = {192000};
    ChooseRange(form, form, 6, controls);
    EXPECT_EQ(SampleRate, 192000);
}

TEST_F(RangesTest, DecimationFollowsCWAndSAQSelectsQrss3) {
    // CW (NDB) processes at 12000 S/s, so at 48000 Decim1 is 4 rather than 8. Choosing SAQ
    // afterwards switches to QRSS 3, which brings Decim1 back to 8 and remakes the buffers for
    // 16384 points after the rate check.
    ChooseMode(form, form, CWMode, controls);
    ChooseRange(form, form, 1, controls);
    EXPECT_EQ(Decim1, 4);
    form.Log.clear();
    const TRangeChoice saq = ChooseRange(form, form, SAQRange, controls);
    ASSERT_TRUE(saq.Mode);
    EXPECT_EQ(saq.Mode->MarkedMode, Qrss3Mode);
    EXPECT_EQ(form.QRSMode, Qrss3Mode);
    EXPECT_EQ(Decim1, 8);
    EXPECT_EQ(SpecSize, 16384);
    EXPECT_EQ(form.Log,
              (Log{"StopAcquisition end", "CheckSamplingRate 48000", "RemakeBuffers 16384"}));
}

// A typed user frequency and the state it should leave: the card rate, Decim1, the centre, the
// shift (centre − 150) and the label.
struct UserFreqCase {
    const char* typed;
    int streamRate;
    int decim1;
    double usrFreq;
    double shift;
    const char* label;
};

// The user frequency picks the card rate; the centre is shown at 150 Hz.
TEST_F(RangesTest, UserFrequencyRateSteps) {
    form.FirstShowDone = true;
    form.SampCorrFact = 1;
    // The card rate steps with the frequency: below 24000 takes 48000, below 48000 takes 96000,
    // and below 96000 takes 192000. "0..3000" and "-20" both end at a centre of 0 and a shift of
    // −150, while "100" gives a shift of −50.
    const UserFreqCase cases[] = {
        {"23999", 48000, 8, 23999, 23849, "23999"},
        {"24000", 96000, 16, 24000, 23850, "24000"},
        {"47999.5", 96000, 16, 47999.5, 47849.5, "47999.5"},
        {"48000", 192000, 32, 48000, 47850, "48000"},
        {"95999", 192000, 32, 95999, 95849, "95999"},
        {"100", 48000, 8, 100, -50, "100"},
        {" 1e3 ", 48000, 8, 1000, 850, "1000"},
        {"0..3000", 48000, 8, 0, -150, "0"},
        {"-20", 48000, 8, 0, -150, "0"},
    };
    for (const UserFreqCase& c : cases) {
        SCOPED_TRACE(c.typed);
        form.Log.clear();
        const TRangeChoice choice = ChooseUserFreq(form, form, c.typed);
        EXPECT_TRUE(choice.RateOk);
        EXPECT_EQ(choice.View.MarkedRange, UserRange);
        EXPECT_EQ(choice.View.FreqLabel, c.label);
        EXPECT_EQ(form.FRange, UserRange);
        EXPECT_EQ(StreamRate, c.streamRate);
        EXPECT_EQ(SampleRate, c.streamRate);
        EXPECT_EQ(CorrectedRate, c.streamRate);
        EXPECT_EQ(Decim1, c.decim1);
        EXPECT_EQ(form.UsrFreq, c.usrFreq);
        EXPECT_EQ(ShiftFreq, c.shift);
        EXPECT_EQ(form.DisplayOffset, 150);
        EXPECT_EQ(form.Log.front(), "StopAcquisition end");
    }
}

TEST_F(RangesTest, UserFrequencyTakesTheCorrectedRateWhateverAutoRateSays) {
    form.FirstShowDone = true;
    // Even with AutoRate off, a user frequency sets SampleRate to the corrected rate 48000 /
    // 1.0001, while the stream stays at 48000.
    AutoRate = false;
    form.SampCorrFact = 1.0001;
    ChooseUserFreq(form, form, "1000");
    EXPECT_NEAR(SampleRate, 47995.2005, 0.0001);
    EXPECT_EQ(CorrectedRate, SampleRate);
    EXPECT_EQ(StreamRate, 48000);
}

TEST_F(RangesTest, UserFrequencyOfNinetySixKilohertzIsRefused) {
    form.FirstShowDone = true;
    ChooseRange(form, form, 1, controls);
    // 96000 is past the highest step, so the choice is refused with a warning, and the VLF1 shift
    // and stream rate stay as they were.
    const TRangeChoice choice = ChooseUserFreq(form, form, "96000");
    EXPECT_FALSE(choice.RateOk);
    EXPECT_FALSE(choice.View.FreqLabel);
    ExpectBox(RateRefusedText, "Tovi V2", MB_OK | MB_ICONWARNING);
    EXPECT_EQ(ShiftFreq, 5020) << "the old shift stays";
    EXPECT_EQ(StreamRate, 48000);
}

// Before the first show the loaded centre is kept and the label's text is checked; PortAudio is
// made ready first when it is not.
TEST_F(RangesTest, UserFrequencyBeforeTheFirstShow) {
    // Before FirstShowDone no acquisition stop is logged; PortAudio is initialised first and the
    // rate is checked at the loaded 30000.
    PaReady = false;
    form.FRange = UserRange;
    form.UsrFreq = 30000;
    const TRangeChoice choice = ChooseUserFreq(form, form, "30000");
    EXPECT_TRUE(choice.RateOk);
    EXPECT_EQ(form.Log, (Log{"InitPa", "CheckSamplingRate 30000"})) << "no stop before the show";
    EXPECT_EQ(StreamRate, 96000);
    EXPECT_EQ(ShiftFreq, 29850);
    // UserFreqAsks is true only after the first show and while no named set is loading.
    EXPECT_FALSE(UserFreqAsks(form));
    form.FirstShowDone = true;
    EXPECT_TRUE(UserFreqAsks(form));
    LoadingNamedSet = true;
    EXPECT_FALSE(UserFreqAsks(form));
}

TEST_F(RangesTest, UserFrequencyThatIsNoNumberChangesNoRate) {
    form.FirstShowDone = true;
    ChooseRange(form, form, 1, controls);
    form.Log.clear();
    // Unreadable text gets the error box after the stop. No range is marked (−1), and VLF1's
    // centre and shift stay.
    const TRangeChoice choice = ChooseUserFreq(form, form, "5 kHz");
    EXPECT_FALSE(choice.RateOk);
    EXPECT_EQ(choice.View.MarkedRange, -1);
    EXPECT_EQ(form.UsrFreq, 5170);
    EXPECT_EQ(ShiftFreq, 5020);
    EXPECT_EQ(form.Log, (Log{"StopAcquisition end"}));
    ExpectBox("'5 kHz' is not a valid floating point value", "Tovi V2", MB_OK | MB_ICONERROR);
}

TEST_F(RangesTest, AutomaticRateTakesTheNominalRate) {
    ChooseRange(form, form, 5, controls);
    AutoRate = false;
    SampleRate = 12345;
    form.Log.clear();
    // The automatic rate puts SampleRate back to the range's nominal rate (96000 for JJY), and
    // SampleRateAtStop keeps the previous 12345.
    ChooseAutoRate(form, form);
    EXPECT_EQ(SampleRate, 96000);
    EXPECT_TRUE(AutoRate);
    EXPECT_EQ(form.Log, (Log{"StopAcquisition end"}));
    EXPECT_EQ(form.SampleRateAtStop, 12345) << "the rate changed while acquisition ran";
}

TEST_F(RangesTest, UserRateIsTaken) {
    UsrRate = 44100;
    EXPECT_EQ(UserRateText(form), "44100");
    // A user rate changes only SampleRate and AutoRate; StreamRate and Decim1 keep their card
    // values, and no box is shown.
    EXPECT_TRUE(ChooseUserRate(form, form, "96000"));
    EXPECT_EQ(UsrRate, 96000);
    EXPECT_EQ(SampleRate, 96000);
    EXPECT_FALSE(AutoRate);
    EXPECT_TRUE(PromptsAllowed);
    EXPECT_EQ(form.Log, (Log{"StopAcquisition end"}));
    EXPECT_EQ(form.SampleRateAtStop, 48000) << "the rate changed while acquisition ran";
    EXPECT_EQ(StreamRate, 48000) << "the stream still opens at the card rate";
    EXPECT_EQ(Decim1, 8);
    EXPECT_TRUE(Boxes().empty());

    // UserRateAsks needs both the first show and PromptsAllowed.
    EXPECT_FALSE(UserRateAsks(form)) << "not before the first show";
    form.FirstShowDone = true;
    EXPECT_TRUE(UserRateAsks(form));
    PromptsAllowed = false;
    EXPECT_FALSE(UserRateAsks(form));
}

// A rate of 0 would leave the oscillator's state NaN for good: only a positive whole number is
// taken, anything else gets the error box and changes nothing at all.
TEST_F(RangesTest, UserRateThatIsNotAPositiveWholeNumberIsRefused) {
    // Zero, negative, non-numeric, empty, fractional, comma-grouped and out-of-int-range text are
    // each refused, with no stop logged and every rate flag left as set.
    for (const char* typed : {"0", "-48000", "abc", "", "48000.5", "48,000", "99999999999"}) {
        SCOPED_TRACE(typed);
        boxes.Clear();
        form.Log.clear();
        UsrRate = 44100;
        SampleRate = 48000;
        AutoRate = true;
        PromptsAllowed = false;
        EXPECT_FALSE(ChooseUserRate(form, form, typed));
        EXPECT_EQ(UsrRate, 44100);
        EXPECT_EQ(SampleRate, 48000);
        EXPECT_TRUE(AutoRate);
        EXPECT_FALSE(PromptsAllowed);
        EXPECT_TRUE(form.Log.empty()) << "acquisition is not stopped";
        ExpectBox(RateRefusedText, "Tovi V2", MB_OK | MB_ICONERROR);
    }
}

TEST(CardRate, ForAUserFrequency) {
    // A negative frequency takes the lowest step; 96000 and above give 0, the value for a
    // frequency that no card rate covers.
    EXPECT_EQ(CardRateForFrequency(-5), 48000);
    EXPECT_EQ(CardRateForFrequency(23999.99), 48000);
    EXPECT_EQ(CardRateForFrequency(24000), 96000);
    EXPECT_EQ(CardRateForFrequency(95999.99), 192000);
    EXPECT_EQ(CardRateForFrequency(96000), 0);
}

} // namespace
