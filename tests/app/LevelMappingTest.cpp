/*
 * Checks how a spectrum level becomes a colour-table index, and the values that feed that mapping:
 * LevelToColorIndex with fresh or stored gain and exponent, the three factors at slider positions,
 * LineGain with and without automatic gain, NoiseFloor, the ascending order from SortPointOrder
 * and CompareLevelIndex, and the decibel scale from ComputeScaleVal. One test chains
 * SortPointOrder, NoiseFloor, LineGain and LevelToColorIndex to show that automatic gain cancels a
 * doubled input.
 */
#include "LevelMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <ostream>
#include <vector>

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct Mapping {
    float exponent;
    double gain;
    float level;
    unsigned index;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row by its inputs; the
// expected index is left out because EXPECT_EQ already prints both values.
void PrintTo(const Mapping& m, std::ostream* os) {
    *os << "exponent " << m.exponent << ", gain " << m.gain << ", level " << m.level;
}

class LevelToColor : public ::testing::TestWithParam<Mapping> {};

TEST_P(LevelToColor, GivesTheIndex) {
    const Mapping m = GetParam();
    TColourMapping state;
    EXPECT_EQ(LevelToColorIndex(state, false, m.exponent, m.gain, m.level), m.index);
}

// Each index is (gain x level) raised to the exponent, times 255, plus 0.5, truncated and capped
// at 255. For example, gain 0.001 and level 100 give 0.1, and 0.1 x 255 + 0.5 = 26.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelToColor,
    ::testing::Values(Mapping{1, 1, 0.5f, 128},     // trunc(0.5 x 255 + 0.5)
                      Mapping{1, 0.001, 100, 26},   // 0.1 x 255 + 0.5
                      Mapping{2, 1, 0.5f, 64},      // 0.25 x 255 + 0.5 = 64.25
                      Mapping{0.5f, 1, 0.25f, 128}, // sqrt
                      Mapping{1, 1, 1, 255},        // full
                      Mapping{1, 1, 1.002f, 255},   // 255.51 rounds past the table
                      Mapping{3.05f, 2, 1000, 255}, // far past
                      Mapping{1, 1, 0, 0},          // silence, any positive exponent
                      Mapping{2.75f, 1, 0, 0},      //
                      Mapping{0, 0, 123, 1},        // no gain and no exponent: always 1
                      Mapping{0, 0, -5, 1},         //
                      Mapping{1, 0, 123, 0},        // no gain: 0
                      Mapping{1, -1, 0.5f, 0},      // a negative reference: no pow of a negative
                      Mapping{0.05f, 1, -1e-9f, 0}, //
                      Mapping{1, 1, Inf, 0},        // not finite: 0
                      Mapping{1, 1, NaN, 0},        //
                      Mapping{1, NaN, 1, 0},        // a NaN gain (AGC over a NaN floor)
                      Mapping{NaN, 1, 0.5f, 0},     // a NaN exponent reaches no index
                      Mapping{1, 1e30, 1e30f, 0})); // the single-precision product overflows

TEST(LevelToColorState, UseStoredMapsWithTheLatestGainAndExponent) {
    TColourMapping state;
    EXPECT_EQ(LevelToColorIndex(state, true, 5, 5, 0.5f), 1u) << "nothing stored yet";
    // A fresh mapping stores its gain and exponent: (0.5 x 1) squared is 0.25, and 0.25 x 255 +
    // 0.5 truncates to 64.
    EXPECT_EQ(LevelToColorIndex(state, false, 2, 0.5, 1), 64u);
    EXPECT_FLOAT_EQ(state.Gain, 0.5f);
    EXPECT_FLOAT_EQ(state.Exponent, 2);
    // Level 1 under the stored gain 0.5 and exponent 2 gives 64 again, not the 255 that gain 1 and
    // exponent 1 would give.
    EXPECT_EQ(LevelToColorIndex(state, true, 1, 1, 1), 64u) << "the arguments are ignored";
}

// The expected factors lie on straight lines: exponent 0.05 + 0.03 x position, contrast 0.01 +
// 0.006 x position, sensitivity 0.02 x position. Position 33 gives 1.04, 0.208 and 0.66.
struct Gauge {
    int position;
    float exponent, contrast, sensitivity;
};

class GaugeFactors : public ::testing::TestWithParam<Gauge> {};

