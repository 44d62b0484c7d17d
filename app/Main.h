#pragma once
// The main window: the one TMainForm on the shared state. Its controls and menus are made in
// MainResource.cpp; its handlers live in files by concern:
//   MainStartup.cpp      construction, first show, first idle turn, exit
//   MainAcquisition.cpp  start and stop of acquisition
//   MainLoop.cpp         timers, clock tick, idle handler, keys, painting, height
//   MainWaterfall.cpp    the processing step: the waterfall line, palettes, peak
//   MainModes.cpp        modes, speeds, ranges, rates
//   MainOptions.cpp      ticks, gain, averaging, window options
//   MainSettings.cpp     settings sets
//   MainView.cpp         mouse, rulers, slider, reference, time, labels
//   MainWav.cpp          WAV recording and replay
//   MainLog.cpp          file log, UDP output and commands
//   MainCapture.cpp      captures and upload

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "IdUDPServer.h"
#include "Menus.h"
#include "StdCtrls.h"

#include "AdvanceBar.h"
#include "AutoLed.h"
#include "DrLabel.h"
#include "Ggauge.h"
#include "NakedSlider.h"
#include "TScale.h"
#include "ThdTimer.h"
#include "VexButt.h"

#include "FormHeights.h"
#include "MainState.h"
#include "Modes.h"
#include "SettingsFile.h"
#include "UdpCommands.h"
#include "Waterfall.h"

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TDoFileLog;
class TLogFile;

// The program's arguments without Qt's own options, set before the main window is made.
extern std::vector<std::string> CommandLineParameters;

class TMainForm : public TForm, public TMainFormState, private TSettingsWindows {
public:
    explicit TMainForm(TComponent* AOwner);
    ~TMainForm() override;

    // ---- controls (made by CreateControls) ----
    TPaintBox* Gram;
    TAdvanceBar* LevelBar;
    THScale* HFreq;
    TVScale* VFreq;
    TNakedSlider* FSlider;
    TVexButt* FullBand;
    TDRLabel* MsgToClick1;
    TDRLabel* MsgToClick2;

    TGroupBox* VisualGain;
    TRadioButton* RBAgc;
    TRadioButton* RBLow;
    TRadioButton* RBHigh;
    TDRLabel* LAgc;
    TDRLabel* LLow;
    TDRLabel* LHigh;
    Tgradgauge* Sensitivity;
    Tgradgauge* Contrast;
    TAutoLed* CaptLed;
    TDRLabel* LCapt;
    TDRLabel* LCaptint;
    TShape* CPU;
    TDRLabel* CallLoc;
    TDRLabel* LGrabber;

    TVexButt* BStartStop;
    TVexButt* BSpectrum;
    TVexButt* BExit;

    TDRLabel* LClock;
    TDRLabel* LDate;
    TDRLabel* LPeak;
    TDRLabel* LTicks;
    TDRLabel* LMode;
    TDRLabel* LFFTbin;
    TDRLabel* LFreqCaption;
    TDRLabel* CFreq;
    TDRLabel* LMFreq;
    TDRLabel* MFreq;
    TDRLabel* LSamples;
    TDRLabel* LPoly;
    TDRLabel* FTPwait;

    TButton* WavSave;
    TDRLabel* LWavSave;
    TButton* SaveSync;
    TDRLabel* LSaveSync;
    TButton* BPauseResume;
    TButton* BStop;
    TDRLabel* LPauseStop;
    TDRLabel* LThrottle;
    TSpeedButton* BNormal;
    TSpeedButton* BFull;
    TSpeedButton* BReplay;

    TListBox* Configs;
    TPanel* DelPanel;
    TDRLabel* LDel1;
    TDRLabel* LDel2;
    TComboBox* AvgCombo;

    TThreadedTimer* FFT_Timer;
    TThreadedTimer* TickTimer;
    TThreadedTimer* WavReadTimer;

