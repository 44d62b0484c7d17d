#pragma once
// The run-time state that the main window holds for the whole program: its fields, the
// process-wide variables of the main unit, the events and the four critical sections, and
// WarnBox. It needs no GUI library, so the signal chain and the service threads link it
// without the windows. TMainForm (the main window) derives from TMainFormState and fills in
// the window actions declared at the end; every other part reaches the one instance through
// the pointer MainForm.

#include "AcquisitionChange.h"
#include "SelWasapiCardChoice.h"
#include "Windows.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class TObject;
class TThread;
struct PaStreamHandle; // PortAudio's stream, opaque here

// Time of the last clock tick: the fields the clock read-outs and time stamps use.
struct TClock {
    WORD Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    WORD Year = 0, Month = 0, Day = 0;
    WORD Hour12 = 0; // the 12-hour display hour
};

struct TLineTime {
    WORD Hour = 0, Minute = 0, Second = 0;
};

// A text that one thread writes while another reads it: every access is whole.
class TSharedText {
public:
    TSharedText& operator=(std::string text) {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
        return *this;
    }
    std::string str() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    operator std::string() const { return str(); }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return text_.empty();
    }
    void clear() { *this = std::string(); }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

// Watches a running sound input for blocks that stop coming (a sound server that died, a card
// that was pulled out): PortAudio then goes on calling the stream active and delivers nothing.
// The stream's callback notes each block; the GUI thread looks on its clock tick.
class TSoundInputWatch {
public:
    using Clock = std::chrono::steady_clock;
    // While acquiring, this long without a block is a failure of the sound input. Every mode
    // gets a block each 512 samples, a hundredth of a second at the lowest card rate.
    static constexpr Clock::duration SilenceLimit = std::chrono::seconds(10);
    // Looks further apart than this mean the program itself was held (stopped by job control
    // or a debugger): what the input did meanwhile is unknown, so the silence is counted again
    // from that look, rather than blamed on the input.
    static constexpr Clock::duration LookGapLimit = std::chrono::seconds(5);
    // A stream that has delivered nothing for this long when it is stopped is taken for dead.
    static constexpr Clock::duration DeadAtStopLimit = std::chrono::seconds(1);

    // The stream has just been started.
    void Started(Clock::time_point now);
    // A block has arrived (the stream's callback, in PortAudio's thread).
    void BlockArrived(Clock::time_point now) {
        lastBlock_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    }
    // How long no block has arrived (since the start when none has).
    Clock::duration SilentFor(Clock::time_point now) const;
    // The GUI thread's look: how long it has itself watched the input deliver nothing.
    Clock::duration Look(Clock::time_point now);

private:
    std::atomic<Clock::rep> lastBlock_{0};
    Clock::time_point watchedSince_{}, lastLook_{};
};

class TMainFormState {
public:
    TMainFormState();
    virtual ~TMainFormState();
    TMainFormState(const TMainFormState&) = delete;
    TMainFormState& operator=(const TMainFormState&) = delete;

    // ---- settings held by the main form (named after their INI keys) ----
    std::atomic<int> QRSMode{5}; // read by the processing thread (a recording in CW ends)
    int Speed = 2;
    int FRange = 0;
    double UsrFreq = 600;
    int Priv = 0;
    bool BandView = false;
    char HVStyle = 'V';
    double HFInizio = 0, VFInizio = 0, VMId = 800;
    double HOffset = 0, VOffset = 0;
    double HFReal = 1000, HFDisp = 1000, VFReal = 0, VFDisp = 0;
    double SampCorrFact = 1;
    double RefVal = -1;
    int Gain = 2;
    int WichPal = 0;
    int Ticks = 1, TickInt = 0, TickPos = 1, UserTickInt = 10;
    bool ShowSeconds = true;
    bool Utime = false;
    int GrStatus = 0;
    int VerticalInc = 0;
    // 0: the command line gave neither switch (the settings set decides), 1 "center",
    // 2 "nocenter"; a click on the waterfall centres it only at 1.
    int Centering = 0;
    bool ExclAudio = true;
    bool AutoRun = false;
    bool CaptSet = false;
    int CaptInt = 60;
    std::string CaptFile;
    int ImgType = 0;
    int JPGQuality = 50;
    int ProgNum = 0;
    bool SeqLocked = false, UseTimeStamp = false, AutoCapt = false, AutoSync = false;
    bool AutoActivate = false;
    bool LogSetup = false;
    int LogFileIntv = 10;
    std::string LogFileName;
    bool AutoStartLog = false;
    int FTPPort = 21;
    bool PolyFFT = false;
    // The window positions as last loaded; the first show and the settings commands move the
    // main window and the spectrum window there. A save writes the windows' own positions.
    int TopPos = 0, LeftPos = 0, SpTopPos = 0, SpLeftPos = 0;

