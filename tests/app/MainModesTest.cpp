// Modes, speeds, ranges and rates as the user sees them in the main window: the menu marks, the
// Mode and bin-size labels, the frequency label, the rulers, the slider and the FFT timer.
// Each case runs in a process of its own (ctest).

#include "Main.h"

#include "Dialogs.h"
#include "Modes.h"
#include "NakedSlider.h"
#include "Ranges.h"
#include "SoundBuffers.h"
#include "Speeds.h"
#include "TScale.h"
#include "ThdTimer.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Each test gets a main window built by Make once the base fixture is set up.
class MainModes : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        Make();
    }
    // The items marked in a group of menu items (a radio group shows exactly one).
    static int Marks(std::initializer_list<TMenuItem*> items) {
        // Counts the items that carry a check mark.
        int n = 0;
        for (TMenuItem* item : items)
            n += item->Checked ? 1 : 0;
        return n;
    }
    int ModeMarks() const {
        // Counts the checked items across every mode row, so a result of 1 shows that the mode
        // items behave as a radio group.
        int n = 0;
        for (const TModeRow& row : ModeRows())
            n += form->ModeItem(row.QRSMode)->Checked ? 1 : 0;
        return n;
    }
};

// One row per mode: the FFT size, the rate after decimation, the first decimation at a 48000 S/s
// card, the bin label and the FFT timer interval at Normal speed.
struct ModeCase {
    int qrsMode;
    int specSize;
    double rate;
    int decim1; // at 48000 S/s
    const char* binLabel;
    int normalInterval; // ms, speed Normal
};

// The bin label is the processed rate over the FFT size. 375 / 8388608 is 44.70 µHz, and 12000 /
// 2048 is 5.86 Hz. Decim1 is 48000 over 6000 or over 12000, and the 375 S/s modes add a second
// stage of 16 (6000 / 16 = 375). Mode 3 is missing from the list because no item runs for it.
TEST_F(MainModes, EveryModeItemSetsItsFactorsLabelsAndTimer) {
    const ModeCase cases[] = {
        {0, 8388608, 375, 8, "FFT bin size = 44.70 µHz", 24000},
        {1, 2097152, 375, 8, "FFT bin size = 178.81 µHz", 24000},
        {2, 1048576, 375, 8, "FFT bin size = 357.63 µHz", 24000},
        {4, 2048, 12000, 4, "FFT bin size = 5.86 Hz", 20},
        {5, 16384, 6000, 8, "FFT bin size = 366.21 mHz", 300},
        {6, 65536, 6000, 8, "FFT bin size = 91.55 mHz", 900},
        {7, 131072, 6000, 8, "FFT bin size = 45.78 mHz", 1800},
        {8, 262144, 6000, 8, "FFT bin size = 22.89 mHz", 3000},
        {9, 524288, 6000, 8, "FFT bin size = 11.44 mHz", 6000},
        {10, 1048576, 6000, 8, "FFT bin size = 5.72 mHz", 12000},
        {11, 4194304, 6000, 8, "FFT bin size = 1.43 mHz", 24000},
        {12, 8388608, 6000, 8, "FFT bin size = 715.26 µHz", 24000},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.qrsMode);
        form->ModeItem(c.qrsMode)->Click();
        EXPECT_TRUE(form->ModeItem(c.qrsMode)->Checked);
        EXPECT_EQ(ModeMarks(), 1);
        EXPECT_EQ(form->QRSMode, c.qrsMode);
        EXPECT_EQ(SpecSize, c.specSize);
        EXPECT_EQ(AllocatedSize, c.specSize) << "the buffers are made for the new size";
        EXPECT_DOUBLE_EQ(form->ProcessedRate, c.rate);
        EXPECT_EQ(Decim1, c.decim1);
        EXPECT_EQ(Decim2, c.rate == 375 ? 16 : 1);
        // The full-scale reference is half the FFT size times the largest 16-bit sample.
        EXPECT_DOUBLE_EQ(form->FullScaleRef, c.specSize * 32767.0 / 2);
        EXPECT_EQ(form->LFFTbin->Caption(), c.binLabel);
        EXPECT_EQ(form->BinSizeText, c.binLabel);
        EXPECT_EQ(form->LMode->Caption(), std::string(FindMode(c.qrsMode)->Label) + "normal  (T)");
        EXPECT_EQ(form->FFT_Timer->Interval(), DWORD(c.normalInterval));
        EXPECT_FALSE(ModeChanging);
        EXPECT_EQ(form->HVStyle, 'H');
    }
}

