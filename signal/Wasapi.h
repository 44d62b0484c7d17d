#pragma once
// The sound input stream on PortAudio: TMainFormState's InitPa, StartPa, StopPa and
// fatal_PaError are defined in Wasapi.cpp, CheckSamplingRate in Checksampling.cpp.
//
// The program takes sound from one PortAudio host API only, named here and nowhere else: the
// card-choice dialog lists that host API's input devices and shows its name.

#include "MainState.h"

#include <portaudio.h>

#include <string>
#include <vector>

inline constexpr PaHostApiTypeId SoundHostApi = paALSA;
inline constexpr const char* SoundHostApiName = "ALSA"; // as PortAudio names it

// The stream's fixed shape: one channel of 32-bit floats in blocks of this many frames.
inline constexpr unsigned long SoundBlockFrames = 512;

// PortAudio's result codes that the program tells apart; every other failure is fatal.
inline constexpr int PaCodeOk = paNoError;
inline constexpr int PaCodeInvalidSampleRate = paInvalidSampleRate; // -9997
inline constexpr int PaCodeInvalidDevice = paInvalidDevice;         // -9996

struct TListedDevice {
    int Index = 0;    // PortAudio device index
    std::string Name; // as PortAudio gives it
};

// The input devices of the sound host API, in PortAudio's device order, at most `limit`.
// Nothing when PortAudio is not initialised.
std::vector<TListedDevice> ListInputDevices(int limit);

// The input parameters for opening and for checking: the chosen device, mono, 32-bit float,
// the lowest latency the device offers.
PaStreamParameters InputStreamParameters(int device);

// The stream calls of EndStream and of the input's watch, through which a test can make ending
// the stream fail or the stream stop by itself (a real device hardly ever does either). Point
// them back at PortAudio's own when done.
struct TPaStreamCalls {
    PaError (*IsStreamActive)(PaStream*) = Pa_IsStreamActive;
    PaError (*AbortStream)(PaStream*) = Pa_AbortStream;
    PaError (*CloseStream)(PaStream*) = Pa_CloseStream;
};
extern TPaStreamCalls PaStreamCalls;

// What a look at a running input finds, from PortAudio's answer whether the stream is active
// and the silence watched: paNoError while it delivers; otherwise the PortAudio code whose
// text tells what happened (paStreamIsStopped for a stream that stopped by itself, paTimedOut
// for one that delivers nothing, or PortAudio's own error).
PaError SoundInputFailure(PaError active, TSoundInputWatch::Clock::duration silence);

// PortAudio calls it in its own thread for every block: puts the samples into the input FIFO
// and wakes the processing thread. userData is the TMainFormState that opened the stream.
int InputStreamCallback(const void* input, void* output, unsigned long frameCount,
                        const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                        void* userData);
