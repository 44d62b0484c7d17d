// Starting and stopping acquisition, from the sound card or from a replayed WAV file, and the
// PortAudio side of it.

#include "Main.h"

#include "DoCapture.h"
#include "File_io.h"
#include "QueBuffer.h"
#include "SoundBuffers.h"
#include "Spectr.h"
#include "SysUtils.h"
#include "Wasapi.h"

#include <portaudio.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

bool IsVirtualDevice(const std::string& name) {
    return name.find("Virtual") != std::string::npos || name.find("CABLE") != std::string::npos;
}

// Why OpenSound failed, for the end of the program.
std::string OpenSoundFailure(int result, const std::string& device) {
    if (result == -9992) return "no memory for the sound buffers";
    if (result == -9986) return "PortAudio could not be initialised";
    return SPrintf("the sound card \"%s\" could not be opened (error %d)", device.c_str(), result);
}

} // namespace

std::unique_ptr<TThread> TMainForm::TellToEnd(TThread*& field, EventHandle& quitEvent) {
    // Out of its field before any wait: the calls the wait serves find no thread on its way out.
    std::unique_ptr<TThread> thread(std::exchange(field, nullptr));
    if (thread) SetEvent(quitEvent);
    return thread;
}

void TMainForm::AwaitEnd(std::unique_ptr<TThread> thread, const char* what,
                         std::chrono::steady_clock::time_point deadline) {
    if (!thread || thread->WaitFor(deadline)) return;
    // Stuck in a call that does not return (a write to a network folder that no longer
    // answers): let go of, never deleted, as its destructor would wait for it without bound.
    static_cast<void>(thread.release());
    WorkerLeftBehind(what);
}

void TMainForm::WorkerLeftBehind(const char* what) {
    LeftBehind = true;
    ReportLeftBehind(what);
    // What it was doing is left unfinished (a recording without its last blocks, the replay
    // file open), so the end is a failure, also when it was asked for. Nothing may start again
    // on the events and buffers it still uses: the program ends, saving its settings.
    EndsOnFailure(ExitStatusFailure, std::string(what) + " did not end when told to");
    if (Exiting) return;
    if (!ExitPosted) CarryOutKeptExit();
}

void TMainForm::ReportLeftBehind(const char* what) const {
    std::fprintf(
        stderr, "ToviV2: %s did not end within %lld seconds; the program ends without it\n", what,
        static_cast<long long>(std::chrono::ceil<std::chrono::seconds>(WorkerEndLimit).count()));
}

void TMainForm::EndReplayThread() {
    AwaitEnd(TellToEnd(GetBufferThread, GetBufferQuitEvent), "the replay thread",
             std::chrono::steady_clock::now() + WorkerEndLimit);
}

void TMainForm::BStartStopClick(TObject*) {
    const TAcquisitionChange change(*this);
    if (!change) return;
    if (Running) {
        StopAcquisition(!ReplayPath.empty());
        ReplayPath.clear();
        ModeChanging = true;
        return;
    }
    StartAcquisition();
}

bool TMainForm::ChangeAcquisition(TChangeStop stop, const std::function<TAfterChange()>& change) {
    // Held over the stop, the change and the start: what the stop's waits serve can neither
    // start nor stop in the middle, and an exit asked for meanwhile runs once all is done.
    const TAcquisitionChange guard(*this);
    if (!guard) return false;
    const bool ran = Running;
    if (ran || stop == TChangeStop::Always) StopAcquisition(stop != TChangeStop::KeepingReplay);
    // A worker that the stop had to leave behind may still hold the replay file, the buffers or
    // the recording (it waits in a read or write of a folder that no longer answers): the change
    // touches none of them, and the program ends.
    if (LeftBehind) return false;
    const TAfterChange after = change();
    if (!Running && (after == TAfterChange::Start || (after == TAfterChange::RestartIfRan && ran)))
        BStartStopClick(this);
    return true;
}