// In QRSS 3 the 467 rows of 366.21 mHz span about 171.03 Hz. Centring on 800 Hz therefore starts
// the view at 800 - 85.51 = 714.49 Hz. VMId is set only after the first mode change, because the
// slider's handling during that change rewrites it.
TEST_F(MainModes, TheViewIsCentredOnVMIdThroughTheSlider) {
    form->N10secdots1->Click();
    form->VMId = 800; // the slider's handler keeps VMId at the view's middle
    form->N03secdots1->Click();
    ASSERT_EQ(form->GramHeight, 467);
    EXPECT_EQ(form->FSlider->Position, 25256);
    EXPECT_NEAR(form->DisplayStart, 714.487, 0.001);
    EXPECT_DOUBLE_EQ(form->VFInizio, form->DisplayStart);

    // A centre below half a screen starts the view at 0 Hz, with the slider at 0.
    form->VMId = 20;
    form->N10secdots1->Click();
    EXPECT_EQ(form->FSlider->Position, 0);
    EXPECT_EQ(form->DisplayStart, 0);
}

TEST_F(MainModes, CWIsRefusedAndLeftUnmarkedWhileAWavFileIsBusy) {
    // Each way of making a WAV file busy is tried in turn, and all of them are cleared again at
    // the end of each pass.
    const std::function<void(TMainForm&)> busy[] = {
        [](TMainForm& f) { f.WavState = 2; },         // recording
        [](TMainForm& f) { f.WavState = 1; },         // paused
        [](TMainForm& f) { f.ReplayPath = "a.wav"; }, // loaded for replay
    };
    for (const auto& makeBusy : busy) {
        form->N10secdots1->Click();
        makeBusy(*form);
        form->FastCW->Click();
        EXPECT_FALSE(form->FastCW->Checked);
        EXPECT_TRUE(form->N10secdots1->Checked) << "the mode in force keeps its mark";
        EXPECT_EQ(form->QRSMode, 6);
        EXPECT_EQ(SpecSize, 65536);
        EXPECT_EQ(form->LMode->Caption(), "Mode : QRSS 10, normal  (T)");
        EXPECT_EQ(form->MarkedMode(), 6);
        form->WavState = 0;
        form->ReplayPath = "";
    }
    // With nothing busy any longer, CW is accepted and takes the mark from QRSS 10.
    form->FastCW->Click();
    EXPECT_TRUE(form->FastCW->Checked);
    EXPECT_FALSE(form->N10secdots1->Checked);
}

// CW needs the base band, so choosing it from the 5170 range moves the range to 0..3000. Decim1
// becomes 48000 / 12000 = 4.
TEST_F(MainModes, CWFromAShiftedRangeSwitchesToBaseBand) {
    form->VLF5170->Click();
    EXPECT_EQ(form->CFreq->Caption(), "5170");
    form->FastCW->Click();
    EXPECT_TRUE(form->BBand->Checked);
    EXPECT_FALSE(form->VLF5170->Checked);
    EXPECT_EQ(form->CFreq->Caption(), "0..3000");
    EXPECT_EQ(form->FRange, 0);
    EXPECT_EQ(Decim1, 4);
    EXPECT_EQ(form->LFFTbin->Caption(), "FFT bin size = 5.86 Hz");
    // SAQ goes back to QRSS 3, whose Decim1 is the card rate over 6000.
    form->SAQ->Click();
    EXPECT_TRUE(form->N03secdots1->Checked);
    EXPECT_FALSE(form->FastCW->Checked);
    EXPECT_EQ(Decim1, 8);
    EXPECT_EQ(form->CFreq->Caption(), "17200");
}

