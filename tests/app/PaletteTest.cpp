/*
 * Checks the waterfall colour tables. Each entry is a 32-bit word whose channels are read with
 * PaletteRed, PaletteGreen and PaletteBlue, with the top byte 0xFF. Chosen entries are compared
 * with exact values, the two computed tables with their formulas, and the given tables with
 * straight runs between their entries. Every table is checked to go from dark to near white, and
 * TWaterfall is checked for which table it holds as current.
 */
#include "Palettes.h"
#include "Waterfall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// One spot check: the palette number, the entry index and the expected red, green and blue.
struct Row {
    unsigned palette;
    int index, r, g, b;
};

// Lets gtest name a failing parameter by palette and row instead of printing its raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << "palette " << row.palette << " row " << row.index;
}

class TellingRows : public ::testing::TestWithParam<Row> {};

TEST_P(TellingRows, AreExact) {
    const Row row = GetParam();
    // Indexes the table directly; every index used in the cases lies in 0..255.
    const std::uint32_t c = WaterfallPaletteTable(row.palette)[row.index];
    EXPECT_EQ(PaletteRed(c), row.r);
    EXPECT_EQ(PaletteGreen(c), row.g);
    EXPECT_EQ(PaletteBlue(c), row.b);
    EXPECT_EQ(c >> 24, 0xFFu) << "opaque, as an RGB32 picture holds it";
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, TellingRows,
    ::testing::Values(
        // Standard
        Row{0, 0, 0, 0, 0}, Row{0, 19, 4, 9, 57}, Row{0, 50, 22, 31, 113}, Row{0, 100, 65, 76, 168},
        Row{0, 188, 166, 172, 226}, Row{0, 255, 255, 255, 255},
        // Darker
        Row{1, 60, 14, 19, 60}, Row{1, 120, 56, 63, 120}, Row{1, 179, 125, 131, 179},
        Row{1, 240, 225, 226, 240}, Row{1, 255, 254, 254, 255},
        // Lighter: its given entries
        Row{3, 0, 0, 12, 80}, Row{3, 10, 0, 13, 110}, Row{3, 76, 9, 26, 191},
        Row{3, 157, 98, 110, 228}, Row{3, 249, 242, 242, 252}, Row{3, 255, 255, 255, 255},
        // Sunrise: its given entries
        Row{4, 0, 4, 4, 4}, Row{4, 46, 3, 3, 102}, Row{4, 55, 9, 3, 106}, Row{4, 99, 93, 3, 110},
        Row{4, 113, 119, 8, 101}, Row{4, 172, 232, 135, 13}, Row{4, 188, 255, 166, 4},
        Row{4, 228, 255, 228, 1}, Row{4, 239, 255, 239, 81}, Row{4, 251, 255, 251, 244},
        Row{4, 255, 255, 254, 255}));

// Every entry of the two computed tables lies within 1 of its rule, rounded.
TEST(PaletteRules, StandardAndDarkerFollowTheirFormulasWithinOne) {
    for (int i = 0; i < 256; ++i) {
        // Standard's blue rises as 255·log10(1 + 9i/255), which is 0 at i = 0 and 255 at i = 255;
        // Darker's blue is i itself. Red is i·b/255, and green lies a tenth of the way from red to
        // blue. For example, Darker at i = 120 gives r = 56.47 and g = 62.82, which matches its
        // spot row (56, 63, 120).
        const double logBlue = 255 * std::log10(1 + 9.0 * i / 255);
        for (auto [palette, b] : {std::pair{0u, logBlue}, std::pair{1u, double(i)}}) {
            const double r = i * b / 255;
            const double g = r + (b - r) / 10;
            const std::uint32_t c = WaterfallPaletteTable(palette)[i];
            SCOPED_TRACE("palette " + std::to_string(palette) + " index " + std::to_string(i));
            // The tolerance of 1 lets the table's own rounding differ from lround.
            EXPECT_LE(std::abs(PaletteRed(c) - std::lround(r)), 1);
            EXPECT_LE(std::abs(PaletteGreen(c) - std::lround(g)), 1);
            EXPECT_LE(std::abs(PaletteBlue(c) - std::lround(b)), 1);
        }
    }
    EXPECT_EQ(PaletteBlue(WaterfallPaletteTable(1)[77]), 77) << "Darker's blue is the index";
}

// Between its given entries a table runs in a straight line (Lighter within 8, Sunrise 6).
TEST(PaletteRules, LighterAndSunriseRunStraightBetweenTheirEntries) {
    struct Segment {
        unsigned palette;
        int from, to, tolerance;
    };
    for (const Segment s : {Segment{3, 10, 76, 8}, Segment{3, 157, 249, 8}, Segment{4, 113, 172, 6},
                            Segment{4, 0, 46, 6}}) {
        const TPaletteTable& t = WaterfallPaletteTable(s.palette);
        for (int i = s.from; i <= s.to; ++i) {
            // f runs from 0 to 1 across the segment, and line gives the straight-line value of a
            // channel between the two end entries.
            const double f = double(i - s.from) / (s.to - s.from);
            // Takes a channel reader so the same interpolation serves red, green and blue.
            auto line = [&](int (*channel)(std::uint32_t)) {
                return channel(t[s.from]) + (channel(t[s.to]) - channel(t[s.from])) * f;
            };
            EXPECT_LE(std::abs(PaletteRed(t[i]) - line(PaletteRed)), s.tolerance) << i;
            EXPECT_LE(std::abs(PaletteGreen(t[i]) - line(PaletteGreen)), s.tolerance) << i;
            EXPECT_LE(std::abs(PaletteBlue(t[i]) - line(PaletteBlue)), s.tolerance) << i;
        }
    }
}

TEST(PaletteRules, EveryTableRunsFromDarkToNearWhite) {
    for (unsigned p = 0; p < PaletteCount; ++p) {
        const TPaletteTable& t = WaterfallPaletteTable(p);
        auto brightness = [](std::uint32_t c) {
            return PaletteRed(c) + PaletteGreen(c) + PaletteBlue(c);
        };
        // Brightness is the sum of the three channels: below 300 at index 0 and at least 750 at
        // index 255.
        EXPECT_LT(brightness(t[0]), 3 * 100) << p;
        EXPECT_GE(brightness(t[255]), 3 * 250) << p;
    }
    EXPECT_EQ(WaterfallPaletteTable(2)[255], PaletteRgb(255, 255, 255)) << "the unused ramp";
}

TEST(PaletteChoice, StandardIsCurrentUntilAnotherIsLoadedAndAnIndexPastFourKeepsIt) {
    TWaterfall waterfall;
    EXPECT_EQ(&waterfall.CurrentPalette(), &WaterfallPaletteTable(StandardPalette));
    // The current table is compared by address, so this checks which table is selected, not its
    // contents. Loading 5 after 4 leaves table 4 current.
    waterfall.LoadWaterfallPalette(4);
    EXPECT_EQ(&waterfall.CurrentPalette(), &WaterfallPaletteTable(4));
    waterfall.LoadWaterfallPalette(5);
    EXPECT_EQ(&waterfall.CurrentPalette(), &WaterfallPaletteTable(4));
    waterfall.LoadWaterfallPalette(2);
    EXPECT_EQ(&waterfall.CurrentPalette(), &WaterfallPaletteTable(2));
}

} // namespace
