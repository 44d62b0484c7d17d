// How the main window comes up and goes down: the constructor, the first show, the first idle
// turn, the exit sequence and the close request.

#include "Main.h"

#include "About.h"
#include "ClockTexts.h"
#include "CommandLine.h"
#include "DeciPointFont.h"
#include "Dialogs.h"
#include "DoFTPWork.h"
#include "FTPUpload.h"
#include "FileLog.h"
#include "QtDialogs.h"
#include "SelWasapiCard.h"
#include "SoundBuffers.h"
#include "Spectr.h"
#include "SysUtils.h"
#include "UdpSender.h"
#include "Wasapi.h"
#include "ipps.h"

#include <portaudio.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <thread>

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
    CreateControls();
    // Controls under the waterfall move with the height step; their places at the base height.
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i)->Top >= Gram->Top + Gram->Height) BaseTops[Controls(i)] = Controls(i)->Top;
    BaseHeights[0] = OuterHeight();
    BaseHeights[1] = Gram->Height;
    BaseHeights[2] = LevelBar->Height;
    BaseHeights[3] = VFreq->Height;
    BaseHeights[4] = FSlider->Height;

    // The state starts at its defaults (exclusive mode and seconds in ticks on, no box drawn
    // yet, capture numbers unset); Centering comes from the command line or the settings.
    Centering = 0;
    PrevReadoutPos[0] = -1;

    if (ippInit() == ippStsCpuNotSupportedErr) {
        MessageBox(nullptr, "\nIPP error: CPU model Not Supported...\n\n", "Tovi V2",
                   MB_OK | MB_ICONWARNING);
        CpuRefused = true;
        EndsOnFailure(ExitStatusFailure, "the processor is not supported");
        Application->Terminate();
        return;
    }
    SpecSize = 16384;
    SRate = 48000;
    ProcessedRate = 48000;
    BinWidth = ProcessedRate / SpecSize;
    DisplayStart = HVStyle == 'V' ? HFInizio : VFInizio;

    FileLogThread = std::make_unique<TDoFileLog>();
    InstallUdpOutput();
    MsgOwner = Handle();
    // The class library took the first form made, the spectrum window, for the application's
    // main form; the dialogs centred on the main form belong on this one.
    Application->MainForm = this;

    ResizeGram(Gram->Width, Gram->Height);
    CaptureBitmap = std::make_unique<TBitmap>();
    Application->OnIdle = Handler(this, &TMainForm::AppIdle);
    SetCpuShape(clLime);
    LabelFontRotated = MakeDeciPointFont("Arial", 80, 80, 0, true);
    LabelFont = MakeDeciPointFont("Arial", 80, 80, 0, false);
    LogPalClick(this);

    const TCommandLine line = ReadCommandLine(CommandLineParameters);
    CmdParams = line.CmdParams;
    for (const std::string& message : line.Invalid)
        MessageBox(MsgOwner, message, "Tovi", MB_OK);
    if (line.Centering) Centering = line.Centering;
    StartMinimized = line.StartMinimized;
    timeBeginPeriod(1);
    SetPriorityClass(ABOVE_NORMAL_PRIORITY_CLASS);

    // The form is visible from its resource: it shows now, at the end of its construction.
    Show();
}

TMainForm::~TMainForm() {
    // The card's callback and the workers use the form's events and buffers: a form that goes
    // while it acquires (an error path, the end of a test) ends its acquisition first.
    if (Running) StopAcquisition(true);
    // The paced timers go with the form's components, after this destructor; while one of them
    // waits for its thread the GUI thread serves queued ticks, which must find no handler of a
    // form that is gone.
    for (TThreadedTimer* t : {FFT_Timer, TickTimer, WavReadTimer}) {
        t->Enabled = false;
        t->OnTimer = nullptr;
    }
    // A replay thread that ended at the end of its file is deleted at the next start or stop;
    // with neither before the end, it goes here.
    EndReplayThread();
    StopUdpListener();
    if (Application && Application->OnIdle) Application->OnIdle = nullptr;
}

void TMainForm::FormShow(TObject*) {
    if (FirstShowDone || CpuRefused) return;
    LoadSettings("LastUsed");
    SettingsLoaded = true;
    ShowMainCaption();
    Repaint();

    StartUdpListener();

    Gram->Height = BaseHeights[1] + VerticalInc;
    ADCRef->Checked = true;
    ApplyRulerBiases();

    SYSTEMTIME now{};
    ReadTime(now, Utime);
    const TClock clock = ClockFromSystemTime(now);
    PrevClock.Hour = clock.Hour;
    PrevClock.Minute = clock.Minute;
    PrevClock.Second = clock.Second;
    PrevClock.Millisecond = clock.Millisecond;

    SetVertInc(VerticalInc);
    ApplySettings();

    TickTimer->Enabled = true;
    SetFocus();

    if (CaptSet) {
        LCapt->Enabled = true;
        CaptStart->Enabled = true;
        if (CaptureNumber < 0) CaptureNumber = 0;
        if (AutoCapt) CaptLedClick(this);
        LCaptint->Caption = "Capture interval " + std::to_string(CaptInt) + " seconds";
    } else {
        LCaptint->Caption = "Capture interval NOT SET";
    }
    if (LogSetup && AutoStartLog) FileLogStartClick(this);

    auto* upload = new TDoFTPWork(false);
    upload->SetMessageSink([](const std::string& line, int dropOldest) {
        if (FTPForm) FTPForm->AddFtpMessage(line, dropOldest);
    });
    upload->SetBeep([] { QApplication::beep(); });
    FtpThread = upload;
    upload->Start();

    SpectrumHandle = FSpectrum->Handle();
    SetBounds(LeftPos, TopPos, Width, Height);
    FSpectrum->SetBounds(SpLeftPos, SpTopPos, FSpectrum->Width, FSpectrum->Height);
    if (StartMinimized) WindowState = wsMinimized;
    FirstShowDone = true;
}