    // ---- run-time fields without a key ----
    std::atomic<bool> Running{false};
    bool FirstShowDone = false;
    bool SettingsLoaded = false;
    std::atomic<bool> FileLogOn{false};
    std::atomic<bool> LogBusy{false};
    bool Capturing = false;
    std::atomic<bool> CaptureBusy{false};
    bool CaptureAligned = false;
    std::atomic<bool> UdpBusy{false};
    std::atomic<bool> LineBusy{false};
    bool TickAligned = false;
    int TickInterval = 0;
    int LogSeconds = 0;
    bool MouseInGram = false;
    bool SelectingRef = false;
    int ReadoutPos[2] = {0, 0};
    double PointValue = 0;
    double ReadoutLevel = 0;
    std::atomic<int> FullSpeedReplay{0};
    std::atomic<int> WavState{0}; // 0 off, 1 paused, 2 recording
    std::atomic<bool> SyncWavSave{false};
    TSharedText ReplayPath; // empty: sound-card input; read by the processing thread
    std::string RecordPath;
    std::string RecordBase;
    PaStreamHandle* PaStream = nullptr;
    std::atomic<int> StreamStarted{0};
    TSoundInputWatch InputWatch;
    // PortAudio has failed: a fatal error, or an input stream that stopped delivering. Its own
    // teardown is not run from then on (the process's end frees what it holds): in such a state
    // it may not come back from it (PortAudio's JACK host API asserts once its server has gone).
    bool PaFailed = false;
    double ProcessedRate = 48000;
    double BinWidth = 48000.0 / 16384;
    double DisplayStart = 0;
    double FullScaleRef = 0;
    std::vector<double> PowerH, PowerV; // GramWidth x GramHeight each
    int GramWidth = 0, GramHeight = 0, GramLeft = 0, GramTop = 0;
    int BaseHeights[5] = {0, 0, 0, 0, 0};
    TClock Clock;
    SYSTEMTIME SysTime{};
    TLineTime LineTime;
    std::string ClockText, DateText;
    std::string PeakText, TicksText;
    std::string CaptionText;
    std::string TimeStamp;
    std::string SetName;
    std::string IniPath; // the settings file last found by a load, valid or not
    TThread* GetBufferThread = nullptr;
    TThread* QueThread = nullptr;
    TThread* CaptureThread = nullptr;
    TThread* FtpThread = nullptr;
    TThread* UdpSender = nullptr;

    // ---- modes, speeds and ranges (Modes.h, Speeds.h, Ranges.h) ----
    std::string BinSizeText;      // the bin-size label, read by the spectrum window
    std::string SpeedText;        // speed word and privilege mark, the end of the Mode label
    int AutoTickInterval = 0;     // seconds, from the speed table
    int LastSpeed = 0;            // Speed at the previous ApplyModeSpeed
    int NominalRate = 48000;      // card rate of the last fixed range; the automatic rate takes it
    double DisplayOffset = 0;     // where a shifted range's centre shows: 150 Hz, 0 in base band
    bool RateOk = true;           // the last range's rate check

