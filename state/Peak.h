#pragma once
// The processing step's read-outs: the strongest point of the newest line, its interpolated
// frequency and its level, and the texts shown in the peak and tick labels.

#include <string>

class TMainFormState;

// The peak's position in points by a parabola through points k-1, k and k+1 of the spectrum
// line: 0 when point k is not above 0; a point past the line's `points` counts as 0; a
// parabola that does not open downwards (denominator at or below 0) leaves the peak on k.
double InterpolatePeak(const float* spectrum, int points, int k);

// dB of a power against full scale: 20 log10(power / fullScale) - 1, the ratio at least 1e-8.
double PeakLevelDb(double power, double fullScale);

std::string PeakReadout(double frequency, double dB); // "Peak at %11.3lf (%4.1f dBFS)"
std::string TicksReadout(int tickInterval);           // "Ticks  %d seconds" / "second"

// Steps after the line is drawn: the strongest point of the line by its waterfall value
// (pointOrder, ascending), PeakFreq with the active ruler's calibration offset (HRulerBias in
// layout "V", VRulerBias in "H"), PeakText and TicksText.
// Reads LinePoints, SpectrumPoints, line 0 of PowerV/PowerH, BinWidth, DisplayStart,
// FullScaleRef, HVStyle and TickInterval; writes PeakFreq, PeakText and TicksText.
void PeakSearch(TMainFormState& form, const int* pointOrder, double hRulerBias, double vRulerBias);
