/*
 * Checks the waterfall's time text and tick layout. It covers the 12-hour local and 24-hour UTC
 * line labels, their fixed 12-character store, the 24-hour tick text, copying a SYSTEMTIME into
 * the clock and the line's time, and where TickGeometry puts the marks and label for each style.
 */
#include "LineTimes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct LabelCase {
    WORD hour, minute, second;
    bool utc;
    const char* text;
};

class LineLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LineLabels, ShowTheLinesOwnTime) {
    const LabelCase c = GetParam();
    const std::string text = LineLabelText({c.hour, c.minute, c.second}, c.utc);
    EXPECT_EQ(text, c.text);
    // The store must give back the same text, so every expected string is at most 11 characters.
    const TLineLabel label = MakeLineLabel(text);
    EXPECT_STREQ(label.data(), c.text) << "11 characters and the terminating zero fit";
}

// Local time keeps 12 at noon and writes hour 0 as 00. UTC text is 24-hour, with " Z " padding it
// to 11 characters like the local form.
INSTANTIATE_TEST_SUITE_P(Times, LineLabels,
                         ::testing::Values(LabelCase{14, 5, 9, false, "02:05:09 PM"},
                                           LabelCase{14, 5, 9, true, "14:05:09 Z "},
                                           LabelCase{12, 30, 0, false, "12:30:00 PM"},
                                           LabelCase{0, 15, 0, false, "00:15:00 AM"},
                                           LabelCase{11, 59, 59, false, "11:59:59 AM"},
                                           LabelCase{23, 0, 1, false, "11:00:01 PM"},
                                           LabelCase{0, 0, 0, true, "00:00:00 Z "}));

TEST(LineLabelStore, KeepsElevenCharactersAndAZero) {
    // From 15 characters, the first 11 are kept and position 11 holds the terminator.
    const TLineLabel label = MakeLineLabel("123456789012345");
    EXPECT_EQ(std::strlen(label.data()), 11u);
    EXPECT_EQ(label[11], '\0');
}

TEST(TickLabels, TwentyFourHourWithOrWithoutSeconds) {
    EXPECT_EQ(TickLabelText({14, 5, 9}, true), "14:05:09");
    EXPECT_EQ(TickLabelText({14, 5, 9}, false), "14:05");
    EXPECT_EQ(TickLabelText({0, 0, 0}, true), "00:00:00");
}

TEST(ClockReading, TheDisplayHourDropsTwelvePastNoonInLocalTimeOnly) {
    TClock clock;
    TLineTime line;
    // SYSTEMTIME fields in order: year, month, day of week, day, hour, minute, second,
    // milliseconds.
    SYSTEMTIME t{2026, 12, 0, 13, 14, 5, 9, 250};
    SetClockFromTime(clock, line, t, false);
    EXPECT_EQ(clock.Hour, 14);
    EXPECT_EQ(clock.Hour12, 2);
    EXPECT_EQ(clock.Millisecond, 250);
    EXPECT_EQ(clock.Day, 13);
    EXPECT_EQ(line.Hour, 14);
    EXPECT_EQ(line.Minute, 5);
    EXPECT_EQ(line.Second, 9);
    SetClockFromTime(clock, line, t, true);
    EXPECT_EQ(clock.Hour12, 14);
    t.wHour = 12;
    // Noon stays 12: only hours above 12 lose twelve, and only in local time.
    SetClockFromTime(clock, line, t, false);
    EXPECT_EQ(clock.Hour12, 12);
}

struct TickCase {
    const char* name;
    char style;
    bool longTicks;
    int tickPos;
    int labelX, labelY;
    std::vector<TTickMark> marks;
};

void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name;
}

class Ticks : public ::testing::TestWithParam<TickCase> {};

// A 1090 x 550 waterfall.
TEST_P(Ticks, PlaceTheirLabelAndMarks) {
    const TickCase c = GetParam();
    const TTickGeometry g = TickGeometry(c.style, c.longTicks, c.tickPos, 1090, 550);
    EXPECT_EQ(g.LabelX, c.labelX);
    EXPECT_EQ(g.LabelY, c.labelY);
    EXPECT_EQ(g.Marks, c.marks);
}

// Short H marks are 15 pixels long at columns 1089 and 1088, running up from y 550 at position 1
// or down from y 15 at position 0, with the label at y 550 or 45. A long mark spans the full
// height whatever the position, which then moves only the label.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Ticks,
    ::testing::Values(
        TickCase{"V short", 'V', false, 1, 0, 2, {{0, 1, 8, 1}, {0, 2, 8, 2}}},
        TickCase{"V long", 'V', true, 0, 0, 2, {{0, 1, 1089, 1}}},
        TickCase{"H short bottom",
                 'H',
                 false,
                 1,
                 1075,
                 550,
                 {{1089, 550, 1089, 535}, {1088, 550, 1088, 535}}},
        TickCase{
            "H short top", 'H', false, 0, 1075, 45, {{1089, 15, 1089, 0}, {1088, 15, 1088, 0}}},
        TickCase{"H long bottom", 'H', true, 1, 1075, 550, {{1089, 550, 1089, 0}}},
        TickCase{"H long top", 'H', true, 0, 1075, 45, {{1089, 550, 1089, 0}}}));

} // namespace
