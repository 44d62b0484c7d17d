/*
 * Maps levels to colour indices through a stored gain and exponent, and turns slider positions
 * into factors. It sorts a line's points to find its noise floor and the line's gain, and builds
 * the dB scale from the stored mapping.
 */
#include "LevelMapping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

unsigned LevelToColorIndex(TColourMapping& mapping, bool useStored, float exponent, double gain,
                           float level) {
    // With useStored false, the passed gain and exponent become the mapping's; otherwise they are
    // ignored.
    if (!useStored) {
        mapping.Gain = static_cast<float>(gain);
        mapping.Exponent = exponent;
    }
    if (mapping.Gain == 0 && mapping.Exponent == 0) return 1;
    const float product = level * mapping.Gain;
    // pow of a negative base (a reference not chosen yet) or of infinity/NaN has no colour.
    if (!(product > 0) || !std::isfinite(product)) return 0;
    const double v = std::pow(static_cast<double>(product), static_cast<double>(mapping.Exponent));
    // Rounds to the nearest index. At exponent 1, a product of 0.5 gives 128, and 1.0 gives 255.5,
    // which truncates to 255.
    const double index = v * 255 + 0.5;
    if (index >= 256) return 255;
    if (!(index >= 0)) return 0; // a NaN exponent
    return static_cast<unsigned>(index);
}

namespace {

int ClampedPosition(int position, int max) {
    return std::clamp(position, 0, std::max(max, 0));
}

} // namespace

float SensitivityFactorAt(int position, int max) {
    if (max <= 0) return 0;
    // Position 50 of 100 gives 1.0; the range is 0 to 2.
    return static_cast<float>(ClampedPosition(position, max)) / static_cast<float>(max) * 2;
}

float ContrastFactorAt(int position, int max) {
    // With max 100, position 0 gives 0.01 and position 100 gives 0.61; ColourExponentAt gives five
    // times these.
    return static_cast<float>(3 * ClampedPosition(position, max) + 5) / 500;
}

float ColourExponentAt(int position, int max) {
    return static_cast<float>(3 * ClampedPosition(position, max) + 5) / 100;
}

int CompareLevelIndex(const float* values, int a, int b) {
    return values[a] < values[b] ? -1 : 1;
}

namespace {

// An unsigned key that orders as the float does (NaN lowest), so that a line sorts as plain
// integers: no comparator that a NaN could break.
std::uint32_t OrderKey(float value) {
    if (std::isnan(value)) return 0;
    const auto bits = std::bit_cast<std::uint32_t>(value);
    // Negative floats have all their bits flipped, so a larger magnitude sorts lower. Positive
    // ones get the sign bit set, which puts them above every negative.
    return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

} // namespace

void SortPointOrder(const float* values, int n, int* order) {
    if (n <= 0) return;
    // Kept per thread, so its storage is reused from call to call.
    thread_local std::vector<std::uint64_t> keys;
    keys.resize(static_cast<std::size_t>(n));
    // The index in the low half keeps equal values in index order, and it is read back after the
    // sort.
    for (int j = 0; j < n; ++j)
        keys[j] = (std::uint64_t(OrderKey(values[j])) << 32) | std::uint32_t(j);
    std::sort(keys.begin(), keys.end());
    for (int j = 0; j < n; ++j)
        order[j] = static_cast<int>(keys[j] & 0xFFFFFFFFu);
}

double NoiseFloor(const float* values, const int* order, int n, int specSize) {
    if (n <= 0) return 0;
    if (specSize > 2048) {
        // order must be ascending, as SortPointOrder leaves it. This is the lower-quartile value,
        // raised to at least 100, so the floor is at least 200.
        double q = values[order[n / 4]];
        if (q < 100) q = 100;
        return 2 * q;
    }
    double sum = 0;
    for (int j = 0; j < n; ++j)
        sum += values[j];
    return (0.001 + sum) / n;
}

double LineGain(float sensitivity, float contrast, bool agcOn, int gain, int specSize,
                double floor) {
    double g = static_cast<double>(sensitivity) * contrast;
    if (agcOn) return g / floor;
    if (specSize > 2048) {
        const double k = gain == 0 ? 80 : 20;
        // Sensitivity 1, contrast 0.61, gain 0 and SpecSize 4096 give 3.05 / (64 * 80 * 64), about
        // 9.3e-6.
        return g * 5 / (std::sqrt(static_cast<double>(specSize)) * k * 64);
    }
    const double k = gain == 0 ? 120 : 30;
    return g * 5 / (k * 2048);
}

void ComputeScaleVal(TScaleVal& scale, TColourMapping& mapping, double reference) {
    for (int d = -180; d <= -1; ++d) {
        // Entry d + 180 holds the level d dB below reference. For d = -20 that is 0.1 * reference,
        // which gives index 26 under a stored gain and exponent of 1.
        const double level = std::pow(10.0, d / 20.0) * reference;
        scale[d + 180] = {
            d, static_cast<int>(LevelToColorIndex(mapping, true, 1, 1, static_cast<float>(level)))};
    }
}
