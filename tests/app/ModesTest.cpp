#include "Modes.h"
#include "ChoiceRig.h"
#include "Ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

struct ModeCase {
    int qrsMode;
    const char* caption;
    int specSize;
    double rate;
    int decim1At48k, decim1At96k, decim1At192k;
    int decim2;
    bool res;
    const char* binLabel;
    double fullScale;
    const char* modeLabel;
};

// Every mode at the three card rates: FFT size, processed rate, both decimations, the bin
// width and its label, the 0 dB reference and the Mode label.
const ModeCase ModeCases[] = {
    {0, "Res &44.7 uHz", 8388608, 375, 8, 16, 32, 16, true, "FFT bin size = 44.70 µHz",
     137434759168.0, "Mode : VLF 44.7 uHz, normal  (T)"},
    {1, "Res 178.8 uHz", 2097152, 375, 8, 16, 32, 16, true, "FFT bin size = 178.81 µHz",
     34358689792.0, "Mode : VLF 178.8 uHz, normal  (T)"},
    {2, "Res 357.6 uHz", 1048576, 375, 8, 16, 32, 16, true, "FFT bin size = 357.63 µHz",
     17179344896.0, "Mode : 357.6 uHz, normal  (T)"},
    {4, "&CW (NDB)", 2048, 12000, 4, 8, 16, 1, false, "FFT bin size = 5.86 Hz", 33553408.0,
     "Mode : CW (NDB), normal  (T)"},
    {5, "QRSS &3 (366.21 mHz)", 16384, 6000, 8, 16, 32, 1, false, "FFT bin size = 366.21 mHz",
     268427264.0, "Mode : QRSS 3, normal  (T)"},
    {6, "QRSS &10 (91.55 mHz)", 65536, 6000, 8, 16, 32, 1, false, "FFT bin size = 91.55 mHz",
     1073709056.0, "Mode : QRSS 10, normal  (T)"},
    {7, "QRSS &20 (45.78 mHz)", 131072, 6000, 8, 16, 32, 1, false, "FFT bin size = 45.78 mHz",
     2147418112.0, "Mode : QRSS 20, normal  (T)"},
    {8, "QRSS 3&0 (22.89 mHz)", 262144, 6000, 8, 16, 32, 1, false, "FFT bin size = 22.89 mHz",
     4294836224.0, "Mode : QRSS 30, normal  (T)"},
    {9, "QRSS &60 (11.44 mHz)", 524288, 6000, 8, 16, 32, 1, false, "FFT bin size = 11.44 mHz",
     8589672448.0, "Mode : QRSS 60, normal  (T)"},
    {10, "&QRSS 120 (5.72 mHz)", 1048576, 6000, 8, 16, 32, 1, false, "FFT bin size = 5.72 mHz",
     17179344896.0, "Mode : QRSS 120, normal  (T)"},
    {11, "Q&RSS 600 (1.43 mHz)", 4194304, 6000, 8, 16, 32, 1, false, "FFT bin size = 1.43 mHz",
     68717379584.0, "Mode : QRSS 600, normal  (T)"},
    {12, "QRSS 1200 (715.26 uHz)", 8388608, 6000, 8, 16, 32, 1, false, "FFT bin size = 715.26 µHz",
     137434759168.0, "Mode : QRSS 1200, normal  (T)"},
};

using ModesTest = ChoiceTest;

