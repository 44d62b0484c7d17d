#include "Wasapi.h"

#include "Dialogs.h"
#include "MainState.h"
#include "SoundBuffers.h"
#include "SysUtils.h"

#include <mutex>

TPaStreamCalls PaStreamCalls;

std::vector<TListedDevice> ListInputDevices(int limit) {
    std::vector<TListedDevice> listed;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count && static_cast<int>(listed.size()) < limit; ++i) {
        const PaDeviceInfo* device = Pa_GetDeviceInfo(i);
        if (!device || device->maxInputChannels <= 0 || !device->name) continue;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(device->hostApi);
        if (!api || !api->name || std::string(api->name) != SoundHostApiName) continue;
        listed.push_back({i, device->name});
    }
    return listed;
}

PaStreamParameters InputStreamParameters(int device) {
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 1;
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = 0;
    // ALSA has no counterpart of the exclusive-mode stream record, so none is passed.
    parameters.hostApiSpecificStreamInfo = nullptr;
    return parameters;
}

int TMainFormState::InitPa() {
    const PaError result = Pa_Initialize();
    if (result != paNoError) {
        fatal_PaError(result);
        return 1;
    }
    // An index past the device count (or below 0) gives no information.
    const PaDeviceInfo* device = Pa_GetDeviceInfo(CardChoice.ChosenDevice);
    if (!device) return -1;
    if (device->name && CardChoice.DeviceName == device->name) {
        PaReady = true;
        return 0;
    }
    MessageBox(
        nullptr,
        "Windows audio devices configuration has changed since last time\n\n\t\t\tRespecify.",
        "Tovi V2 warning", MB_OK);
    CardChoice.ListPos = 0;
    return -1;
}

int TMainFormState::StartPa() {
    if (StreamStarted == 1) return 0;
    if (!PaReady) InitPa();

    if (Pa_GetDeviceCount() <= 0) {
        MessageBox(nullptr, "No audio devices !", "Tovi V2", MB_OK | MB_ICONWARNING);
        return PaCodeInvalidDevice;
    }

    const PaStreamParameters input = InputStreamParameters(CardChoice.ChosenDevice);
    ::PaStream* stream = nullptr;
    const PaError result = Pa_OpenStream(&stream, &input, nullptr, static_cast<double>(StreamRate),
                                         SoundBlockFrames, paNoFlag, InputStreamCallback, this);
    if (result == paNoError) PaStream = static_cast<PaStreamHandle*>(stream);

    if (result == PaCodeInvalidSampleRate) {
        PaReady = false;
        MessageBox(MsgOwner,
                   SPrintf("PortAudio reports that a sampling rate value of %f samples/second is "
                           "not supported by the currently chosen sound device. \t  \n\nTry to "
                           "invert the Exclusive mode setting in the Setup menu, then press Start",
                           SampleRate),
                   "Tovi V2", MB_OK | MB_ICONWARNING);
        return result;
    }
    if (result == PaCodeInvalidDevice) {
        PaReady = false;
        MessageBox(MsgOwner,
                   "PortAudio reports that the sound device is invalid.\nMake sure that no other "
                   "audio-related programs are using this device, then restart Tovi",
                   "Tovi V2", MB_OK | MB_ICONWARNING);
        return result;
    }
    // After its failure PortAudio is not ended here: see TerminatePa.
    if (result != paNoError) fatal_PaError(result);
    SaveSettings("Wine");
    return result;
}

void TMainFormState::StopPa() {
    // The stream is let go of before a failure is reported: the report closes the main window,
    // whose exit sequence comes back here and must find no stream to close again.
    if (const PaError failure = EndStream(); failure != paNoError) fatal_PaError(failure);
    TerminatePa();
    PaReady = false;
}