    // ---- menus ----
    TMainMenu* MainMenu1;
    TMenuItem *ModeMenu, *RES44, *RES179, *RES357, *FastCW, *N03secdots1, *N10secdots1,
        *N20secdots1, *N30secdots1, *N60secdots1, *N120secdots1, *N480secdots1, *N960secdots1,
        *BandView1, *AutoIntv, *UserIntv, *TopTicks, *BottomTicks, *Avg, *AvgSpec, *AvgBothItem;
    TMenuItem *SpeedMenu, *SpeedXSlow, *SpeedSlow, *SpeedNormal, *SpeedFast, *SpeedXFast;
    TMenuItem *RangeMenu, *BBand, *VLF5170, *VLF8270, *SAQ, *JAP40, *MSF60, *RBU, *DCF77,
        *UserFreq;
    TMenuItem *PaletteMenu, *LogPal, *LinPal, *NewPal, *Sunrise;
    TMenuItem *ViewMenu, *ADCRef, *MyRef, *UseRef, *ShortTicks, *LongTicks, *ShowSecondsItem,
        *OmitSeconds, *LocalTime, *UTCTime, *GrabberStatus, *GSAbsent, *GSOn, *GSOff, *LCallLoc;
    TMenuItem *SetupMenu, *SelSoundCard, *Calib, *PrivTime, *PrivFreq, *Auto_rate,
        *Userchosensamplingrate1, *SaveAs, *LoadFrom, *LoadDefault, *OnTop, *ExclAudioItem,
        *AutoRunItem, *LFTPport, *FTPport21, *FTPport22, *FTPport23, *UDPaddr, *UDPportOut,
        *UDPportIn, *Exit1;
    TMenuItem *InputMenu, *WavFile, *RealTimeInput, *Mixer;
    TMenuItem *DataLog, *FileLogSetup, *FileLogStart, *FileLogStop, *StartUDPlog, *StopUDPlog,
        *SetupSerialLog, *StartSerialLog, *StopSerialLog;
    TMenuItem *Capture1, *CapSetup, *CaptStart, *CaptStop, *CaptureNow;
    TMenuItem* FTPUpload;
    TMenuItem *PolyFFTMenu, *PolyOn, *PolyOff;
    TMenuItem *HelpMenu, *About1;

    // ---- start-up and exit ----
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void BExitClick(TObject* Sender);
    // True once the exit sequence has run to its end.
    bool ExitFinished() const { return ExitDone; }
    // After the message loop: tells the threads that live until the process ends to end, and
    // waits for them with a bound; the process's exit status.
    int EndWorkers();
    // A bound passed with a thread still running (EndWorkers's, or a stop's for the workers of
    // acquisition); it was let go of, not deleted, and the program ends without it.
    bool WorkersLeftBehind() const { return LeftBehind; }
    // How long a stop waits for the workers of acquisition, and the program's end for its own
    // threads, before they are let go of (tests that leave a worker stuck shorten it).
    static inline std::chrono::milliseconds WorkerEndLimit{std::chrono::seconds(30)};
    // Ends the file-log thread (at program end; tests that watch LogEvent themselves).
    void EndFileLog();

    // ---- acquisition ----
    void BStartStopClick(TObject* Sender) override;
    void StopAcquisition(bool endReplay);
    // How a change of what acquisition runs with stops it (ChangeAcquisition).
    enum class TChangeStop {
        KeepingReplay, // when it runs: StopAcquisition(false), a replay reads on after the change
        EndingReplay,  // when it runs: StopAcquisition(true)
        Always,        // StopAcquisition(true) also when stopped (it switches the file log off)
    };
    // What a change does about acquisition once it is made.
    enum class TAfterChange {
        StayStopped,
        RestartIfRan, // starts again when it ran before the change
        Start,        // starts (a replay file has just been opened)
    };
    // The one way to stop acquisition, change what it runs with and start it again. Asked for
    // from a wait of another change (a start, a stop, the exit waiting for an upload), it is
    // refused: it does nothing at all, neither the stop nor the change, and returns false. A
    // stop that left a worker behind makes no change either (false): the program ends.
    bool ChangeAcquisition(TChangeStop stop, const std::function<TAfterChange()>& change);
    int OpenSound();
    void StopSound();
    void BSpectrumClick(TObject* Sender);

    // ---- main loop ----
    void FFT_TimerTimer(TObject* Sender);
    void TickTimerTimer(TObject* Sender);
    void WavReadTimerTimer(TObject* Sender);
    void AppIdle(TObject* Sender, bool& Done);
    void FormKeyPress(TObject* Sender, char& Key);
    void FormPaint(TObject* Sender);
    void SetVertInc(int inc);
    void ResizeGram(int w, int h);
    void DrawReadout(bool restore, const char* text);