TEST_P(GaugeFactors, FollowThePosition) {
    const Gauge g = GetParam();
    EXPECT_FLOAT_EQ(ColourExponentAt(g.position), g.exponent);
    EXPECT_FLOAT_EQ(ContrastFactorAt(g.position), g.contrast);
    EXPECT_FLOAT_EQ(SensitivityFactorAt(g.position), g.sensitivity);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, GaugeFactors,
    ::testing::Values(Gauge{0, 0.05f, 0.01f, 0}, Gauge{33, 1.04f, 0.208f, 0.66f},
                      Gauge{40, 1.25f, 0.25f, 0.8f}, Gauge{90, 2.75f, 0.55f, 1.8f},
                      Gauge{100, 3.05f, 0.61f, 2},
                      // Past the edges: the clamped position's factors.
                      Gauge{-7, 0.05f, 0.01f, 0}, Gauge{130, 3.05f, 0.61f, 2}));

void PrintTo(const Gauge& g, std::ostream* os) {
    *os << "position " << g.position;
}

// The fields are a label, the automatic-gain flag, the gain setting, the spectrum size, the noise
// floor passed in and the expected gain.
struct GainCase {
    const char* name;
    bool agc;
    int gain, specSize;
    double floor, expected;
};

void PrintTo(const GainCase& c, std::ostream* os) {
    *os << c.name;
}

class LineGains : public ::testing::TestWithParam<GainCase> {};

// Sensitivity 40 and Contrast 40 give 0.8 x 0.25 = 0.2 before the scaling.
TEST_P(LineGains, ScaleSensitivityTimesContrast) {
    const GainCase c = GetParam();
    const double g =
        LineGain(SensitivityFactorAt(40), ContrastFactorAt(40), c.agc, c.gain, c.specSize, c.floor);
    EXPECT_NEAR(g, c.expected, c.expected * 1e-4) << c.name;
}

// Without automatic gain, the low setting gives a quarter of the high one at both sizes. With it,
// the result is 0.2 over the floor whatever the setting, so 0.2 / 0.5 = 0.4.
INSTANTIATE_TEST_SUITE_P(
    Modes, LineGains,
    ::testing::Values(GainCase{"QRSS 3 Hi", false, 1, 16384, 0, 6.1035e-6},
                      GainCase{"QRSS 3 Lo", false, 0, 16384, 0, 1.5259e-6},
                      GainCase{"CW Hi", false, 1, 2048, 0, 1.6276e-5},
                      GainCase{"CW Lo", false, 0, 2048, 0, 0.2 * 5 / (120.0 * 2048)},
                      GainCase{"Agc", true, 2, 16384, 400, 0.2 / 400},
                      GainCase{"Agc ignores the visual gain", true, 0, 2048, 0.5, 0.4}));

TEST(NoiseFloor, AboveTwoThousandPointsTwiceTheLowerQuartileAtLeastOneHundred) {
    // With eight points the lower quartile is sorted element 2, here 50. Above 2000 points it is
    // raised to at least 100 and then doubled to 200; after scaling by 10 the element is 500,
    // giving 1000.
    std::vector<float> line = {50, 10, 400, 300, 20, 600, 200, 800}; // sorted: 10 20 50 200 ...
    std::vector<int> order(line.size());
    SortPointOrder(line.data(), int(line.size()), order.data());
    EXPECT_DOUBLE_EQ(NoiseFloor(line.data(), order.data(), 8, 4096), 200) << "q = 50 -> 100";
    for (float& v : line)
        v *= 10;
    SortPointOrder(line.data(), int(line.size()), order.data());
    EXPECT_DOUBLE_EQ(NoiseFloor(line.data(), order.data(), 8, 4096), 1000) << "q = element 2";
    const std::vector<float> quiet(1000, 3.0f);
    std::vector<int> quietOrder(quiet.size());
    SortPointOrder(quiet.data(), 1000, quietOrder.data());
    EXPECT_DOUBLE_EQ(NoiseFloor(quiet.data(), quietOrder.data(), 1000, 8388608), 200);
}

TEST(NoiseFloor, AtTwoThousandPointsAndBelowTheMeanOfTheLine) {
    const std::vector<float> line = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<int> order(line.size());
    SortPointOrder(line.data(), 8, order.data());
    // At 2048 the floor is the sum plus 0.001, divided by the count: 36 for the values 1 to 8. The
    // 0.001 keeps a silent line's floor above zero, which matters because automatic gain divides
    // by it.
    EXPECT_DOUBLE_EQ(NoiseFloor(line.data(), order.data(), 8, 2048), (0.001 + 36) / 8);
    const std::vector<float> silent(600, 0.0f);
    std::vector<int> silentOrder(600);
    SortPointOrder(silent.data(), 600, silentOrder.data());
    EXPECT_DOUBLE_EQ(NoiseFloor(silent.data(), silentOrder.data(), 600, 2048), 0.001 / 600);
}