void TMainForm::StartAcquisition() {
    // A worker of an earlier acquisition is stuck (the program is ending): no new one may share
    // its events and buffers.
    if (LeftBehind) return;
    FFTRestart = true;
    LSamples->Caption = "";

    QueThread = new TQueBuffer(false); // asks for the highest priority itself
    QueThread->Start();
    CaptureThread = new TDoCapture(false);
    CaptureThread->Start();
    if (ReapplyMode) {
        CallModeHandler(QRSMode);
        ReapplyMode = false;
    }

    if (!ReplayPath.empty()) {
        EndReplayThread();
        // Counted from zero before the replay thread exists: once it runs, it may read its
        // first block at any moment, and a later reset would lose that block from the count.
        ReplayBlockCount = 0;
        ReplayedSamples = 0;
        GetBufferThread = new TGetBuffer(false);
        GetBufferThread->Start();
        FreeBuffers();
        if (!AllocBuffers()) {
            WarnBox("No memory for sound buffers!");
            FailedStart("no memory for the sound buffers");
            return;
        }
        const bool normalSpeed = FullSpeedReplay == 0;
        FFT_Timer->Enabled = normalSpeed;
        TickTimer->Enabled = normalSpeed;
        WavReadTimer->Interval = BFull->Down ? 5 : 86;
        WavReadTimer->Enabled = true;
        SetEvent(WavReadEvent);
    } else {
        NewFFTData = false;
        if (IsVirtualDevice(CardChoice.DeviceName)) {
            ExclAudio = false;
            CheckExclAudioItem(false);
        }
        const int result = OpenSound();
        if (result == PaCodeInvalidSampleRate) {
            // The rate was refused and said so: undo this start, stay stopped.
            Running = true;
            StopAcquisition(true);
            return;
        }
        if (result != 0) {
            FailedStart(OpenSoundFailure(result, CardChoice.DeviceName));
            return;
        }
        FreeBuffers();
        if (!AllocBuffers()) {
            WarnBox("No memory for sound buffers!");
            FailedStart("no memory for the sound buffers");
            return;
        }
        FFT_Timer->Enabled = true;
        TickTimer->Enabled = true;
        for (TControl* c : {static_cast<TControl*>(LThrottle), static_cast<TControl*>(BNormal),
                            static_cast<TControl*>(BFull), static_cast<TControl*>(BReplay)})
            c->Visible = false;
        ShowMainCaption();
        const PaError started = Pa_StartStream(static_cast<::PaStream*>(PaStream));
        if (started != paNoError) {
            // Undo the start before the report ends the program, so the exit sequence finds
            // no worker running.
            Running = true;
            StopAcquisition(true);
            fatal_PaError(started);
            return;
        }
        InputWatch.Started(TSoundInputWatch::Clock::now());
        StreamStarted = 1;
    }

    TickAligned = false;
    TickSeconds = 0;
    CaptureSeconds = 0;
    BStartStop->Caption = "Stop";
    if (AutoCapt) CaptStartClick(this);
    ModeChanging = false;
    Running = true;
    WaitFirstCapture = true;
}

// A start that failed after its workers were made: they go again, with the stream, so the
// exit sequence that follows finds nothing running and the timers stay off.
void TMainForm::FailedStart(const std::string& reason) {
    EndsOnFailure(ExitStatusFailure, reason);
    Running = true;
    StopAcquisition(true);
    BExitClick(this);
}

void TMainForm::StopAcquisition(bool endReplay) {
    const TAcquisitionChange change(*this);
    if (!change) return;
    // The log is switched off as "Stop File Log" does; with nothing running and no log (a range
    // chosen at start, say) the menu keeps its state, so "Start File Log" is not offered
    // before the log has been set up.
    if (Running || FileLogOn) SetLogMenuStopped();
    FileLogOn = false;
    FFT_Timer->Enabled = false;
    FFT_Timer->Stop();
    NewFFTData = false;
    if (!Running) return;

    // The workers are told to end at once and share one bound, as the exit's own threads do:
    // whichever of them is stuck, the others have all of it.
    const auto deadline = std::chrono::steady_clock::now() + WorkerEndLimit;
    const bool replay = !ReplayPath.empty();
    std::unique_ptr<TThread> reader;
    if (replay) {
        reader = TellToEnd(GetBufferThread, GetBufferQuitEvent);
    } else {
        // StopPa at exit must find only a stream still open. A failure to end it is not
        // reported here: the stream is gone from the program either way.
        static_cast<void>(EndStream());
    }
    std::unique_ptr<TThread> capture = TellToEnd(CaptureThread, CaptureQuitEvent);
    std::unique_ptr<TThread> que = TellToEnd(QueThread, QueQuitEvent);
    AwaitEnd(std::move(reader), "the replay thread", deadline);
    AwaitEnd(std::move(capture), "the capture thread", deadline);
    AwaitEnd(std::move(que), "the processing thread", deadline);

    // A worker left behind may still read the replay file, the buffers or the recording: they
    // stay as they are for the little time the program has left.
    if (replay && !LeftBehind) {
        if (endReplay) {
            WavReadTimer->Enabled = false;
            CloseReplayFile();
            for (TControl* c : {static_cast<TControl*>(LThrottle), static_cast<TControl*>(BNormal),
                                static_cast<TControl*>(BFull), static_cast<TControl*>(BReplay)})
                c->Visible = false;
        }
        FreeBuffers();
    }
    // A stop that keeps the replay for the next start (a mode change) keeps its recording too.
    if ((!replay || endReplay) && !LeftBehind) EndRecording();

    // The waits above served the threads' calls to this thread, clock ticks among them: a tick
    // may have grabbed the window for the capture thread just as it was told to end. Nobody is
    // left to save that grab or to clear CaptureBusy, which would hold back every capture of the
    // next acquisition.
    CaptureBusy = false;
    if (Capturing) CaptStopClick(this);

    FFTRestart = true;
    Running = false;
    SyncWavSave = false;
    BStartStop->Caption = "Start";
}

int TMainForm::OpenSound() {
    if (!AllocBuffers()) {
        WarnBox("No memory for sound buffers!");
        return -9992;
    }
    if (!PaReady && InitPa() != 0) {
        WarnBox("Error initializing Portaudio");
        return -9986;
    }
    const int result = StartPa();
    if (result == PaCodeInvalidSampleRate || result == 0) return result;
    WarnBox("Error starting Portaudio");
    return result;
}

void TMainForm::StopSound() {
    StopPa();
    if (!LeftBehind) FreeBuffers();
}

void TMainForm::BSpectrumClick(TObject*) {
    FSpectrum->Left = 0;
    if (FSpectrum->WindowState == wsNormal)
        FSpectrum->WindowState = wsMinimized;
    else
        FSpectrum->WindowState = wsNormal;
    RefreshSpectrum();
}