    // The height the window would have on the platform the limits were made for (title bar,
    // frame and menu bar included): the "+" and "-" keys stop at these.
    int OuterHeight() const { return ClientHeight + NonClientHeight; }
    static constexpr int NonClientHeight = 59;
    static constexpr int MinFormHeight = FormHeightMin;
    static constexpr int MaxFormHeight = FormHeightMax;
    static constexpr int HeightStep = VertIncStep;
    // VerticalInc limited to what the keys can reach from the base height.
    int ClampVerticalInc(int inc) const;

    // ---- the sound card ----
    // Shows the card-choice dialog; true when it ended with OK.
    bool SelSoundCardClick(TObject* Sender);
    void ExclAudioClick(TObject* Sender);

    // ---- modes, speeds, ranges and rates (MainModes.cpp) ----
    void RES44Click(TObject* Sender);
    void RES179Click(TObject* Sender);
    void RES357Click(TObject* Sender);
    void FastCWClick(TObject* Sender);
    void N03secdots1Click(TObject* Sender);
    void N10secdots1Click(TObject* Sender);
    void N20secdots1Click(TObject* Sender);
    void N30secdots1Click(TObject* Sender);
    void N60secdots1Click(TObject* Sender);
    void N120secdots1Click(TObject* Sender);
    void N480secdots1Click(TObject* Sender);
    void N960secdots1Click(TObject* Sender);
    // The handler of a QRSMode value (3 and unknown values: none).
    void CallModeHandler(int mode);
    void BandView1Click(TObject* Sender);
    void PolyOnClick(TObject* Sender);
    void PolyOffClick(TObject* Sender);
    void SpeedXSlowClick(TObject* Sender);
    void SpeedSlowClick(TObject* Sender);
    void SpeedNormalClick(TObject* Sender);
    void SpeedFastClick(TObject* Sender);
    void SpeedXFastClick(TObject* Sender);
    void PrivTimeClick(TObject* Sender);
    void PrivFreqClick(TObject* Sender);
    void BBandClick(TObject* Sender);
    void VLF5170Click(TObject* Sender);
    void VLF8270Click(TObject* Sender);
    void SAQClick(TObject* Sender);
    void JAP40Click(TObject* Sender);
    void MSF60Click(TObject* Sender);
    void RBUClick(TObject* Sender);
    void DCF77Click(TObject* Sender);
    void UserFreqClick(TObject* Sender);
    void Auto_rateClick(TObject* Sender);
    void Userchosensamplingrate1Click(TObject* Sender);
    // The controls' values the choices read.
    TViewControls ViewControls() const;
    // The menu items by QRSMode, Speed and FRange (none for an index without one).
    TMenuItem* ModeItem(int qrsMode) const;
    TMenuItem* SpeedItem(int speed) const;
    TMenuItem* RangeItem(int fRange) const;
    // The QRSMode whose item is marked: the mode in force (a refused item is never marked).
    int MarkedMode() const;
    void ChooseModeItem(int qrsMode);
    void ChooseSpeedItem(int speed);
    void ChoosePrivItem(int priv);
    void ChooseRangeItem(int fRange);
    // What a choice returned, into the menus, labels, rulers, slider and timer.
    void ShowModeChoice(const TModeChoice& choice);
    void ShowSpeedView(const TSpeedView& view);
    void ShowRangeView(const TRangeView& view);
    // The controls of the band view (true) or of the normal layout, and the label font.
    void ShowBandViewControls(bool bandView);

    // ---- ticks, gain, averaging and window options (MainOptions.cpp) ----
    void AutoIntvClick(TObject* Sender);
    void UserIntvClick(TObject* Sender);
    void TopTicksClick(TObject* Sender);
    void BottomTicksClick(TObject* Sender);
    void AvgClick(TObject* Sender);
    void AvgSpecClick(TObject* Sender);
    void AvgBothClick(TObject* Sender);
    void AvgComboClick(TObject* Sender);
    void OnTopClick(TObject* Sender);
    void SensitivityMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SensitivityMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SensitivityMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ContrastMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ContrastMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ContrastMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    // A gauge's position from the mouse's x in it, its factors into the line drawing, and a
    // new line drawn so that the change shows at once.
    void SetGaugeFromMouse(Tgradgauge* gauge, int x);
    // A mouse button went down on the gauge and has not come up.
    bool SensitivityHeld = false, ContrastHeld = false;

