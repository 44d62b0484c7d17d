#pragma once
// The complex oscillator of the down-shift. Its state is process-wide and lives from start to
// exit: a change of frequency or rate changes only the step, so the phase runs on without a
// jump, and stopping and starting acquisition continues the same phase and amplitude.

#include "ipps.h"

extern double OscFreq; // frequency of the last call, Hz
extern double OscRate; // sampling rate of the last call, S/s
extern double OscCos;  // cos w
extern double OscSin;  // -sin w
extern double OscX;    // current value, real part
extern double OscY;    // current value, imaginary part
extern double OscGain; // amplitude correction for the next sample

// Writes 4 x trunc(n / 4) samples of a complex oscillator turning by -2 pi f / rate per sample.
// The amplitude starts at 1 and settles at sqrt(0.5).
void GenerateOscillator(double f, Ipp64fc* destination, int n, double rate);