TEST_F(ModesTest, EveryModeSetsItsSizeRatesDecimationsAndLabels) {
    ASSERT_EQ(ModeRows().size(), std::size(ModeCases));
    for (const ModeCase& c : ModeCases) {
        for (const auto& [cardRate, decim1] :
             {std::pair{48000, c.decim1At48k}, {96000, c.decim1At96k}, {192000, c.decim1At192k}}) {
            SCOPED_TRACE(std::string(c.caption) + " at " + std::to_string(cardRate));
            StreamRate = cardRate;
            CorrectedRate = cardRate / 1.25; // marks that the mode takes the corrected rate
            SampleRate = 1;
            form.BinSizeText.clear();
            const TModeChoice choice = ChooseMode(form, form, c.qrsMode, controls);
            ASSERT_FALSE(choice.Refused);
            EXPECT_EQ(choice.MarkedMode, c.qrsMode);
            ASSERT_TRUE(choice.View);
            EXPECT_EQ(form.QRSMode, c.qrsMode);
            EXPECT_EQ(SpecSize, c.specSize);
            EXPECT_EQ(SRate, c.rate);
            EXPECT_EQ(form.ProcessedRate, c.rate);
            EXPECT_EQ(Decim1, decim1);
            EXPECT_EQ(Decim2, c.decim2);
            EXPECT_EQ(ResMode, c.res);
            EXPECT_DOUBLE_EQ(form.BinWidth, c.rate / c.specSize);
            EXPECT_EQ(choice.View->BinSizeLabel, c.binLabel);
            EXPECT_EQ(form.BinSizeText, c.binLabel);
            EXPECT_EQ(form.FullScaleRef, c.fullScale);
            EXPECT_EQ(choice.View->Speed.ModeLabel, c.modeLabel);
            EXPECT_EQ(SampleRate, cardRate / 1.25) << "AutoRate is set in every mode";
            EXPECT_EQ(form.HVStyle, 'H');
            EXPECT_FALSE(ModeChanging);
        }
        EXPECT_STREQ(FindMode(c.qrsMode)->Caption, c.caption);
    }
    EXPECT_EQ(FindMode(3), nullptr) << "index 3 has no item";
}

// The QRSS modes and the Res modes take the corrected rate whatever AutoRate says; CW (NDB)
// only under the automatic rate.
TEST_F(ModesTest, SamplingRateTakesTheCorrectedRateExceptCWUnderAUserRate) {
    AutoRate = false;
    CorrectedRate = 47995.2005;
    for (int mode : {0, 5, 12}) {
        SampleRate = 44100;
        ChooseMode(form, form, mode, controls);
        EXPECT_EQ(SampleRate, 47995.2005) << mode;
    }
    SampleRate = 44100;
    ChooseMode(form, form, CWMode, controls);
    EXPECT_EQ(SampleRate, 44100);
    AutoRate = true;
    ChooseMode(form, form, CWMode, controls);
    EXPECT_EQ(SampleRate, 47995.2005);
}