TEST(NoiseFloor, AutomaticGainKeepsTheColoursWhenTheInputDoubles) {
    std::vector<float> line(512);
    for (int j = 0; j < 512; ++j)
        line[j] = float(100 + (j * 37) % 1000);
    std::vector<int> order(512);
    for (int specSize : {2048, 65536}) {
        std::vector<unsigned> before, after;
        // On the second pass the line has been doubled. The automatic gain, proportional to 1 over
        // the floor, halves, so every product and every colour stays the same.
        for (std::vector<unsigned>* colours : {&before, &after}) {
            SortPointOrder(line.data(), 512, order.data());
            const double g = LineGain(1, 1, true, 2, specSize,
                                      NoiseFloor(line.data(), order.data(), 512, specSize));
            TColourMapping state;
            for (float v : line)
                colours->push_back(LevelToColorIndex(state, false, 1, g, v));
            for (float& v : line)
                v *= 2;
        }
        EXPECT_EQ(before, after) << specSize;
        // Two doublings ran, so dividing by 4 gives the next spectrum size the original line.
        for (float& v : line)
            v /= 4;
    }
}

TEST(PointOrder, SortsAscendingWithTheComparatorsOrder) {
    const std::vector<float> line = {5, -1, 3, 3, 9, 0, 2};
    std::vector<int> order(line.size());
    SortPointOrder(line.data(), int(line.size()), order.data());
    for (std::size_t j = 1; j < order.size(); ++j)
        EXPECT_EQ(CompareLevelIndex(line.data(), order[j], order[j - 1]), 1) << j;
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order.back(), 4);
    EXPECT_EQ(CompareLevelIndex(line.data(), 2, 3), 1) << "equal values compare as greater";
    EXPECT_EQ(CompareLevelIndex(line.data(), 1, 0), -1);
}

TEST(PointOrder, ALineWithNaNsSortsThemFirstAndLosesNoPoint) {
    std::vector<float> line(2048);
    for (int j = 0; j < 2048; ++j)
        line[j] = j % 3 == 0 ? NaN : float((j * 7919) % 2048);
    std::vector<int> order(2048, -1);
    SortPointOrder(line.data(), 2048, order.data());
    std::vector<int> seen(2048, 0);
    for (int i : order)
        ++seen[i];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 2048) << "a permutation";
    // Positions 0 to 682 hold the NaNs; from position 683 on, the values must not decrease.
    for (int j = 0; j < 683; ++j)
        EXPECT_TRUE(std::isnan(line[order[j]])) << j;
    for (int j = 684; j < 2048; ++j)
        EXPECT_LE(line[order[j - 1]], line[order[j]]) << j;
}

TEST(ScaleVal, BeforeTheFirstLineEveryEntryIsOne) {
    TColourMapping state;
    TScaleVal scale;
    ComputeScaleVal(scale, state, 16384 * 32767 / 2.0);
    for (int a = 0; a < 180; ++a) {
        // Entry a stands for a - 180 dB, so the table covers -180 to -1 dB.
        EXPECT_EQ(scale[a].dB, a - 180);
        EXPECT_EQ(scale[a].Index, 1);
    }
}

TEST(ScaleVal, MapsEachDecibelAgainstTheReference) {
    TColourMapping state{1, 1}; // gain 1, exponent 1: index = level x 255 + 0.5
    TScaleVal scale;
    ComputeScaleVal(scale, state, 1.0);
    EXPECT_EQ(scale[179].Index, int(std::pow(10, -1 / 20.0) * 255 + 0.5)); // -1 dB: 227
    EXPECT_EQ(scale[174].Index, int(std::pow(10, -6 / 20.0) * 255 + 0.5)); // -6 dB: 128
    // -180 dB is a factor of 1e-9, which adds far less than half a step to 0.5, so it truncates to
    // 0.
    EXPECT_EQ(scale[0].Index, 0);
    // The reference not chosen yet (RefVal -1): every level is negative, every index 0.
    ComputeScaleVal(scale, state, -1);
    for (const TScaleEntry& e : scale)
        EXPECT_EQ(e.Index, 0) << e.dB;
}

} // namespace
