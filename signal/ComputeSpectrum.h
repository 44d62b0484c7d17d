#pragma once
// The FFT step: the newest N samples of the processed stream become one windowed, averaged
// magnitude spectrum line. Runs in the GUI thread only, one step at a time.

#include "IppBuffer.h"

#include <chrono>
#include <functional>
#include <string>

class TMainFormState;

// Turns the FFT ring into Magnitudes and Averages and the newest waterfall line (PowerH or
// PowerV, WaterfallPoints, SpectrumPoints) of `points` displayed points. When the FFT size or
// the shift frequency has changed, or a restart was asked for, the call sets the transform up
// again instead and yields no spectrum.
void ComputeSpectrum(TMainFormState& form, int points);

// The size of the window and transform-input tables, made once: the largest FFT.
constexpr int MaxFftSize = 8388608;

// State of the FFT step, for the life of the process.
extern int PlannedSize;     // N the transform is set up for; 0 at start
extern double PlannedShift; // ShiftFreq at that set-up; -999 at start
extern int WindowSize;      // points of the window table in force; -1 after every set-up
extern IppFloatArray HannTable;
extern IppFloatArray FftInput;
extern IppFloatArray WorkBlock; // N floats: copy of the FFT ring
extern IppFloatArray ZeroImag;  // N zeros: imaginary part of the transform's input
extern IppComplexArray CplxIn;  // N complex
extern IppComplexArray CplxOut; // N complex

// The UDP output's part of a step, installed by the UDP output: BuildUDPLine of the newest line
// and, when that reports a new line, Enqueue on UdpSender. Returns whether a line was queued.
// The step calls it only while UdpSender exists, UdpBusy is clear and NewUdpData is set, with
// SpectrumLock held.
using UdpLineQueuer = std::function<bool(TMainFormState& form)>;
void SetUdpLineQueuer(UdpLineQueuer queuer);

// A set-up ends with a pause (100 ms) that lets the threads feeding the ring settle on the new
// size before the next step; tests that set up many times shorten it.
void SetSpectrumSetupPause(std::chrono::milliseconds pause);