// One band-view row per mode: the bin label expected at the band view's FFT size, and the rate
// after decimation.
struct BandViewCase {
    int qrsMode;
    const char* bandLabel;
    double rate;
};

// The band view always uses a 4096-point FFT, so its bin is the rate over 4096: 6000 / 4096 is
// 1.46 Hz, 375 / 4096 is 91.55 mHz and 12000 / 4096 is 2.93 Hz. Toggling back must bring back the
// size, label and interval the mode had before.
TEST_F(MainModes, BandViewRoundTrip) {
    const BandViewCase cases[] = {
        {6, "FFT bin size = 1.46 Hz", 6000},
        {1, "FFT bin size = 91.55 mHz", 375},
        {4, "FFT bin size = 2.93 Hz", 12000},
    };
    for (const BandViewCase& c : cases) {
        SCOPED_TRACE(c.qrsMode);
        form->ModeItem(c.qrsMode)->Click();
        const std::string normalLabel = form->LFFTbin->Caption();
        const int normalSize = SpecSize;
        const DWORD normalInterval = form->FFT_Timer->Interval();

        // Cleared first, so that the check below shows the switch itself set it.
        form->Waterfall.RestoreGramV = false;
        form->BandView1->Click();
        EXPECT_TRUE(form->BandView);
        EXPECT_TRUE(form->BandView1->Checked);
        EXPECT_EQ(form->HVStyle, 'V');
        EXPECT_TRUE(form->Waterfall.RestoreGramV);
        EXPECT_EQ(SpecSize, 4096);
        EXPECT_DOUBLE_EQ(form->ProcessedRate, c.rate);
        EXPECT_EQ(form->LFFTbin->Caption(), c.bandLabel);
        EXPECT_EQ(form->FFT_Timer->Interval(), 100u) << "the band view's row, Normal";
        EXPECT_DOUBLE_EQ(form->HFreq->StartVal, form->HFInizio);
        // The horizontal ruler covers 1090 bins. At 6000 S/s that is 1090 x 6000 / 4096, about
        // 1596.7 Hz.
        EXPECT_NEAR(form->HFreq->StopVal - form->HFreq->StartVal, 1090 * c.rate / 4096, 1e-6);
        EXPECT_TRUE(form->HFreq->Visible);
        EXPECT_TRUE(form->MsgToClick1->Visible);
        EXPECT_TRUE(form->MsgToClick2->Visible);
        for (TControl* hidden :
             {static_cast<TControl*>(form->VFreq), static_cast<TControl*>(form->FSlider),
              static_cast<TControl*>(form->FullBand), static_cast<TControl*>(form->WavSave),
              static_cast<TControl*>(form->BReplay)})
            EXPECT_FALSE(hidden->Visible);
        EXPECT_EQ(form->GramDC->Canvas->Font->Orientation, 0) << "the upright font";
        EXPECT_TRUE(form->ModeItem(c.qrsMode)->Checked) << "the band view keeps the mode";

        form->Waterfall.RestoreGramH = false;
        form->BandView1->Click();
        EXPECT_FALSE(form->BandView);
        EXPECT_FALSE(form->BandView1->Checked);
        EXPECT_EQ(form->HVStyle, 'H');
        EXPECT_TRUE(form->Waterfall.RestoreGramH);
        EXPECT_EQ(SpecSize, normalSize);
        EXPECT_EQ(form->LFFTbin->Caption(), normalLabel);
        EXPECT_EQ(form->FFT_Timer->Interval(), normalInterval);
        EXPECT_TRUE(form->VFreq->Visible);
        EXPECT_TRUE(form->FSlider->Visible);
        EXPECT_FALSE(form->HFreq->Visible);
        EXPECT_FALSE(form->MsgToClick1->Visible);
        EXPECT_NE(form->GramDC->Canvas->Font->Orientation, 0) << "the rotated font";
        EXPECT_TRUE(form->AutoIntv->Checked);
    }
}

