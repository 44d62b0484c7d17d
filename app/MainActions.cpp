// What the shared state, the signal chain and the worker threads ask of the window, and the
// small window services the handlers share.

#include "Main.h"

#include "Dialogs.h"
#include "DoFTPWork.h"
#include "FileLog.h"
#include "SelWasapiCard.h"
#include "Spectr.h"
#include "ThdTimer.h"

#include <QCursor>

#include <chrono>
#include <thread>
#include <utility>

std::vector<std::string> CommandLineParameters;

void TMainForm::SetMainCaption(const std::string& caption) {
    Caption = caption;
}

void TMainForm::CheckExclAudioItem(bool checked) {
    ExclAudioItem->Checked = checked;
}

void TMainForm::SetFastCWEnabled(bool enabled) {
    FastCW->Enabled = enabled;
}

void TMainForm::SetBNormalDown(bool down) {
    BNormal->Down = down;
}

void TMainForm::SetBFullDown(bool down) {
    BFull->Down = down;
}

void TMainForm::SetFFT_TimerEnabled(bool enabled) {
    FFT_Timer->Enabled = enabled;
}

void TMainForm::SetWavReadTimerEnabled(bool enabled) {
    WavReadTimer->Enabled = enabled;
}

void TMainForm::ShowRecordControlsIdle() {
    for (TControl* c : {static_cast<TControl*>(WavSave), static_cast<TControl*>(LWavSave),
                        static_cast<TControl*>(SaveSync), static_cast<TControl*>(LSaveSync)})
        c->Visible = true;
    for (TControl* c : {static_cast<TControl*>(LPauseStop), static_cast<TControl*>(BPauseResume),
                        static_cast<TControl*>(BStop)})
        c->Visible = false;
}

bool TMainForm::SelSoundCardClick(TObject*) {
    return ChooseSoundCard(*this, *SelWasapiCardForm);
}

void TMainForm::ExclAudioClick(TObject*) {
    ExclAudio = !ExclAudio;
    ExclAudioItem->Checked = ExclAudio;
}

void TMainForm::SetCpuShape(TColor color) {
    if (CPU->Brush->Color != color) CPU->Brush->Color = color;
}

void TMainForm::SetLogMenuStopped() {
    FileLogSetup->Enabled = true;
    FileLogStart->Enabled = true;
    FileLogStop->Enabled = false;
}

void TMainForm::RefreshSpectrum() {
    SpectrumBehind = false;
    if (BandView)
        FSpectrum->UpdateSpectrum(LinePoints, HFreq->StartVal, HFreq->StopVal, PeakFreq);
    else
        FSpectrum->UpdateSpectrum(LinePoints, VFreq->StartVal, VFreq->StopVal, PeakFreq);
}

TPoint TMainForm::CursorInClient() const {
    if (CursorSource) return CursorSource();
    const QPoint p = QCursor::pos();
    return ScreenToClient(TPoint{p.x(), p.y()});
}

void TMainForm::EndFileLog() {
    if (FileLogThread) FileLogThread->Stop();
    FileLogThread.reset(); // waits for the thread
}

int TMainForm::EndWorkers() {
    // The file-log and upload threads wait for work for as long as the program runs; now they
    // are woken to end. An upload stuck in a connect is bounded by the client's own time-outs,
    // a log line stuck in a write (a full pipe, a hung network mount) by nothing: past this
    // bound the process ends without them.
    using namespace std::chrono;
    const auto limit = steady_clock::now() + WorkerEndLimit;
    if (FileLogThread) FileLogThread->Stop();
    if (auto* upload = dynamic_cast<TDoFTPWork*>(FtpThread)) upload->Finish();
    auto finished = [](TThread* t) { return !t || !t->Started() || t->Finished(); };
    while (!(finished(FileLogThread.get()) && finished(FtpThread)) && steady_clock::now() < limit)
        std::this_thread::sleep_for(milliseconds(10));
    const bool logEnded = finished(FileLogThread.get()), uploadEnded = finished(FtpThread);
    LeftBehind = LeftBehind || !logEnded || !uploadEnded;
    // One left behind is let go of, never deleted: its destructor would join it without bound.
    if (logEnded)
        FileLogThread.reset();
    else
        static_cast<void>(FileLogThread.release());
    if (uploadEnded) delete FtpThread;
    FtpThread = nullptr;
    // As with a worker of acquisition: what it was doing is left unfinished, so the end is a
    // failure also when it was asked for.
    for (const auto& [ended, what] : {std::pair{logEnded, "the file-log thread"},
                                      std::pair{uploadEnded, "the upload thread"}}) {
        if (ended) continue;
        ReportLeftBehind(what);
        EndsOnFailure(ExitStatusFailure, std::string(what) + " did not end when told to");
    }
    // Repeats of a warning counted and not yet said: said before the program's last lines.
    LinesWithoutScreen().Flush();
    return EndStatus();
}

void TMainForm::ReadTime(SYSTEMTIME& time, bool utc) const {
    if (TimeSource)
        TimeSource(time, utc);
    else if (utc)
        GetSystemTime(&time);
    else
        GetLocalTime(&time);
}
