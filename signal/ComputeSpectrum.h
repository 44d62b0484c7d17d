#pragma once
// The FFT step: the newest N samples of the processed stream become one windowed, averaged
// magnitude spectrum line. Runs in the GUI thread only, one step at a time.

#include "IppBuffer.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class TMainFormState;

// Turns the FFT ring into Magnitudes and Averages and the newest waterfall line (PowerH or
// PowerV, WaterfallPoints, SpectrumPoints) of `points` displayed points. When the FFT size or
// the shift frequency has changed, or a restart was asked for, the call sets the transform up
// again instead and yields no spectrum.
void ComputeSpectrum(TMainFormState& form, int points);

// The size of the window table, made once: the largest FFT.
constexpr int MaxFftSize = 8388608;

// State of the FFT step, for the life of the process.
extern int PlannedSize;     // N the transform is set up for; 0 at start
extern double PlannedShift; // ShiftFreq at that set-up; -999 at start
extern int WindowSize;      // points of the window table in force; -1 after every set-up
extern IppFloatArray HannTable;
extern IppFloatArray WindowedBlock; // N floats: the ring's newest N samples, windowed
extern IppComplexArray CplxOut;     // N / 2 + 1 complex: the transform's bins, DC to Nyquist

// The newest line as the step made it: a copy of its power values (those it stored in the
// layout's array) with the start frequency, bin width and 0 dB reference they were computed
// for. The spectrum lines of the file log and the UDP output are built from this record, never
// from the form's current values, which a mode, view or size change alters before the next
// step has made a line for them (and a resize re-makes the power arrays).
// Written by the step under SpectrumLock; readers hold SpectrumLock while they read it.
struct TNewestLine {
    bool Made = false; // false until the first spectrum of the process
    double DisplayStart = 0;
    double BinWidth = 0;
    double FullScaleRef = 0;
    std::vector<double> Power; // one value per displayed point (the line's point count)
};
extern TNewestLine NewestLine;

// The UDP output's part of a step, installed by the UDP output: BuildUDPLine of the newest line
// and, when that reports a new line, Enqueue on UdpSender. Returns whether a line was queued.
// The step calls it only while UdpSender exists, UdpBusy is clear and NewUdpData is set, with
// SpectrumLock held.
using UdpLineQueuer = std::function<bool(TMainFormState& form)>;
void SetUdpLineQueuer(UdpLineQueuer queuer);

// The step's forward transform, ippsFFTFwd_RToCCS_32f; tests put one in its place that fails
// (none puts the library's back). A step whose transform fails gives no line.
using SpectrumTransform = IppStatus (*)(const Ipp32f* source, Ipp32f* destination,
                                        const IppsFFTSpec_R_32f* spec, Ipp8u* work);
void SetSpectrumTransform(SpectrumTransform transform);

// A set-up ends with a pause (100 ms) that lets the threads feeding the ring settle on the new
// size before the next step; tests that set up many times shorten it.
void SetSpectrumSetupPause(std::chrono::milliseconds pause);