// A control shown, named by its kind, caption and place, for messages.
std::string Described(TControl* c) {
    // The kind comes from typeid, whose name text depends on the compiler; it is used only in
    // failure messages.
    std::string text = typeid(*c).name();
    if (auto* label = dynamic_cast<TLabel*>(c)) text += " \"" + label->Caption() + "\"";
    const TRect r = c->BoundsRect();
    return text + " at " + std::to_string(r.Left) + "," + std::to_string(r.Top) + " to " +
           std::to_string(r.Right) + "," + std::to_string(r.Bottom);
}

// Every visible pair of controls is compared in both layouts. Strict comparisons let edges touch
// without counting as an overlap. The long sample count makes the label as wide as it gets after a
// replay.
TEST_F(MainModes, NoControlOfEitherLayoutLiesOverAnother) {
    // The count of a replay that has ended stays shown until the next start.
    form->LSamples->Caption = "S=1234567";
    for (const bool bandView : {false, true}) {
        // The click toggles the view, so it is made only when the view differs from the one
        // wanted.
        if (form->BandView != bandView) form->BandView1->Click();
        ASSERT_EQ(form->BandView, bandView);
        SCOPED_TRACE(bandView ? "band view" : "normal view");
        std::vector<TControl*> shown;
        for (int i = 0; i < form->ControlCount(); ++i)
            if (form->Controls(i)->Visible()) shown.push_back(form->Controls(i));
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const TRect a = shown[i]->BoundsRect(), b = shown[j]->BoundsRect();
                const bool overlap = std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
                                     std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
                EXPECT_FALSE(overlap) << Described(shown[i]) << " and " << Described(shown[j]);
            }
    }
}

// Choosing a mode inside the band view keeps the 4096-point FFT and does not stop processing. The
// 44.7 µHz mode's 375 S/s puts 1090 x 375 / 4096, about 99.8 Hz, on the ruler.
TEST_F(MainModes, AModeChosenInBandViewKeepsProcessingAndTheRuler) {
    form->BandView1->Click();
    form->N10secdots1->Click();
    EXPECT_FALSE(ModeChanging) << "processing goes on";
    EXPECT_TRUE(form->BandView);
    EXPECT_EQ(SpecSize, 4096);
    EXPECT_TRUE(form->N10secdots1->Checked);
    form->RES44->Click();
    EXPECT_FALSE(ModeChanging);
    EXPECT_DOUBLE_EQ(form->ProcessedRate, 375);
    EXPECT_EQ(form->LFFTbin->Caption(), "FFT bin size = 91.55 mHz");
    EXPECT_NEAR(form->HFreq->StopVal - form->HFreq->StartVal, 1090 * 375.0 / 4096, 1e-6);
    EXPECT_EQ(form->LMode->Caption(), "Mode : VLF 44.7 uHz, normal  (T)");
}

// With a file loaded for replay the switch changes nothing, and the normal layout's ruler stays
// shown.
TEST_F(MainModes, TheBandViewSwitchIsRefusedWhileReplaying) {
    form->ReplayPath = "a.wav";
    form->BandView1->Click();
    EXPECT_FALSE(form->BandView);
    EXPECT_FALSE(form->BandView1->Checked);
    EXPECT_TRUE(form->VFreq->Visible);
}

// One speed row: the mode, the speed index from 0 (Extra Slow) to 4 (Extra Fast), the FFT timer
// interval in ms, and the automatic tick interval.
struct SpeedCase {
    int qrsMode;
    int speed;
    int interval;
    int autoTicks;
};

