#include "Oscillator.h"

#include <cmath>

double OscFreq = 1000000000.0;
double OscRate = 0;
double OscCos = 0;
double OscSin = 0;
double OscX = 1;
double OscY = 0;
double OscGain = 1;

void GenerateOscillator(double f, Ipp64fc* destination, int n, double rate) {
    if (f != OscFreq || rate != OscRate) {
        OscFreq = f;
        OscRate = rate;
        // This value of two pi, not a more precise one: recordings and calibrations made with
        // the program depend on the exact step.
        const double w = 6.28318530718 * f / rate;
        OscCos = std::cos(w);
        OscSin = -std::sin(w);
    }
    const int samples = 4 * (n / 4);
    double x = OscX, y = OscY, gain = OscGain;
    for (int k = 0; k < samples; ++k) {
        const double a = x * OscCos - y * OscSin;
        const double b = x * OscSin + y * OscCos;
        x = a * gain;
        y = b * gain;
        destination[k].re = x;
        destination[k].im = y;
        // Pulls the amplitude towards sqrt(0.5) without per-sample trigonometry or drift.
        gain = (10000.5 - (a * a + b * b)) / 10000;
    }
    OscX = x;
    OscY = y;
    OscGain = gain;
}
