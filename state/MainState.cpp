/*
 * Defines the process-wide variables with their start values, the sound-input watch's timing, and
 * the state object's construction, failure record, caption and shared-mode rule. The constructor
 * publishes itself through MainForm before it creates its events. The destructor clears MainForm
 * only while it still points at this instance.
 */
#include "MainState.h"

#include "Dialogs.h"
#include "SysUtils.h"

#include <algorithm>

TMainFormState* MainForm = nullptr;

int SpecSize = 16384;
double SRate = 48000;
int UsrRate = 48000;
bool AutoRate = false;
float AverageFactor = 1;
bool AvgBoth = false;
int WavChunk = 0;
std::string IPAddress = "127.0.0.1";
int PortNumOut = 5678, PortNumIn = 8765;
std::string Server, userName, Password, Directory;

int Decim1 = 8;
std::atomic<int> Decim2{16};
std::atomic<bool> ResMode{false};
double SampleRate = 48000, CorrectedRate = 48000;
int StreamRate = 48000;
double ShiftFreq = 0;
double PeakFreq = 0;

std::atomic<bool> PaReady{false};
std::atomic<bool> BuffersAllocated{false};
std::atomic<bool> ModeChanging{false};
std::atomic<bool> FFTRestart{true};
std::atomic<bool> NewFFTData{false}, NewLogData{false}, NewUdpData{false};
std::atomic<bool> WaitFirstCapture{false};
std::atomic<bool> Exiting{false};
std::atomic<bool> FtpBusy{false}, UploadEnabled{false}, UploadAborted{false};
std::atomic<int> PendingCaptures{0};
bool StayOnTop = false, StartMinimized = false, ReapplyMode = false;
bool PromptsAllowed = false;
bool LoadingNamedSet = false;
int TickSeconds = 0, CaptureSeconds = 0;
TClock PrevClock;
std::atomic<int> ReplayedSamples{0};
std::atomic<double> SmoothedLevel{0};
HWND MsgOwner = nullptr;
HWND SpectrumHandle = nullptr;

void TSoundInputWatch::Started(Clock::time_point now) {
    // Counting a block at the start makes SilentFor measure from the start when no block ever
    // arrives; the look clock also restarts here.
    BlockArrived(now);
    watchedSince_ = now;
    lastLook_ = now;
}

TSoundInputWatch::Clock::duration TSoundInputWatch::SilentFor(Clock::time_point now) const {
    // lastBlock_ holds only the tick count since the clock's epoch, so the time point is rebuilt
    // from it before subtracting.
    return now - Clock::time_point(Clock::duration(lastBlock_.load(std::memory_order_relaxed)));
}

TSoundInputWatch::Clock::duration TSoundInputWatch::Look(Clock::time_point now) {
    // For example, looks 7 s apart exceed LookGapLimit, so watchedSince_ becomes now and the
    // result is 0 even after 12 s of silence. The count then grows only from this look.
    if (now - lastLook_ > LookGapLimit) watchedSince_ = now;
    lastLook_ = now;
    return std::min(SilentFor(now), now - watchedSince_);
}

TMainFormState::TMainFormState() {
    MainForm = this;
    // Critical sections exist as members already; the events follow them, all auto-reset and
    // unsignalled.
    for (EventHandle* e : {&LogEvent, &SamplesReadyEvent, &WavReadEvent, &GetBufferQuitEvent,
                           &QueQuitEvent, &CaptureQuitEvent, &CaptureEvent, &UploadEvent,
                           &KeepAliveEvent, &FtpSpareEvent, &DisconnectEvent, &FtpQuitEvent})
        *e = CreateEvent(false, false);
}

TMainFormState::~TMainFormState() {
    if (MainForm == this) MainForm = nullptr;
}

void TMainFormState::EndsOnFailure(int status, std::string reason) {
    // Only the first failure is kept, and later calls return at once. A status of 0 becomes
    // ExitStatusFailure, so endStatus_ is nonzero after any call, and that is what marks it as
    // set.
    if (endStatus_ != 0) return;
    endStatus_ = status != 0 ? status : ExitStatusFailure;
    endReason_ = std::move(reason);
}

void WarnBox(const std::string& text) {
    MessageBox(MsgOwner, text, "Tovi V2", MB_OK | MB_ICONWARNING);
}

void TMainFormState::ShowMainCaption() {
    CaptionText = "Tovi V2 - build 056, Input Source = " + CardChoice.DeviceName;
    // A set name starting with '*' is shown as "Last Used"; any other name, an empty one included,
    // is shown as it stands.
    const std::string setName = !SetName.empty() && SetName[0] == '*' ? "Last Used" : SetName;
    SetMainCaption(CaptionText + "         Settings Loaded = " + setName +
                   "     Sampling rate = " + FloatToStr(SampleRate));
}

void TMainFormState::SharedModeForVirtualDevice() {
    const std::string& name = CardChoice.DeviceName;
    // The search is case-sensitive. A name containing neither text leaves ExclAudio and the menu
    // check as they were.
    if (name.find("Virtual") == std::string::npos && name.find("CABLE") == std::string::npos)
        return;
    ExclAudio = false;
    CheckExclAudioItem(false);
}