// Each case checks that exactly one speed is marked, along with the timer interval, the tick
// intervals and the label. The label ends in the speed's word and then the privilege letter. The
// last case leaves mode 12 at Extra Slow, which the privilege checks below rely on.
TEST_F(MainModes, SpeedItemsSetTheTimerTicksAndModeLabel) {
    // The irregular cells: QRSS 20 at Normal, QRSS 30 at Extra Slow and Slow; QRSS 600 shares
    // the Res row.
    const SpeedCase cases[] = {
        {5, 0, 1200, 80},   {5, 4, 50, 5},         {7, 1, 3600, 360},    {7, 2, 1800, 120},
        {8, 0, 12000, 720}, {8, 1, 6000, 360},     {11, 3, 12000, 2400}, {0, 4, 6000, 1200},
        {4, 4, 1, 1},       {12, 0, 96000, 19200},
    };
    // Indexed by the speed, in the same order as the speed items.
    const char* words[] = {"Xslow", "Slow", "normal", "fast", "Xfast"};
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.qrsMode) + "/" + std::to_string(c.speed));
        form->ModeItem(c.qrsMode)->Click();
        form->SpeedItem(c.speed)->Click();
        EXPECT_EQ(Marks({form->SpeedXSlow, form->SpeedSlow, form->SpeedNormal, form->SpeedFast,
                         form->SpeedXFast}),
                  1);
        EXPECT_TRUE(form->SpeedItem(c.speed)->Checked);
        EXPECT_EQ(form->FFT_Timer->Interval(), DWORD(c.interval));
        EXPECT_EQ(form->AutoTickInterval, c.autoTicks);
        EXPECT_EQ(form->TickInterval, c.autoTicks);
        EXPECT_EQ(form->LMode->Caption(),
                  std::string(FindMode(c.qrsMode)->Label) + words[c.speed] + "  (T)");
    }
    // The privilege shows in the label; choosing the one in force changes nothing.
    form->PrivFreq->Click();
    EXPECT_TRUE(form->PrivFreq->Checked);
    EXPECT_FALSE(form->PrivTime->Checked);
    EXPECT_EQ(form->Priv, 1);
    EXPECT_EQ(form->LMode->Caption(), "Mode : QRSS 1200, Xslow  (F)");
    form->PrivTime->Click();
    EXPECT_EQ(form->LMode->Caption(), "Mode : QRSS 1200, Xslow  (T)");
    EXPECT_TRUE(form->SpeedXSlow->Checked);
}

// While capturing, a speed change asks whether to reset the capture interval to one screenful.
// Answering yes sets CaptInt from ScreenfulSeconds with 1200 and 1090.
TEST_F(MainModes, TheScreenfulQuestionWhileCapturing) {
    form->Capturing = true;
    boxes.Answer(IDYES);
    form->SpeedXSlow->Click();
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "The speed has changed\nDo you want to re-set the capture rate to one screenful?");
    EXPECT_EQ(shown[0].caption, "   Tovi");
    EXPECT_EQ(form->CaptInt, ScreenfulSeconds(1200, 1090));
    // The speed in use again: nothing is asked.
    form->SpeedXSlow->Click();
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// One range row: the range index, the centre label, the stream rate that range needs, the shift
// and the first decimation.
struct RangeCase {
    int fRange;
    const char* label;
    int streamRate;
    double shift;
    int decim1;
};

// Each shifted range shifts by its centre minus 150 Hz, for example 5170 - 150 = 5020. The 40000
// range needs a 96000 S/s stream and the higher ranges need 192000. Decim1 follows as the stream
// rate over 6000: 8, 16 or 32.
TEST_F(MainModes, RangeItemsSetTheCentreRateShiftAndLabel) {
    const RangeCase cases[] = {
        {1, "5170", 48000, 5020, 8},     {2, "8270", 48000, 8120, 8},
        {4, "17200", 48000, 17050, 8},   {5, "40000", 96000, 39850, 16},
        {6, "60000", 192000, 59850, 32}, {7, "66666.6667", 192000, 66516.6667, 32},
        {8, "77500", 192000, 77350, 32}, {0, "0..3000", 48000, 0, 8},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.fRange);
        form->RangeItem(c.fRange)->Click();
        EXPECT_TRUE(form->RangeItem(c.fRange)->Checked);
        EXPECT_EQ(form->FRange, c.fRange);
        EXPECT_EQ(form->CFreq->Caption(), c.label);
        EXPECT_EQ(StreamRate, c.streamRate);
        EXPECT_NEAR(ShiftFreq, c.shift, 1e-9);
        EXPECT_EQ(Decim1, c.decim1);
        EXPECT_DOUBLE_EQ(SampleRate, c.streamRate) << "automatic rate";
    }
}

