// The clock's texts and elapsed-time rule, the level bar's scale and the command line.

#include "ClockTexts.h"
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Builds a clock for one instant, with a date that defaults to 7 March 2026; Hour12 is never set
// here, and the first test reads it after MakeClockTexts, so that call is expected to write it
// into the clock it is given.
TClock At(int hour, int minute, int second, int year = 2026, int month = 3, int day = 7) {
    TClock c;
    c.Hour = WORD(hour);
    c.Minute = WORD(minute);
    c.Second = WORD(second);
    c.Year = WORD(year);
    c.Month = WORD(month);
    c.Day = WORD(day);
    return c;
}

// Midnight gives hour 00 and Hour12 0, not 12, while noon stays 12 PM; 13 h becomes 01 PM with
// Hour12 1. The UTC form keeps the 24-hour hour and ends in "UTC", the same width as " AM " or "
// PM ".
TEST(ClockTexts, TwelveAndTwentyFourHourForms) {
    struct Case {
        int hour, minute, second;
        bool utc;
        const char* clock;
        int hour12;
    } cases[] = {
        {12, 30, 0, false, "12:30:00 PM ", 12}, {0, 15, 0, false, "00:15:00 AM ", 0},
        {13, 5, 0, false, "01:05:00 PM ", 1},   {13, 5, 0, true, "13:05:00 UTC", 13},
        {11, 59, 59, false, "11:59:59 AM ", 11}, {23, 0, 9, false, "11:00:09 PM ", 11},
        {0, 0, 0, true, "00:00:00 UTC", 0},
    };
    for (const auto& c : cases) {
        TClock clock = At(c.hour, c.minute, c.second);
        const auto texts = MakeClockTexts(clock, c.utc);
        EXPECT_EQ(texts.ClockText, c.clock) << c.hour << ":" << c.minute;
        EXPECT_EQ(clock.Hour12, c.hour12) << c.hour;
    }
}

// Day 31 is used for every month, February included, so the date text is expected to be written
// without checking the calendar.
TEST(ClockTexts, TimeStampAndDateAreTwentyFourHourAndEnglish) {
    TClock clock = At(14, 5, 9);
    auto texts = MakeClockTexts(clock, false);
    EXPECT_EQ(texts.TimeStamp, "2026-03-07_140509") << "the stamp keeps the 24-hour hour";
    EXPECT_EQ(texts.DateText, "Mar 7, 2026");
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) {
        clock = At(0, 0, 0, 2027, m, 31);
        EXPECT_EQ(MakeClockTexts(clock, true).DateText, std::string(months[m - 1]) + " 31, 2027");
    }
}

// Each case is the raw difference of hour, minute and second plus whatever correction the rule
// adds. 23:59:59 to 00:00:00 is -86399 raw and must come out as 1; 12:00 to 10:00 is -7200 raw and
// must come out as 36000; a clock set back one second stays at -1.
TEST(ElapsedSeconds, AcrossMidnightAndTimeZoneSwitches) {
    struct Case {
        TClock previous, now;
        int seconds;
    } cases[] = {
        {At(14, 5, 9), At(14, 5, 9), 0},
        {At(14, 5, 9), At(14, 5, 10), 1},
        {At(14, 59, 59), At(15, 0, 0), 1},
        {At(23, 59, 59), At(0, 0, 0), 1},       // midnight: -23 h + 24
        {At(23, 59, 58), At(0, 0, 3), 5},
        {At(12, 0, 0), At(10, 0, 0), 36000},    // local two hours ahead, then UTC: -2 + 12
        {At(10, 0, 0), At(12, 0, 0), 7200},
        {At(14, 5, 9), At(14, 5, 8), -1},       // the clock set back a second
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElapsedSeconds(c.previous, c.now), c.seconds)
            << c.previous.Hour << ":" << c.previous.Minute << ":" << c.previous.Second << " -> "
            << c.now.Hour << ":" << c.now.Minute << ":" << c.now.Second;
}

// The expected positions match 1000 x log10(1 + 9 x level / 1024), rounded. Level 1 gives about
// 3.8, so 4; 113.7777 gives log10(2), so 301; 1024 gives log10(10), so 1000. Anything above is
// held at 1000, and zero or below at 0.
TEST(LevelBar, LogarithmicPositionWithinItsRange) {
    struct Case {
        double level;
        int position;
    } cases[] = {
        {0, 0},       {1, 4},        {113.7777, 301}, {1024, 1000}, {1e9, 1000},
        {-5000, 0},   {-1e300, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelBarPosition(c.level), c.position) << c.level;
    // 1000 x log10(9 + 1) is the top: full scale fills the bar, red from 900.
    EXPECT_GE(LevelBarPosition(800), LevelBarRedFrom);
    // 600 gives 1000 x log10(6.27), about 797, which stays below it.
    EXPECT_LT(LevelBarPosition(600), LevelBarRedFrom);
}

// Options start with / or - and match whole words in any case, so "-minimizedx" is neither
// minimized nor invalid. An unknown option with a prefix is dropped silently. A word without a
// prefix, the empty string included, is listed as invalid. Centering is 1 for center and 2 for
// nocenter, and the last one given wins.
TEST(CommandLine, PrefixesAndCase) {
    struct Case {
        std::vector<std::string> args;
        int centering;
        bool minimized;
        size_t invalid;
    } cases[] = {
        {{"-minimized"}, 0, true, 0},
        {{"/MINIMIZED"}, 0, true, 0},
        {{"-MiNiMiZeD"}, 0, true, 0},
        {{"minimized"}, 0, false, 1},
        {{"-center"}, 1, false, 0},
        {{"/NoCenter"}, 2, false, 0},
        {{"-center", "-nocenter"}, 2, false, 0},
        {{"-verbose", "/x"}, 0, false, 0},
        {{"-minimizedx"}, 0, false, 0},
        {{"", "center"}, 0, false, 2},
        {{}, 0, false, 0},
    };
    for (const auto& c : cases) {
        const auto line = ReadCommandLine(c.args);
        EXPECT_EQ(line.Centering, c.centering) << ::testing::PrintToString(c.args);
        EXPECT_EQ(line.StartMinimized, c.minimized) << ::testing::PrintToString(c.args);
        EXPECT_EQ(line.Invalid.size(), c.invalid) << ::testing::PrintToString(c.args);
    }
}

// Slot 0 of CmdParams stays empty and the arguments fill it from slot 1, lower-cased; the invalid
// message quotes that lower-cased text.
TEST(CommandLine, KeepsParametersLowerCasedByPositionAndNamesTheInvalidOne) {
    const auto line = ReadCommandLine({"-Center", "Offscreen"});
    EXPECT_EQ(line.CmdParams[0], "");
    EXPECT_EQ(line.CmdParams[1], "-center");
    EXPECT_EQ(line.CmdParams[2], "offscreen");
    ASSERT_EQ(line.Invalid.size(), 1u);
    EXPECT_EQ(line.Invalid[0],
              "'offscreen' is an invalid parameter (it does not begin with / or - ).\n Ignored");

    std::vector<std::string> many(70, "-x");
    many[65] = "-minimized"; // past the table, still read
    const auto long_line = ReadCommandLine(many);
    // Slot 63 holds the 63rd argument, many[62], because slot 0 is left empty.
    EXPECT_EQ(long_line.CmdParams[63], "-x");
    EXPECT_TRUE(long_line.StartMinimized);
}

} // namespace