void TMainForm::FirstIdleTurn() {
    FSpectrum->WindowState = wsMinimized;
    // The saved device is gone or renamed: ask for another until one is confirmed. A dialog
    // left with Cancel, or one with no device to offer, ends the asking.
    std::string missing; // the card last found gone, as the settings or the dialog named it
    // Nobody can answer the question: the card is looked for by its name instead, once (its
    // number changes whenever another card is plugged in). How many inputs bear the name.
    const bool nobodyToAsk = !HaveScreen() && !ModalScript::Active();
    bool lookedByName = false;
    int namesakes = 0;
    while (SettingsLoaded && InitPa() == -1) {
        missing = CardChoice.DeviceName;
        if (nobodyToAsk && !lookedByName && !missing.empty()) {
            lookedByName = true;
            const int numbered = CardChoice.ChosenDevice;
            namesakes = ChooseSoundCardByName(CardChoice,
                                              ListInputDevices(TSelWasapiCardChoice::MaxListed));
            if (namesakes == 1) {
                std::fprintf(stderr,
                             "ToviV2: the sound card \"%s\" is device %d now, not %d: taken by "
                             "its name\n",
                             missing.c_str(), CardChoice.ChosenDevice, numbered);
                Pa_Terminate();
                continue;
            }
        }
        const bool confirmed = SelSoundCardClick(this);
        Pa_Terminate();
        if (!confirmed) break;
    }
    if (!PaReady) {
        // A failure of PortAudio itself has given its own reason already, which is kept.
        std::string reason = missing.empty() ? "cannot start: no sound card is chosen"
                             : namesakes > 1
                                 ? SPrintf("cannot start: %d sound cards are named \"%s\"",
                                           namesakes, missing.c_str())
                                 : "cannot start: the sound card \"" + missing + "\" is not there";
        reason += HaveScreen() ? ", and no other was chosen"
                               : ", and without a screen none can be chosen (the settings set "
                                 "\"LastUsed\" names it)";
        EndsOnFailure(ExitStatusNoSoundCard, reason);
        BExitClick(this);
        return;
    }
    if (AutoRun) BStartStopClick(this);
    SharedModeForVirtualDevice();
    ShowMainCaption();
    if (!UploadEnabled && AutoActivate) EnableUploadAtStart();
}

void TMainForm::BExitClick(TObject*) {
    if (ExitStarted) return;
    RefuseNewCaptures();
    // Asked for while a start or stop waits: carried out once it has ended.
    if (TAcquisitionChange::KeepExit(*this)) return;
    Exiting = true;
    ExitStarted = true;
    // A start or stop asked for while the exit waits for an upload does nothing.
    const TAcquisitionChange exit(*this);

    if (FtpBusy) {
        FTPwait->Visible = true;
        Repaint();
        // The upload thread clears the flag; the window stays responsive meanwhile.
        while (FtpBusy) {
            Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (Running) StopAcquisition(true);
    // Also a recording that a stop keeping its replay left open, when the restart failed; but
    // not one that a worker left behind may still write to.
    if (!WorkersLeftBehind()) EndRecording();
    FTPwait->Visible = false;
    FFT_Timer->Enabled = false;
    TickTimer->Enabled = false;
    WavReadTimer->Enabled = false;
    SaveSettings("LastUsed");
    // The sound library's teardown last: whatever becomes of it, the settings and the files are
    // safe by then.
    StopSound();
    CaptureBitmap.reset();
    ExitDone = true;
    Application->Terminate();
}

void TMainForm::FormCloseQuery(TObject*, bool& CanClose) {
    // First, so that an upload is either running now and aborted, or never begins.
    RefuseNewCaptures();
    if (FtpBusy) AbortUpload();
    FFT_Timer->Enabled = false;
    TickTimer->Enabled = false;
    WavReadTimer->Enabled = false;
    CanClose = false;
    BExitClick(this);
}

void TMainForm::Close() {
    TForm::Close();
}

void TMainForm::CarryOutKeptExit() noexcept {
    ExitPosted = true;
    // From the event loop: the handler that made the change runs to its end first.
    QMetaObject::invokeMethod(
        Widget(), [this] { GuardHandler([this] { BExitClick(this); }); }, Qt::QueuedConnection);
}

void TMainForm::ApplicationTerminate() {
    // A kept exit ends the loop itself, after it has saved the settings; ended now, the loop
    // would never run it.
    if ((Changes.ExitKept || ExitPosted) && !ExitStarted) return;
    Application->Terminate();
}