// The corrected rate is the card rate divided by the factor: 48000 / 1.0001 = 47995.2005.
TEST_F(MainModes, ACalibrationFactorCorrectsTheRate) {
    form->SampCorrFact = 1.0001;
    form->VLF5170->Click();
    EXPECT_NEAR(CorrectedRate, 47995.2005, 1e-4);
    EXPECT_NEAR(SampleRate, 47995.2005, 1e-4);
    // A factor that cannot divide a rate leaves the card rate.
    form->SampCorrFact = 0;
    form->VLF8270->Click();
    EXPECT_DOUBLE_EQ(CorrectedRate, 48000);
    EXPECT_TRUE(std::isfinite(SampleRate));
}

// Zero, negative, non-numeric and empty entries are each refused with the same message. They leave
// the user rate, the automatic mark and the rate in use as they were.
TEST_F(MainModes, TheUserRateIsCheckedBeforeAnythingChanges) {
    ASSERT_TRUE(form->FirstShowDone);
    PromptsAllowed = true;
    UsrRate = 48000;
    DialogScript dialogs;
    for (const char* refused : {"0", "-48000", "48k", ""}) {
        SCOPED_TRACE(refused);
        boxes.Clear();
        dialogs.Accept(refused);
        form->Userchosensamplingrate1->Click();
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, RateRefusedText);
        EXPECT_EQ(UsrRate, 48000);
        EXPECT_TRUE(AutoRate);
        EXPECT_TRUE(form->Auto_rate->Checked) << "the rate in force keeps its mark";
        EXPECT_DOUBLE_EQ(SampleRate, 48000);
    }
    // Cancel leaves the automatic rate marked.
    dialogs.Cancel();
    form->Userchosensamplingrate1->Click();
    EXPECT_TRUE(form->Auto_rate->Checked);

    dialogs.Accept("47990");
    form->Userchosensamplingrate1->Click();
    const auto asked = dialogs.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().caption, "Tovi V2");
    EXPECT_EQ(asked.back().prompt, UserRatePrompt);
    // The dialog proposes the user rate in force, 48000.
    EXPECT_EQ(asked.back().value, "48000");
    EXPECT_EQ(UsrRate, 47990);
    EXPECT_DOUBLE_EQ(SampleRate, 47990);
    EXPECT_FALSE(AutoRate);
    EXPECT_TRUE(form->Userchosensamplingrate1->Checked);

    // Going back to automatic restores the nominal rate of the card.
    form->Auto_rate->Click();
    EXPECT_TRUE(AutoRate);
    EXPECT_TRUE(form->Auto_rate->Checked);
    EXPECT_DOUBLE_EQ(SampleRate, form->NominalRate);
}

TEST_F(MainModes, PolyFFTItemsSetTheFlagAndLabel) {
    form->PolyOn->Click();
    EXPECT_TRUE(form->PolyFFT);
    EXPECT_EQ(form->LPoly->Caption(), "PolyFFT ON");
    form->PolyOff->Click();
    EXPECT_FALSE(form->PolyFFT);
    EXPECT_EQ(form->LPoly->Caption(), "PolyFFT OFF");
}

// Mode 9 runs the 60-second item. Numbers that have no mode item, 3, -1 and 13, run nothing and
// leave mode 9 marked.
TEST_F(MainModes, CallModeHandlerRunsTheItemOfAModeAndNothingForOthers) {
    form->CallModeHandler(9);
    EXPECT_TRUE(form->N60secdots1->Checked);
    EXPECT_EQ(SpecSize, 524288);
    for (int none : {3, -1, 13}) {
        form->CallModeHandler(none);
        EXPECT_EQ(form->QRSMode, 9);
        EXPECT_TRUE(form->N60secdots1->Checked);
    }
}

} // namespace
