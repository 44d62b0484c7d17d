/*
 * Checks the peak readout. InterpolatePeak places the peak between bins using three neighbouring
 * points. The readout functions format the peak text, the tick text and the level. PeakSearch
 * takes the strongest point from a sort order and turns its interpolated bin into a frequency
 * using DisplayStart, BinWidth and a ruler offset. It reads the level from the power array of the
 * current layout.
 */
#include "Peak.h"
#include "MainState.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// One interpolation case: a name, the line, how many points count, the bin k and the expected
// position.
struct Parabola {
    const char* name;
    std::vector<float> line;
    int points, k;
    double p;
};

void PrintTo(const Parabola& c, std::ostream* os) {
    *os << c.name;
}

class Interpolation : public ::testing::TestWithParam<Parabola> {};

TEST_P(Interpolation, PlacesThePeak) {
    const Parabola c = GetParam();
    // From the cases, for y1 > 0 and a positive denominator the result is p = k + (y2 − y0) /
    // (2(2y1 − y0 − y2)). With y1 ≤ 0 or k outside the line the result is 0. A zero or negative
    // denominator keeps k.
    EXPECT_DOUBLE_EQ(InterpolatePeak(c.line.data(), c.points, c.k), c.p);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Interpolation,
    ::testing::Values(
        Parabola{"symmetric neighbours: on k", {1, 4, 1}, 3, 1, 1.0},
        // y0 1, y1 4, y2 3: 1 + 2 / (2 x 4) = 1.25
        Parabola{"towards the larger neighbour", {1, 4, 3}, 3, 1, 1.25},
        Parabola{"silent point: 0", {0, 0, 0, 0}, 4, 2, 0.0},
        Parabola{"negative point: 0", {1, -2, 1}, 3, 1, 0.0},
        // The last point: what lies past the line counts as 0 (here a stale 100).
        Parabola{"past the line reads 0", {0, 0, 1, 2, 100}, 4, 3, 3 + (0 - 1) / (2.0 * (4 - 1))},
        // 2 y1 = y0 + y2 with y1 > 0: no parabola, the peak stays on k.
        Parabola{"flat: on k", {2, 2, 2}, 3, 1, 1.0},
        Parabola{"opening upwards: on k", {5, 1, 5}, 3, 1, 1.0},
        Parabola{"k past the line", {1, 2}, 1, 1, 0.0}));

TEST(Readouts, PeakText) {
    // The frequency is right-aligned with three decimals in a fixed width; the level has one
    // decimal.
    EXPECT_EQ(PeakReadout(800.123, -42.5), "Peak at     800.123 (-42.5 dBFS)");
    EXPECT_EQ(PeakReadout(0, -161), "Peak at       0.000 (-161.0 dBFS)");
    EXPECT_EQ(PeakReadout(137512.5, -1), "Peak at  137512.500 (-1.0 dBFS)");
}

TEST(Readouts, TicksText) {
    // Only values above 1 take the plural "seconds"; 0, 1 and negatives read "second".
    EXPECT_EQ(TicksReadout(0), "Ticks  0 second");
    EXPECT_EQ(TicksReadout(1), "Ticks  1 second");
    EXPECT_EQ(TicksReadout(20), "Ticks  20 seconds");
    EXPECT_EQ(TicksReadout(-5), "Ticks  -5 second");
}

TEST(Readouts, LevelAgainstFullScale) {
    // The cases fit 20·log10(power / fullScale) − 1, so equal power gives −1 and a hundredth gives
    // −41. The result is floored at −161, which zero, tiny and 0/0 inputs all give.
    EXPECT_DOUBLE_EQ(PeakLevelDb(1000, 1000), -1.0);
    EXPECT_DOUBLE_EQ(PeakLevelDb(10, 1000), -41.0);
    EXPECT_DOUBLE_EQ(PeakLevelDb(0, 1000), -161.0);
    EXPECT_DOUBLE_EQ(PeakLevelDb(1e-9, 1), -161.0);
    EXPECT_DOUBLE_EQ(PeakLevelDb(0, 0), -161.0) << "0/0 is no level";
}

class PeakSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.LinePoints = 600;
        form.BinWidth = 0.5;
        form.DisplayStart = 700;
        // Levels in these tests are set relative to this full-scale value.
        form.FullScaleRef = 16384 * 32767 / 2.0;
        form.HVStyle = 'V';
        form.TickInterval = 20;
        // The power arrays hold four lines of zeros, so reading a little past point 599 stays
        // inside the vectors.
        form.PowerV.assign(600 * 4, 0);
        form.PowerH.assign(600 * 4, 0);
        std::fill(form.SpectrumPoints.begin(), form.SpectrumPoints.end(), 0.0f);
        // order starts as the identity, so its last entry, 599, is the strongest point; Strongest
        // swaps the chosen index into that place.
        std::iota(order.begin(), order.end(), 0);
    }
    // Makes point i the strongest of the line.
    void Strongest(int i) {
        std::iota(order.begin(), order.end(), 0);
        std::swap(order[i], order[599]);
    }
    TRecordingMainForm form;
    std::vector<int> order = std::vector<int>(600);
};

TEST_F(PeakSearchTest, ASilentLineReadsTheDisplayStartAtMinus161) {
    // With every point silent the bin is 0. The frequency is then DisplayStart plus the layout's
    // ruler offset (3 in V, 7 in H), and the level sits at the −161 floor.
    PeakSearch(form, order.data(), 3.0, 7.0);
    EXPECT_DOUBLE_EQ(PeakFreq, 703.0) << "DisplayStart and the horizontal ruler's offset in V";
    EXPECT_EQ(form.PeakText, "Peak at     703.000 (-161.0 dBFS)");
    EXPECT_EQ(form.TicksText, "Ticks  20 seconds");
    form.HVStyle = 'H';
    PeakSearch(form, order.data(), 3.0, 7.0);
    EXPECT_DOUBLE_EQ(PeakFreq, 707.0) << "the vertical ruler's offset in H";
}

TEST_F(PeakSearchTest, InterpolatesTheFrequencyAndReadsThePowerOfTheStrongestPoint) {
    Strongest(200);
    form.SpectrumPoints[199] = 1;
    form.SpectrumPoints[200] = 4;
    form.SpectrumPoints[201] = 3;
    // The power is 41.5 dB below full scale, and the readout's extra −1 makes −42.5. Neighbours 1,
    // 4, 3 put the peak at bin 200.25, so the frequency is 700 + 200.25 × 0.5 = 800.125.
    form.PowerV[200] = form.FullScaleRef * std::pow(10, -41.5 / 20);
    PeakSearch(form, order.data(), 0, 0);
    EXPECT_DOUBLE_EQ(PeakFreq, 700 + 200.25 * 0.5);
    EXPECT_EQ(form.PeakText, "Peak at     800.125 (-42.5 dBFS)");
}

TEST_F(PeakSearchTest, FullScaleReadsMinusOne) {
    Strongest(10);
    form.HVStyle = 'H';
    form.PowerH[10] = form.FullScaleRef;
    form.PowerV[10] = 0; // the other layout's array is not read
    PeakSearch(form, order.data(), 0, 0);
    EXPECT_NE(form.PeakText.find("(-1.0 dBFS)"), std::string::npos) << form.PeakText;
}

// Point 0 has no left neighbour, so the interpolation is taken around point 1 while the level
// still comes from point 0.
TEST_F(PeakSearchTest, PointZeroInterpolatesAroundPointOneAndTakesItsOwnLevel) {
    Strongest(0);
    form.SpectrumPoints[0] = 9;
    form.SpectrumPoints[1] = 2;
    form.SpectrumPoints[2] = 1;
    form.PowerV[0] = form.FullScaleRef / 10; // -21 dB
    form.PowerV[1] = form.FullScaleRef;      // would read -1
    PeakSearch(form, order.data(), 0, 0);
    // Around point 1: y0 9, y1 2, y2 1: the denominator 2 x (4 - 10) is negative, so p = 1.
    EXPECT_DOUBLE_EQ(PeakFreq, 700.5);
    EXPECT_NE(form.PeakText.find("(-21.0 dBFS)"), std::string::npos) << form.PeakText;
}

TEST_F(PeakSearchTest, TheLastPointOfAFullLineReadsNothingPastTheArrays) {
    // On a line of MaxLinePoints the strongest point, 2047, is the last one. The value past it
    // counts as 0, which gives bin 2047 − 1/14.
    form.LinePoints = TMainFormState::MaxLinePoints;
    form.PowerV.assign(TMainFormState::MaxLinePoints * 2, 0);
    order.resize(TMainFormState::MaxLinePoints);
    std::iota(order.begin(), order.end(), 0);
    form.SpectrumPoints[2046] = 1;
    form.SpectrumPoints[2047] = 4;
    PeakSearch(form, order.data(), 0, 0);
    EXPECT_DOUBLE_EQ(PeakFreq, 700 + (2047 + (0 - 1) / (2.0 * (8 - 1))) * 0.5);
}

} // namespace