    // ---- settings and named sets (MainSettings.cpp) ----
    void LoadSettings(const std::string& name);
    void SaveSettings(const std::string& name) override;
    void ApplySettings();
    void SaveAsClick(TObject* Sender);
    void LoadFromClick(TObject* Sender);
    void LoadDefaultClick(TObject* Sender);
    void ConfigsKeyPress(TObject* Sender, char& Key);
    void ConfigsMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // ---- the view: mouse, rulers, slider, reference, time and labels (MainView.cpp) ----
    void GramMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void HFreqMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void HFreqMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void HFreqMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void VFreqMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void VFreqMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void VFreqMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FSliderChange(TObject* Sender);
    void FullBandClick(TObject* Sender);
    void RBAgcClick(TObject* Sender);
    void RBLowClick(TObject* Sender);
    void RBHighClick(TObject* Sender);
    void ADCRefClick(TObject* Sender);
    void MyRefClick(TObject* Sender);
    void UseRefClick(TObject* Sender);
    void ShortTicksClick(TObject* Sender);
    void LongTicksClick(TObject* Sender);
    void ShowSecondsClick(TObject* Sender);
    void OmitSecondsClick(TObject* Sender);
    void LocalTimeClick(TObject* Sender);
    void UTCTimeClick(TObject* Sender);
    void GSAbsentClick(TObject* Sender);
    void GSOnClick(TObject* Sender);
    void GSOffClick(TObject* Sender);
    void AutoRunClick(TObject* Sender);
    void LCallLocClick(TObject* Sender);
    void SelMixerClick(TObject* Sender);
    void About1Click(TObject* Sender);
    void CalibClick(TObject* Sender);
    // The rulers' calibration offsets (HRulerBias, VRulerBias) into the rulers.
    void ApplyRulerBiases();
    // The waterfall's value at (x, y) of Gram in the current layout (caller holds
    // SpectrumLock).
    double PowerAt(int x, int y) const;
    // The slider position that starts the normal view at `start` Hz.
    int SliderPositionForStart(double start) const;
    void SetVisualGain(int gain);
    // A mouse button went down on HFreq or VFreq and has not come up; the last x on HFreq and
    // the last y on VFreq.
    bool RulerDragging = false;
    int DragLastX = 0, DragLastY = 0;

    // ---- WAV recording and replay (MainWav.cpp) ----
    void WavSaveClick(TObject* Sender);
    void SaveWavSyncClick(TObject* Sender);
    void BPauseResumeClick(TObject* Sender);
    void BNormalClick(TObject* Sender);
    void BFullClick(TObject* Sender);
    void BReplayClick(TObject* Sender);
    void WavFileClick(TObject* Sender);
    void RealTimeInputClick(TObject* Sender);
    // A save name accepted (or synchronised saving begun): names the recording, asks the split
    // size and shows the recording controls.
    void WavSaveAsAccept(const std::string& fileName);
    // A file chosen for replay: the input becomes that file (its ".wav" namesake).
    void WavReadFromAccept(const std::string& fileName);
    // Closes an open recording with the sizes of what it holds (a stop, the exit sequence).
    void EndRecording();
    // The name of the synchronised file that the capture named last begins (folder of the
    // captures, their prefix, time stamp or number).
    std::string SyncWavName() const;
    // Writes SyncWavName into RecordPath, and keeps it as the name the synchronised file being
    // begun is named after (SyncWavBegunName).
    void BuildWavRecNameSync();
    // The last file accepted for replay (the replay button reopens it); the folder synchronised
    // files go to; the answer last typed at the split prompt.
    std::string LastReplayPath, SyncWavFolder, SplitSizeText;
    // The synchronised name the file being written was begun under. A capture of that same name
    // (the number locked, two captures within one second) lets the file go on; the file itself
    // may carry a derived name when this one was taken on disk.
    std::string SyncWavBegunName;

