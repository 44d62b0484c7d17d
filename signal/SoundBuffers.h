#pragma once
// The sound buffers of the signal chain, made and released all at once: the input FIFO, the
// FFT ring and the two spectrum arrays of the FFT step. They are made and released in the GUI
// thread only while no other thread uses them (acquisition stopped, or its threads skipping
// their blocks).

#include "FFTRing.h"
#include "FRing.h"

#include <memory>

// Samples the input FIFO holds: about 175 s at 48000 S/s, so a stalled processing thread
// loses nothing for that long.
constexpr int FifoSize = 8388608;

extern std::unique_ptr<TFRing> Fifo;      // used under FifoLock
extern std::unique_ptr<TFFTRing> FftRing; // used under FFTRingLock
extern IppFloatArray Magnitudes;          // SpecSize / 2 + 1024 floats, under SpectrumLock
extern IppFloatArray Averages;            // SpecSize / 2 + 1024 floats, under SpectrumLock
extern int AllocatedSize;                 // SpecSize of the buffers last made; 0 before

// Makes the buffers for the current SpecSize unless they exist already (a new SpecSize takes
// effect only after FreeBuffers). False, with nothing made, when memory runs out.
bool AllocBuffers();
// Releases the buffers; nothing happens when none exist. Their storage is kept for the next
// AllocBuffers, which clears what it takes from it.
void FreeBuffers();