    // Per-line arrays of the newest waterfall line, at most 2048 points.
    static constexpr int MaxLinePoints = 2048;
    int LinePoints = 0;
    std::vector<float> WaterfallPoints = std::vector<float>(MaxLinePoints);
    std::vector<float> SpectrumPoints = std::vector<float>(MaxLinePoints);

    // ---- events (auto-reset, created unsignalled) ----
    EventHandle LogEvent, SamplesReadyEvent, WavReadEvent, GetBufferQuitEvent, QueQuitEvent,
        CaptureQuitEvent, CaptureEvent, UploadEvent;
    EventHandle KeepAliveEvent, FtpSpareEvent, DisconnectEvent, FtpQuitEvent;

    // ---- critical sections; no thread holds two at once ----
    TCriticalSection GramLock;     // the waterfall pictures
    TCriticalSection FFTRingLock;  // the FFT ring; creation and release of the spectrum buffers
    TCriticalSection FifoLock;     // the input FIFO
    TCriticalSection SpectrumLock; // the newest spectrum line; re-entered by the UDP line builder

    // ---- the starts, stops, mode changes and exit in progress (AcquisitionChange.h) ----
    TChangeRecord Changes;

    // ---- the sound input the card-choice dialog keeps (its dialog shows and edits it) ----
    TSelWasapiCardChoice CardChoice;

    // ---- the sound input stream (units Wasapi and Checksampling, in signal/) ----
    // 0 ready and the saved device valid; 1 PortAudio could not start (reported, the program
    // is ending); -1 the saved device is gone or has another name.
    int InitPa();
    // Whether the chosen device takes the rate (in the user range: the card rate that covers
    // the frequency); when it does, SampleRate holds that rate.
    bool CheckSamplingRate(double value);
    // Opens the input stream on the chosen device: 0, or PortAudio's error code.
    int StartPa();
    void StopPa();
    // Reports a PortAudio failure and ends the program.
    void fatal_PaError(int code);
    // Ends the stream PaStream holds, if any: taken out of its field, aborted when active (an
    // input has nothing to drain, and a stop would wait for a block that a dead input never
    // delivers), then closed. A started stream that has delivered nothing for a while is
    // noted as failed (PaFailed). Returns the first failure, for the caller to report or not.
    int EndStream();
    // Pa_Terminate, unless PortAudio has failed (PaFailed).
    void TerminatePa();
    // The clock tick's look at a running card input (not a replay, and not while a start, stop,
    // mode change or the exit is under way): an input that PortAudio no longer calls active,
    // or that has delivered nothing for SilenceLimit, is a failure of PortAudio and ends the
    // program as fatal_PaError does. True when it did.
    bool WatchSoundInput(TSoundInputWatch::Clock::time_point now);

    // ---- how the program ends ----
    // The program ends on a failure: a start that cannot go on, an error of the sound library,
    // a worker that would not end. The first reason given is kept with its status; the program
    // says it on stderr in one line as it ends, and ends with that status, so that a service
    // manager can show why and start it again.
    void EndsOnFailure(int status, std::string reason);
    int EndStatus() const { return endStatus_; }
    const std::string& EndReason() const { return endReason_; }

    // ---- the caption and the exclusive-mode rule that several handlers share ----
    // CaptionText becomes the input source's text, and the window shows it followed by the
    // settings set's name and the sampling rate.
    void ShowMainCaption();
    // Devices whose name contains "Virtual" or "CABLE" are always opened in shared mode: clears
    // ExclAudio and its menu item's check mark for them.
    void SharedModeForVirtualDevice();