    // ---- file log, UDP output and commands (MainLog.cpp) ----
    void FileLogSetupClick(TObject* Sender);
    void FileLogStartClick(TObject* Sender);
    void FileLogStopClick(TObject* Sender);
    void StartUDPlogClick(TObject* Sender);
    void StopUDPlogClick(TObject* Sender);
    void UDPaddrClick(TObject* Sender);
    void UDPportOutClick(TObject* Sender);
    void UDPportInClick(TObject* Sender);
    // Binds the command listener on PortNumIn (first show). A port that cannot be bound is
    // reported once, naming it; the program goes on without commands.
    void StartUdpListener();
    // Ends the window's UDP parts: the listener, then a running output (the window's end).
    void StopUdpListener();
    // The listener's datagram, in the GUI thread, from a sender CommandSenders allows: kept
    // during the start-up (first show and first idle turn), carried out after it, dropped once
    // the exit sequence has begun.
    void UDPServerRead(TIdUDPServer* Sender, const TIdBytes& AData,
                       const TIdSocketHandle& ABinding);
    // Does what UdpCommandText asks.
    void DoUDPCommand();
    // The commands kept during the start-up, carried out once it has ended.
    TStartUpCommands StartUpCommands;
    void CarryOutStartUpCommands();
    TIdUDPServer* IdUDPServer1 = nullptr;
    // Who may command the window, as the listener's thread asks it for each datagram: this
    // machine and IPAddress, given to it whenever IPAddress may have changed.
    TUdpCommandSenders CommandSenders;
    // The output address a start last refused: a bad address is reported once, not at every
    // start a remote UDPSTART asks for.
    std::string RefusedUdpAddress;
    // The port the listener binds instead of PortNumIn when 0 or above: windows that tests make
    // in parallel processes take the system's choice (0) and never contend for one port.
    static inline int ListenerPortOverride = -1;
    // The last command datagram heard.
    std::string UdpCommandText;
    // The GUI thread's own handle of the log file (the start's trial, the stop, the dialog's OK).
    std::unique_ptr<TLogFile> LogFile;
    // Where the unknown command's beep (800 Hz, 500 ms) goes; unset, the desktop's bell,
    // which never holds the GUI thread.
    std::function<void(unsigned frequency, unsigned milliseconds)> BeepSink;

    // ---- captures and upload (MainCapture.cpp) ----
    void CapSetupClick(TObject* Sender);
    void CaptStartClick(TObject* Sender);
    void CaptStopClick(TObject* Sender);
    void CaptureNowClick(TObject* Sender);
    void CaptLedClick(TObject* Sender);
    // Capturing changed (by the menu, the LED, a start or stop, or the setup's auto-start
    // box): the LED, its label and the Start and Stop items show it.
    void ShowCapturing();
    bool CaptureScreen();
    void ResizeCaptBitmap();
    void FTPSetupClick(TObject* Sender);
    void FTPport21Click(TObject* Sender);
    void FTPport22Click(TObject* Sender);
    void FTPport23Click(TObject* Sender);
    void EnableUploadAtStart();
    void AbortUpload();
    // The exit has been asked for (the close box, SIGTERM, Exit, also while it is kept until a
    // start or stop has ended): no capture and no upload begins from now on.
    void RefuseNewCaptures();
    void ChooseFtpPort(int port, TMenuItem* item);
    // The highest number among the capture files of the prefix and format (-1: none), and the
    // number of the latest capture name.
    int HighestCaptureNumber = -1;
    int CaptureNumber = -1;

    // ---- what the shared state asks of the window ----
    void DoProcess() override;
    void LogPalClick(TObject* Sender);
    void ApplicationTerminate() override;
    void Close() override;
    void CarryOutKeptExit() noexcept override;
    void SetMainCaption(const std::string& caption) override;
    void CheckExclAudioItem(bool checked) override;
    void SetFastCWEnabled(bool enabled) override;
    void SetBNormalDown(bool down) override;
    void SetBFullDown(bool down) override;
    void SetFFT_TimerEnabled(bool enabled) override;
    void SetWavReadTimerEnabled(bool enabled) override;
    void ShowRecordControlsIdle() override;
    void BStopClick(TObject* Sender) override;

    // ---- the waterfall pictures and fonts ----
    std::unique_ptr<TBitmap> GramDC, GramCopyH, GramCopyV;
    std::unique_ptr<TBitmap> CaptureBitmap;
    std::unique_ptr<TFont> LabelFont, LabelFontRotated;
    // The line drawing, its palettes and its gain (MainWaterfall.cpp).
    TWaterfall Waterfall;
    TWaterfallPictures Pictures() const {
        return {GramDC.get(), GramCopyH.get(), GramCopyV.get()};
    }
    void DrawWaterfallLine();
    void LinPalClick(TObject* Sender);
    void NewPalClick(TObject* Sender);
    void SunriseClick(TObject* Sender);
    static constexpr TColor BackColor = TColor(7618580);
    // Lines drawn so far: the idle handler redraws the read-out only after a new one.
    unsigned LinesDrawn = 0;
    // The spectrum window is shown again: it gets the newest line if it missed any while it
    // was minimised.
    void SpectrumRestored();

