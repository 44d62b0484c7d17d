/*
 * Produces the read-outs after a line is drawn. PeakSearch takes the strongest point from the
 * waterfall order and refines it with InterpolatePeak. It then converts it to Hz with the bin
 * width, the display start and the ruler offset, and formats the level and tick texts.
 */
#include "Peak.h"

#include "MainState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double InterpolatePeak(const float* spectrum, int points, int k) {
    auto at = [&](int j) -> double { return j >= 0 && j < points ? spectrum[j] : 0.0; };
    const double y0 = at(k - 1), y1 = at(k), y2 = at(k + 1);
    if (!(y1 > 0)) return 0;
    // Vertex of the parabola: with values 1, 3, 2 around k, the denominator is 6 and the peak lies
    // at k + 1/6.
    const double denominator = 2 * (2 * y1 - y0 - y2);
    if (!(denominator > 0)) return k;
    return k + (y2 - y0) / denominator;
}

double PeakLevelDb(double power, double fullScale) {
    double ratio = power / fullScale;
    // The floor keeps log10 finite: zero or negative power reads 20 x -8 - 1 = -161 dBFS.
    if (!(ratio > 1e-8)) ratio = 1e-8;
    return 20 * std::log10(ratio) - 1;
}

std::string PeakReadout(double frequency, double dB) {
    char text[80];
    std::snprintf(text, sizeof text, "Peak at %11.3lf (%4.1f dBFS)", frequency, dB);
    return text;
}

std::string TicksReadout(int tickInterval) {
    char text[80];
    std::snprintf(text, sizeof text, "Ticks  %d %s", tickInterval,
                  tickInterval > 1 ? "seconds" : "second");
    return text;
}

void PeakSearch(TMainFormState& form, const int* pointOrder, double hRulerBias, double vRulerBias) {
    const bool v = form.HVStyle == 'V';
    const double offset = v ? hRulerBias : vRulerBias;
    const int points = std::clamp(form.LinePoints, 0, TMainFormState::MaxLinePoints);
    double p = 0;
    double power = 0;
    if (points > 0) {
        // pointOrder is ascending, so its last entry is the strongest point; the clamp keeps a
        // stray index inside the line.
        const int i = std::clamp(pointOrder[points - 1], 0, points - 1);
        // A peak on point 0 is refined around point 1, while the power below still reads point i.
        p = InterpolatePeak(form.SpectrumPoints.data(), points, std::max(i, 1));
        const std::vector<double>& line = v ? form.PowerV : form.PowerH;
        if (static_cast<std::size_t>(i) < line.size()) power = line[i];
    }
    // With no points, p stays 0, so the read-out shows DisplayStart plus the offset.
    PeakFreq = p * form.BinWidth + form.DisplayStart + offset;
    form.PeakText = PeakReadout(PeakFreq, PeakLevelDb(power, form.FullScaleRef));
    form.TicksText = TicksReadout(form.TickInterval);
}