    // ---- what worker threads and the signal chain ask of the window ----
    // Each is called in the GUI thread (callers hand it over); the main window implements them.
    virtual void SaveSettings(const std::string& name) = 0;
    virtual void BStartStopClick(TObject* Sender) = 0;
    // Application->Terminate: the message loop ends once the exit sequence has run.
    virtual void ApplicationTerminate() = 0;
    // Closes the main window, which runs the close query and the exit sequence once.
    virtual void Close() = 0;
    // An exit was asked for during a start, stop or mode change, which has now ended: the exit
    // sequence runs as soon as the handler that made the change has returned. Called as that
    // change ends; it must not throw.
    virtual void CarryOutKeptExit() noexcept = 0;
    virtual void SetMainCaption(const std::string& caption) = 0;
    // The check mark of the menu item "Exclusive mode" (ExclAudio).
    virtual void CheckExclAudioItem(bool checked) = 0;

    // The signal chain's replay and recording.
    virtual void SetFastCWEnabled(bool enabled) = 0; // the "&CW (NDB)" mode item
    virtual void SetBNormalDown(bool down) = 0;      // replay speed buttons
    virtual void SetBFullDown(bool down) = 0;
    virtual void SetFFT_TimerEnabled(bool enabled) = 0;
    virtual void SetWavReadTimerEnabled(bool enabled) = 0;
    // Record controls back to their idle look: WavSave, LWavSave, SaveSync and LSaveSync shown,
    // LPauseStop, BPauseResume and BStop hidden.
    virtual void ShowRecordControlsIdle() = 0;
    virtual void BStopClick(TObject* Sender) = 0;
    virtual void DoProcess() = 0;

private:
    int endStatus_ = 0;
    std::string endReason_;
};

// The program's exit statuses: ended as asked (Exit, the close box, SIGTERM or SIGINT); ended by
// an error; could not start without a sound card (none chosen, or none to choose).
constexpr int ExitStatusAsked = 0, ExitStatusFailure = 1, ExitStatusNoSoundCard = 2;

// The one instance, valid from the moment its construction begins.
extern TMainFormState* MainForm;

// ---- process-wide variables of the main unit ----
extern int SpecSize; // FFT size
extern double SRate; // processed rate setting, S/s
extern int UsrRate;
extern bool AutoRate;
extern float AverageFactor; // 1 to 4096
extern bool AvgBoth;
extern int WavChunk;
extern std::string IPAddress;
extern int PortNumOut, PortNumIn;
extern std::string Server, userName, Password, Directory;

// The factors of the signal chain, read by the processing thread with every block. Acquisition
// from the sound card is stopped before any of them changes. A replay runs on through a mode
// change, its blocks dropped meanwhile: the factors that its blocks read are atomic.
extern int Decim1;
extern std::atomic<int> Decim2;
extern std::atomic<bool> ResMode;
extern double SampleRate, CorrectedRate;
extern int StreamRate;
extern double ShiftFreq;
extern double PeakFreq;

extern std::atomic<bool> PaReady;
extern std::atomic<bool> BuffersAllocated;
extern std::atomic<bool> ModeChanging;
extern std::atomic<bool> FFTRestart;
extern std::atomic<bool> NewFFTData, NewLogData, NewUdpData;
extern std::atomic<bool> WaitFirstCapture;
extern std::atomic<bool> Exiting;
extern std::atomic<bool> FtpBusy, UploadEnabled, UploadAborted;
extern std::atomic<int> PendingCaptures;
extern bool StayOnTop, StartMinimized, ReapplyMode;
// Set by the settings reader for a set named "*..." or containing "LastUsed" (which then also
// take the sound card from the file), cleared for other sets; set by the user-rate handler.
extern bool PromptsAllowed;
// A set chosen from the settings list is being loaded and applied: the user range asks nothing.
extern bool LoadingNamedSet;
extern int TickSeconds, CaptureSeconds;
extern TClock PrevClock;
extern std::atomic<int> ReplayedSamples;
extern std::atomic<double> SmoothedLevel;
extern HWND MsgOwner;
extern HWND SpectrumHandle;

// Shows the text in a modal warning box owned by the main window, captioned "Tovi V2", and
// returns when it is closed. From a worker thread the box is shown by the GUI thread and the
// worker waits for it.
void WarnBox(const std::string& text);
