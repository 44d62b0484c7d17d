#include "Speeds.h"
#include "ChoiceRig.h"
#include "Modes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SpeedRow {
    int qrsMode;
    TSpeedCell cells[SpeedCount];
};

// Interval in ms / automatic tick interval in s, by mode and speed (Extra Slow .. Xfast).
const SpeedRow SpeedRows[] = {
    {0, {{96000, 19200}, {48000, 9600}, {24000, 4800}, {12000, 2400}, {6000, 1200}}},
    {1, {{96000, 19200}, {48000, 9600}, {24000, 4800}, {12000, 2400}, {6000, 1200}}},
    {2, {{96000, 19200}, {48000, 9600}, {24000, 4800}, {12000, 2400}, {6000, 1200}}},
    {4, {{80, 10}, {40, 5}, {20, 2}, {4, 1}, {1, 1}}},
    {5, {{1200, 80}, {600, 40}, {300, 20}, {120, 10}, {50, 5}}},
    {6, {{3600, 240}, {1800, 120}, {900, 60}, {400, 30}, {180, 15}}},
    {7, {{7200, 720}, {3600, 360}, {1800, 120}, {800, 60}, {380, 30}}},
    {8, {{12000, 720}, {6000, 360}, {3000, 180}, {1200, 90}, {680, 45}}},
    {9, {{24000, 1440}, {12000, 720}, {6000, 360}, {3000, 180}, {1500, 90}}},
    {10, {{48000, 2400}, {24000, 1200}, {12000, 720}, {6000, 360}, {3000, 180}}},
    {11, {{96000, 19200}, {48000, 9600}, {24000, 4800}, {12000, 2400}, {6000, 1200}}},
    {12, {{96000, 19200}, {48000, 9600}, {24000, 4800}, {12000, 2400}, {6000, 1200}}},
};
const TSpeedCell BandViewCells[SpeedCount] = {{400, 40}, {200, 20}, {100, 10}, {50, 5}, {25, 2}};

const char* const Words[SpeedCount] = {"Xslow", "Slow", "normal", "fast", "Xfast"};

using SpeedsTest = ChoiceTest;

// Every cell through the speed items: the timer interval, the automatic ticks, the tick
// interval in use and the Mode label.
TEST_F(SpeedsTest, EveryCellOfTheTable) {
    for (const SpeedRow& row : SpeedRows) {
        form.QRSMode = row.qrsMode;
        for (int speed = 0; speed < SpeedCount; ++speed) {
            SCOPED_TRACE(std::to_string(row.qrsMode) + "/" + std::to_string(speed));
            const TSpeedView view = ChooseSpeed(form, speed, 200);
            EXPECT_EQ(view.FFTInterval, row.cells[speed].Interval);
            EXPECT_EQ(form.AutoTickInterval, row.cells[speed].AutoTickInterval);
            EXPECT_EQ(form.TickInterval, row.cells[speed].AutoTickInterval);
            EXPECT_EQ(view.ModeLabel,
                      std::string(FindMode(row.qrsMode)->Label) + Words[speed] + "  (T)");
            EXPECT_EQ(form.Speed, speed);
        }
    }
}

TEST_F(SpeedsTest, BandViewRowWhateverTheMode) {
    form.BandView = true;
    for (int mode : {0, 4, 7, 12}) {
        form.QRSMode = mode;
        for (int speed = 0; speed < SpeedCount; ++speed) {
            const TSpeedView view = ChooseSpeed(form, speed, 200);
            EXPECT_EQ(view.FFTInterval, BandViewCells[speed].Interval) << mode << "/" << speed;
            EXPECT_EQ(form.AutoTickInterval, BandViewCells[speed].AutoTickInterval);
        }
    }
}

// The speed item resets the tick alignment and builds the speed text from the privilege.
TEST_F(SpeedsTest, SpeedTextAndTickReset) {
    form.Priv = 1;
    form.QRSMode = 5;
    const TSpeedView view = ChooseSpeed(form, 4, 200);
    EXPECT_EQ(form.SpeedText, "Xfast  (F)");
    EXPECT_EQ(view.ModeLabel, "Mode : QRSS 3, Xfast  (F)");
    EXPECT_EQ(TickSeconds, 0);
    EXPECT_FALSE(form.TickAligned);
    EXPECT_EQ(SpeedTextFor(0, 0), "Xslow  (T)");
}