    // ---- view state ----
    int PrevReadoutPos[2] = {-1, 0};
    int PrevReadoutGramPos[2] = {0, 0};
    std::string ReadoutText;
    double HRulerBias = 0, VRulerBias = 0;
    // The calibration offset of the ruler in use, which the frequency read-outs add: the
    // horizontal ruler's in band view, else the vertical one's.
    double RulerBiasInUse() const { return HVStyle == 'V' ? HRulerBias : VRulerBias; }
    // The spectrum window's ruler shows the span of the ruler in use again (unless paused).
    void ShowSpectrumSpan();
    // The program is moving FSlider itself: its change handler does nothing.
    bool SliderSetting = false;
    // The capture prefix's own file name (the last part of CaptFile).
    std::string CaptPrefixName;
    std::array<std::string, 64> CmdParams;

    // The cursor position in the client area, from the platform unless a test says where the
    // mouse is.
    TPoint CursorInClient() const;
    std::function<TPoint()> CursorSource;
    // The time the clock tick reads (UTC or local); a test may set the clock.
    void ReadTime(SYSTEMTIME& time, bool utc) const;
    std::function<void(SYSTEMTIME& time, bool utc)> TimeSource;
    // The start-up work of the first idle turn has run to its end (tests of later turns set it).
    bool FirstIdleDone = false;
    // Processing steps run so far.
    unsigned ProcessSteps = 0;

private:
    void CreateControls();
    void CreateMenus();
    void BindHandlers();
    void PlaceLowerControls(int inc);
    void StartAcquisition();
    void FailedStart(const std::string& reason);
    // Ends the replay thread, when there is one (a start or stop, the window's end).
    void EndReplayThread();
    // A worker of acquisition out of its field, told to end by its quit event.
    static std::unique_ptr<TThread> TellToEnd(TThread*& field, EventHandle& quitEvent);
    // Waits for the worker told to end until the deadline; one that has not ended by then is
    // let go of, and the program ends.
    void AwaitEnd(std::unique_ptr<TThread> thread, const char* what,
                  std::chrono::steady_clock::time_point deadline);
    void WorkerLeftBehind(const char* what);
    // Closes the recording within the workers' bound; false when the close could not end in
    // it (a write into a folder that no longer answers), and the program ends without it.
    bool CloseRecording(bool force);
    // Says on stderr that the thread was left behind.
    void ReportLeftBehind(const char* what) const;
    void FirstIdleTurn();
    void SetLogMenuStopped();
    void SetCpuShape(TColor color);
    void RefreshSpectrum();
    void CopyGramToWindow();
    void ClearGramPictures();
    void ShowReadoutUnderMouse(int px, int py);
    static void SetCaptionIfChanged(TLabel* label, const std::string& text);

    bool CpuRefused = false;
    bool ClockStarted = false;
    bool FirstIdleStarted = false;
    bool ExitStarted = false;
    bool ExitDone = false;
    bool ExitPosted = false; // a kept exit waits in the event queue
    bool ExitAsked = false;  // RefuseNewCaptures
    bool LeftBehind = false;
    int WavReadTicks = 0;
    TPoint LastIdleMouse{-1, -1};
    unsigned LastIdleLines = 0;
    // Lines were drawn while the spectrum window was minimised and not handed to it.
    bool SpectrumBehind = false;
    std::unique_ptr<TDoFileLog> FileLogThread;
    std::map<TControl*, int> BaseTops;

    // What the settings routines ask of the window (MainSettings.cpp).
    TScreenSizes ScreenSizes() override;
    TWindowSettings ReadWindowSettings() override;
    void SetNameChanged() override;
    void ShowDefaultsMessage() override;
    void ApplyLoadedControls(const TLoadedControls& controls) override;
};

// The main window, as its own class (MainForm is its shared state).
inline TMainForm* MainWindow() { return dynamic_cast<TMainForm*>(MainForm); }