int TMainFormState::EndStream() {
    if (!PaStream) return paNoError;
    ::PaStream* stream = PaStream;
    PaStream = nullptr;
    if (StreamStarted == 1 &&
        InputWatch.SilentFor(TSoundInputWatch::Clock::now()) >= TSoundInputWatch::DeadAtStopLimit)
        PaFailed = true;
    StreamStarted = 0;
    PaError failure = paNoError;
    if (PaStreamCalls.IsStreamActive(stream) == 1) failure = PaStreamCalls.AbortStream(stream);
    // Closed also after a failed abort, so that PortAudio frees it; the first failure is the
    // one reported.
    const PaError closed = PaStreamCalls.CloseStream(stream);
    return failure != paNoError ? failure : closed;
}

void TMainFormState::TerminatePa() {
    // A failed PortAudio is left as it is: the program is ending, and the process's end frees
    // what PortAudio holds, whereas its teardown may not come back (its JACK host API asserts
    // when the JACK server it joined at initialisation has gone, which is also what silenced
    // the input).
    if (!PaFailed) Pa_Terminate();
}

PaError SoundInputFailure(PaError active, TSoundInputWatch::Clock::duration silence) {
    if (active < 0) return active;
    if (active == 0) return paStreamIsStopped;
    return silence >= TSoundInputWatch::SilenceLimit ? paTimedOut : paNoError;
}

bool TMainFormState::WatchSoundInput(TSoundInputWatch::Clock::time_point now) {
    // A start, stop or mode change under way opens, ends or restarts the stream itself, and a
    // replay has no stream; at the end, or once a failure has been reported (which leaves
    // PortAudio not ready), there is nothing more to watch.
    if (!Running || !PaStream || StreamStarted != 1 || !ReplayPath.empty() || Exiting || !PaReady ||
        TAcquisitionChange::InProgress(*this))
        return false;
    const TSoundInputWatch::Clock::duration silence = InputWatch.Look(now);
    const PaError failure = SoundInputFailure(PaStreamCalls.IsStreamActive(PaStream), silence);
    if (failure == paNoError) return false;
    const std::string input = "the sound input \"" + CardChoice.DeviceName + "\" ";
    const std::string what =
        failure == paTimedOut
            ? SPrintf("delivered nothing for %lld seconds",
                      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 TSoundInputWatch::SilenceLimit)
                                                 .count()))
        : failure == paStreamIsStopped ? std::string("stopped")
                                       : std::string("failed");
    EndsOnFailure(ExitStatusFailure,
                  input + what + SPrintf(" (PortAudio error: %s)", Pa_GetErrorText(failure)));
    fatal_PaError(failure);
    return true;
}

void TMainFormState::fatal_PaError(int code) {
    PaReady = false;
    PaFailed = true;
    EndsOnFailure(ExitStatusFailure, SPrintf("PortAudio error: %s", Pa_GetErrorText(code)));
    MessageBox(MsgOwner,
               SPrintf("%s\n\nPortAudio error: %s\n\n\tTry to Restart Tovi", Pa_GetVersionText(),
                       Pa_GetErrorText(code)),
               "Tovi V2", MB_OK | MB_ICONWARNING);
    ApplicationTerminate();
    Close();
}

int InputStreamCallback(const void* input, void*, unsigned long frameCount,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* userData) {
    auto* form = static_cast<TMainFormState*>(userData);
    form->InputWatch.BlockArrived(TSoundInputWatch::Clock::now());
    if (!PaReady) return paContinue;
    const auto* samples = static_cast<const float*>(input);
    const int n = static_cast<int>(frameCount);
    {
        std::lock_guard lock(form->FifoLock);
        // The buffers are remade only while the stream is closed; a missing FIFO or a block
        // without samples is skipped rather than trusted.
        if (samples && n > 0 && Fifo) {
            // A full FIFO means the processing thread has stalled: what it holds is stale, so
            // it is dropped at once and the newest block kept. One clear always makes room for
            // a block, so one more put is all it takes.
            if (!Fifo->Put(samples, n)) {
                Fifo->Clear();
                Fifo->Put(samples, n);
            }
        }
    }
    SetEvent(form->SamplesReadyEvent);
    return paContinue;
}