TEST(BinSizeLabel, UnitsChangeAtOneHertzAndOneMillihertz) {
    struct Case {
        double rate;
        int points;
        const char* label;
    };
    const Case cases[] = {
        {4096, 4096, "FFT bin size = 1000.00 mHz"},  // exactly 1 Hz
        {4.096, 4096, "FFT bin size = 1000.00 µHz"}, // exactly 1 mHz
        {4097, 4096, "FFT bin size = 1.00 Hz"},      // just above 1 Hz
        {4.097, 4096, "FFT bin size = 1.00 mHz"},    // just above 1 mHz
        {8192, 4096, "FFT bin size = 2.00 Hz"},      {1, 1000000, "FFT bin size = 1.00 µHz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BinSizeLabel(c.rate, c.points), c.label) << c.rate << "/" << c.points;
    // The micro sign is written in UTF-8.
    EXPECT_EQ(BinSizeLabel(375, 8388608), "FFT bin size = 44.70 \xC2\xB5Hz");
}

TEST(FullScale, IsComputedWithoutIntOverflow) {
    EXPECT_EQ(FullScaleFor(131072), 2147418112.0);
    EXPECT_EQ(FullScaleFor(8388608), 137434759168.0);
    EXPECT_GT(FullScaleFor(262144), 0);
}

// The view is centred on VMId: the slider's position and the display start that follows it.
TEST_F(ModesTest, ViewIsCentredOnTheMiddleFrequency) {
    struct Case {
        int mode;
        double vmid;
        int position;
        double start;
    };
    const Case cases[] = {
        // 800 - 467 / 2 x 0.3662 = 714.49 Hz; position trunc(714.49 x 100000 / 2828.98 + 0.5).
        {Qrss3Mode, 800, 25256, 714.487},
        // At or below half a screen the view starts at 0 Hz.
        {Qrss3Mode, 233.5 * 6000.0 / 16384, 0, 0},
        {Qrss3Mode, 10, 0, 0},
        // CW (NDB): the position is written, and the slider's handler puts the view to 0 Hz.
        {CWMode, 2000, 19360, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vmid);
        form.VMId = c.vmid;
        const TModeChoice choice = ChooseMode(form, form, c.mode, controls);
        ASSERT_TRUE(choice.View);
        EXPECT_EQ(choice.View->FSliderPosition, c.position);
        EXPECT_NEAR(form.DisplayStart, c.start, 0.0005);
        EXPECT_EQ(form.VFInizio, form.DisplayStart);
    }
}

// A middle frequency beyond the highest start would ask for a position the slider refuses: it
// keeps the one it holds, and the view follows that.
TEST_F(ModesTest, PositionOutOfTheSlidersRangeKeepsTheHeldOne) {
    form.VMId = 1e9;
    controls.FSliderPosition = 5000;
    const TModeChoice choice = ChooseMode(form, form, Qrss3Mode, controls);
    ASSERT_TRUE(choice.View);
    EXPECT_EQ(choice.View->FSliderPosition, 5000);
    EXPECT_NEAR(form.DisplayStart, 0.05 * (3000 - 467 * 6000.0 / 16384), 1e-9);
}

// Acquisition from the sound card stops before the buffers are made again and starts after;
// the capture question comes in between.
TEST_F(ModesTest, SetModeStopsRemakesAndRestartsCardAcquisitionInOrder) {
    form.Running = true;
    form.Capturing = true;
    boxes.Answer(IDYES);
    ModeChanging = false;
    const TModeChoice choice = ChooseMode(form, form, 6, controls);
    EXPECT_EQ(form.Log, (Log{"StopAcquisition keep", "RemakeBuffers 65536", "BStartStopClick",
                             "FFT_Timer on"}));
    EXPECT_FALSE(ModeChanging);
    EXPECT_FALSE(form.TickAligned);
    EXPECT_EQ(TickSeconds, 0);
    ExpectBox("The QRSS mode has changed\nDo you want to re-set the capture rate to one screenful?",
              "   Tovi", MB_YESNO | MB_ICONQUESTION);
    // QRSS 10 at Normal: 900 ms a line, 1090 lines.
    EXPECT_EQ(form.CaptInt, (900 * 1090 - 50 + 500) / 1000);
    EXPECT_EQ(choice.View->Speed.FFTInterval, 900);
}

TEST_F(ModesTest, SetModeLeavesAReplayRunningAndTheCaptureRateOnNo) {
    form.Running = true;
    form.ReplayPath = "/tmp/replay.wav";
    form.Capturing = true;
    form.CaptInt = 60;
    boxes.Answer(IDNO);
    ChooseMode(form, form, Qrss3Mode, controls);
    EXPECT_EQ(form.Log, (Log{"RemakeBuffers 16384", "FFT_Timer on"}));
    EXPECT_EQ(form.CaptInt, 60);
    EXPECT_FALSE(ModeChanging);
}

TEST_F(ModesTest, StoppedAcquisitionOnlyRemakesTheBuffers) {
    form.HVStyle = 'V';
    const TModeChoice choice = ChooseMode(form, form, 0, controls);
    EXPECT_EQ(form.Log, (Log{"RemakeBuffers 8388608"}));
    EXPECT_TRUE(choice.View->RestoreGramH) << "the layout was V";
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ModesTest, NoMemoryForTheBuffersEndsTheProgram) {
    form.BuffersOk = false;
    const TModeChoice choice = ChooseMode(form, form, 12, controls);
    ASSERT_TRUE(choice.View);
    EXPECT_TRUE(choice.View->Ending);
    EXPECT_EQ(form.Log, (Log{"RemakeBuffers 8388608", "Close", "ApplicationTerminate"}));
    ExpectBox("No memory for sound buffers!", "Tovi V2", MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(ModeChanging) << "processing stays off while the program ends";
}

// CW (NDB) is refused while a WAV file is recorded, paused or loaded, and its item stays
// unmarked.
TEST_F(ModesTest, CWIsRefusedWhileRecordingOrReplaying) {
    for (const auto& [wavState, replay] : {std::pair{2, ""}, {1, ""}, {0, "/tmp/a.wav"}}) {
        form.WavState = wavState;
        form.ReplayPath = replay;
        const TModeChoice choice = ChooseMode(form, form, CWMode, controls);
        EXPECT_TRUE(choice.Refused);
        EXPECT_EQ(choice.MarkedMode, -1);
        EXPECT_EQ(form.QRSMode, 5);
        EXPECT_EQ(SpecSize, 16384);
        EXPECT_FALSE(ModeChanging);
        EXPECT_TRUE(form.Log.empty());
    }
    // The other modes are not refused.
    form.WavState = 2;
    EXPECT_FALSE(ChooseMode(form, form, 6, controls).Refused);
}

// CW (NDB) in a shifted range goes to base band first; Decim1 stays the card rate / 12000.
TEST_F(ModesTest, CWFromVLF1SwitchesToBaseBand) {
    ChooseRange(form, form, 1, controls);
    ASSERT_EQ(ShiftFreq, 5020);
    form.Log.clear();
    const TModeChoice choice = ChooseMode(form, form, CWMode, controls);
    ASSERT_TRUE(choice.BaseBand);
    EXPECT_EQ(choice.BaseBand->MarkedRange, BaseBandRange);
    EXPECT_EQ(choice.BaseBand->FreqLabel, "0..3000");
    EXPECT_EQ(form.FRange, 0);
    EXPECT_EQ(ShiftFreq, 0);
    EXPECT_EQ(Decim1, 4);
    EXPECT_EQ(SRate, 12000);
    EXPECT_EQ(form.BinWidth, 5.859375);
    EXPECT_EQ(form.BinSizeText, "FFT bin size = 5.86 Hz");
    EXPECT_EQ(form.Log, (Log{"StopAcquisition end", "RemakeBuffers 2048"}));
}

struct BandCase {
    int mode;
    double rate;
    const char* label;
};

// Band view: 4096 points over the mode's base band, the horizontal ruler from HFInizio, the
// band view's timer row, and back to the mode's own size when it is left.
TEST_F(ModesTest, BandViewOnAndOff) {
    const BandCase cases[] = {{6, 6000, "FFT bin size = 1.46 Hz"},
                              {1, 375, "FFT bin size = 91.55 mHz"},
                              {CWMode, 12000, "FFT bin size = 2.93 Hz"}};
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ChooseMode(form, form, c.mode, controls);
        form.HFInizio = 120;
        form.Log.clear();
        form.Running = true;
        const TBandViewChoice on = ToggleBandView(form, form, controls);
        ASSERT_FALSE(on.Refused);
        EXPECT_TRUE(on.BandView);
        EXPECT_TRUE(form.BandView);
        EXPECT_EQ(form.HVStyle, 'V');
        EXPECT_EQ(SpecSize, 4096);
        EXPECT_EQ(SRate, c.rate);
        EXPECT_EQ(form.ProcessedRate, c.rate);
        EXPECT_EQ(form.BinWidth, c.rate / 4096);
        EXPECT_EQ(form.DisplayStart, 120);
        EXPECT_EQ(on.HFreqStart, 120);
        EXPECT_DOUBLE_EQ(on.HFreqStop, 120 + 1090 * c.rate / 4096);
        ASSERT_TRUE(on.Speed);
        EXPECT_EQ(on.Speed->FFTInterval, 100) << "band view row at Normal";
        EXPECT_EQ(form.AutoTickInterval, 10);
        EXPECT_EQ(form.TickInterval, 10);
        EXPECT_TRUE(on.AutoTicks);
        EXPECT_EQ(form.FullScaleRef, 67106816.0);
        EXPECT_EQ(on.BinSizeLabel, c.label);
        EXPECT_EQ(on.SpectrumPoints, 1090);
        EXPECT_EQ(form.Log, (Log{"FFT_Timer off", "StopAcquisition end", "BStartStopClick"}));

        form.Log.clear();
        const TBandViewChoice off = ToggleBandView(form, form, controls);
        EXPECT_FALSE(off.BandView);
        EXPECT_TRUE(FFTRestart);
        ASSERT_TRUE(off.Mode);
        EXPECT_EQ(off.Mode->MarkedMode, c.mode);
        EXPECT_EQ(form.HVStyle, 'H');
        EXPECT_EQ(SpecSize, FindMode(c.mode)->SpecSize);
        EXPECT_EQ(off.SpectrumPoints, 467);
        EXPECT_EQ(off.BinSizeLabel, BinSizeLabel(FindMode(c.mode)->SRate, SpecSize));
        EXPECT_FALSE(ModeChanging);
        form.Running = false;
        FFTRestart = false;
    }
}

TEST_F(ModesTest, BandViewIsRefusedWhileRecordingOrReplaying) {
    form.WavState = 1;
    EXPECT_TRUE(ToggleBandView(form, form, controls).Refused);
    EXPECT_FALSE(form.BandView);
    EXPECT_TRUE(form.Log.empty()) << "the timer is left running";
}

TEST_F(ModesTest, BandViewAsksForTheCaptureRateOfAScreenfulOfRows) {
    form.Capturing = true;
    form.Speed = 0;
    boxes.Answer(IDYES);
    ToggleBandView(form, form, controls);
    // 400 ms a row at Extra Slow, 467 rows.
    EXPECT_EQ(form.CaptInt, 187);
    ASSERT_EQ(Boxes().size(), 1u);
}

// A mode chosen in band view: the band view is set up again with its rates, so processing
// goes on (ModeChanging low) and the ruler and label match the new mode.
TEST_F(ModesTest, ModeChosenInBandViewSetsTheBandViewUpAgain) {
    ChooseMode(form, form, 6, controls);
    form.HFInizio = 0;
    ToggleBandView(form, form, controls);
    ASSERT_EQ(SRate, 6000);
    form.Running = true;
    form.Log.clear();

    const TModeChoice choice = ChooseMode(form, form, 1, controls);
    EXPECT_FALSE(choice.View) << "SetMode does not run in band view";
    ASSERT_TRUE(choice.BandView);
    EXPECT_FALSE(ModeChanging);
    EXPECT_EQ(form.QRSMode, 1);
    EXPECT_EQ(Decim2, 16);
    EXPECT_EQ(SpecSize, 4096);
    EXPECT_EQ(SRate, 375);
    EXPECT_EQ(form.ProcessedRate, 375);
    EXPECT_EQ(form.BinWidth, 375.0 / 4096);
    EXPECT_DOUBLE_EQ(choice.BandView->HFreqStop, 1090 * 375.0 / 4096);
    EXPECT_EQ(choice.BandView->BinSizeLabel, "FFT bin size = 91.55 mHz");
    EXPECT_EQ(form.BinSizeText, "FFT bin size = 91.55 mHz");
    EXPECT_EQ(choice.BandView->Speed.FFTInterval, 100);
    EXPECT_EQ(choice.BandView->Speed.ModeLabel, "Mode : VLF 178.8 uHz, normal  (T)");
    EXPECT_EQ(form.FullScaleRef, 67106816.0);
    EXPECT_EQ(form.HVStyle, 'V');
    EXPECT_EQ(form.Log, (Log{"StopAcquisition keep", "RemakeBuffers 4096", "BStartStopClick",
                             "FFT_Timer on"}));

    // CW (NDB) in band view: 12000 S/s over 4096 points.
    ChooseMode(form, form, CWMode, controls);
    EXPECT_EQ(SRate, 12000);
    EXPECT_EQ(Decim1, 4);
    EXPECT_FALSE(ModeChanging);
}

TEST(PolyFFT, ItemsSetTheFlagAndTheHiddenLabel) {
    TChoiceRig form;
    EXPECT_EQ(SetPolyFFT(form, true), "PolyFFT ON");
    EXPECT_TRUE(form.PolyFFT);
    EXPECT_EQ(SetPolyFFT(form, false), "PolyFFT OFF");
    EXPECT_FALSE(form.PolyFFT);
}

} // namespace
