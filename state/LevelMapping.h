#pragma once
// From spectrum level to palette index: the noise floor of a line, the line's gain from the
// visual-gain choice and the two gauges, the mapping itself and the dB grid table of the
// spectrum window. No GUI: the waterfall line and the spectrum window share it.

#include <array>

// The gain and exponent of the most recent mapping of a waterfall point; both 0 at start.
struct TColourMapping {
    float Gain = 0;
    float Exponent = 0;
};

// Palette index 0..255 of a level: with useStored false the gain and exponent given become the
// mapping state first; the stored ones are used. A product of level and gain at or below 0, or
// not a finite number, is index 0 (no power of it is taken); a result past the table is 255.
unsigned LevelToColorIndex(TColourMapping& mapping, bool useStored, float exponent, double gain,
                           float level);

// The gauges' factors from their positions, the position first clamped to 0..max.
float SensitivityFactorAt(int position, int max = 100); // 2 x position / max: 0 to 2
float ContrastFactorAt(int position, int max = 100);    // (3 x position + 5) / 500: 0.01 to 0.61
float ColourExponentAt(int position, int max = 100);    // (3 x position + 5) / 100: 0.05 to 3.05

// Sort order of two points by their waterfall value: -1 when values[a] < values[b], else 1.
int CompareLevelIndex(const float* values, int a, int b);

// Fills order[0 .. n-1] with the point indices by ascending value (equal values in no fixed
// order; values that are not numbers come first).
void SortPointOrder(const float* values, int n, int* order);

// Noise floor of a line: above 2048 FFT points twice the lower quartile (at least 100), else
// the mean of the line (plus 0.001 over n). order is the line's sort order.
double NoiseFloor(const float* values, const int* order, int n, int specSize);

// The line's gain: sensitivity x contrast, divided by the floor with automatic gain; otherwise
// scaled for the FFT size and the visual gain (0 Lo, anything else Hi).
double LineGain(float sensitivity, float contrast, bool agcOn, int gain, int specSize,
                double floor);

// The spectrum window's dB grid: dB -180 .. -1 and the palette index of each, mapped with the
// stored gain and exponent against the 0 dB reference.
struct TScaleEntry {
    int dB = 0;
    int Index = 0;
};
using TScaleVal = std::array<TScaleEntry, 180>;
void ComputeScaleVal(TScaleVal& scale, TColourMapping& mapping, double reference);