TEST_F(SpeedsTest, UserTicksIntervalWinsOverTheAutomaticOne) {
    form.QRSMode = 5;
    form.TickInt = 1;
    form.UserTickInt = 33;
    ChooseSpeed(form, 2, 200);
    EXPECT_EQ(form.AutoTickInterval, 20);
    EXPECT_EQ(form.TickInterval, 33);
}

// Mode index 3 has no row and no label: the timer and the label stay as they are.
TEST_F(SpeedsTest, UnassignedModeAndSpeedOutOfRangeChangeNothing) {
    form.QRSMode = 3;
    form.AutoTickInterval = 77;
    TSpeedView view = ApplyModeSpeed(form, 1234);
    EXPECT_EQ(view.FFTInterval, 1234);
    EXPECT_FALSE(view.ModeLabel);
    EXPECT_EQ(form.AutoTickInterval, 77);

    // A speed outside 0..4 keeps both; in the Res and CW rows it sets the tick alignment.
    for (const auto& [mode, aligned] : {std::pair{0, true}, {4, true}, {5, false}}) {
        form.QRSMode = mode;
        form.Speed = 7;
        form.TickAligned = false;
        view = ApplyModeSpeed(form, 1234);
        EXPECT_EQ(view.FFTInterval, 1234) << mode;
        EXPECT_EQ(form.AutoTickInterval, 77);
        EXPECT_EQ(form.TickAligned, aligned) << mode;
    }
}

TEST(Screenful, SecondsOfOneScreenOfLines) {
    EXPECT_EQ(ScreenfulSeconds(300, 1090), 327); // trunc((327000 - 50) / 1000 + 0.5)
    EXPECT_EQ(ScreenfulSeconds(1000, 1), 1);     // 0.95 + 0.5
    EXPECT_EQ(ScreenfulSeconds(549, 1), 0);      // 0.499 + 0.5
    EXPECT_EQ(ScreenfulSeconds(96000, 2000), 192000);
}

// A new speed while capturing asks to re-set the capture interval; the speed already in use
// asks nothing.
TEST_F(SpeedsTest, CaptureQuestionOnlyWhenTheSpeedChanges) {
    form.QRSMode = 5;
    form.Capturing = true;
    form.CaptInt = 60;
    form.HVStyle = 'H';
    boxes.Answer(IDYES);
    ChooseSpeed(form, 2, 200);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form.CaptInt, 60);

    form.LastSpeed = 0;
    ChooseSpeed(form, 2, 1200);
    ExpectBox("The speed has changed\nDo you want to re-set the capture rate to one screenful?",
              "   Tovi", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(form.CaptInt, 327);
    EXPECT_EQ(form.LastSpeed, 2);

    // In band view the screenful is the waterfall's height in rows: 100 ms x 467.
    form.HVStyle = 'V';
    form.BandView = true;
    boxes.Answer(IDYES);
    ChooseSpeed(form, 1, 200);
    EXPECT_EQ(form.CaptInt, (200 * 467 - 50 + 500) / 1000);

    boxes.Answer(IDNO);
    ChooseSpeed(form, 3, 200);
    EXPECT_EQ(form.CaptInt, (200 * 467 - 50 + 500) / 1000) << "No keeps the interval";
}

TEST_F(SpeedsTest, PrivilegeRebuildsTheSpeedOnlyWhenItChanges) {
    form.QRSMode = 6;
    form.Priv = 0;
    EXPECT_FALSE(ChoosePriv(form, 0, 200));
    const auto view = ChoosePriv(form, 1, 200);
    ASSERT_TRUE(view);
    EXPECT_EQ(form.Priv, 1);
    EXPECT_EQ(view->ModeLabel, "Mode : QRSS 10, normal  (F)");
    EXPECT_EQ(view->FFTInterval, 900);

    form.Speed = 9; // no speed item to run
    EXPECT_FALSE(ChoosePriv(form, 0, 200));
    EXPECT_EQ(form.Priv, 0);
}

} // namespace
