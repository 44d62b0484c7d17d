// The main loop: the three paced timers, the clock tick's schedules, the idle handler, the keys,
// the copy of the waterfall to the window and the change of the window's height.

#include "Main.h"

#include "ClockTexts.h"
#include "Dialogs.h"
#include "DoCapture.h"
#include "Spectr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

template <class... A> std::string Format(const char* format, A... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

} // namespace

// ---- timers ----

void TMainForm::FFT_TimerTimer(TObject*) {
    if (!PaReady || LineBusy) {
        SetCpuShape(clRed);
        return;
    }
    SetCpuShape(clLime);
    // A tick handed over before the timer was turned off, or served by a wait of a start or
    // stop, must not let messages through nor use the buffers that are coming or going.
    if (!Running || !FFT_Timer->Enabled || TAcquisitionChange::InProgress(*this)) return;
    LineTime = {Clock.Hour, Clock.Minute, Clock.Second};
    if (!ReplayPath.empty() && FullSpeedReplay) return;
    Application->ProcessMessages();
    // A Stop, an Exit or a height key handled just now has taken the buffers away.
    if (!Running || Exiting) return;
    DoProcess();
}

void TMainForm::WavReadTimerTimer(TObject*) {
    if (++WavReadTicks >= 50) {
        WavReadTicks = 0;
        // Served by a wait of a start or stop, the tick lets no click or key in the middle of it.
        if (!TAcquisitionChange::InProgress(*this)) Application->ProcessMessages();
    }
    SetEvent(WavReadEvent);
}

void TMainForm::TickTimerTimer(TObject*) {
    if (Exiting) return;
    // A card input that has stopped delivering ends the program, before anything is captured
    // or logged of a waterfall that no longer moves.
    if (WatchSoundInput(TSoundInputWatch::Clock::now())) return;
    ReadTime(SysTime, Utime);
    Clock = ClockFromSystemTime(SysTime);
    if (!ClockStarted) {
        ClockStarted = true;
        PrevClock = Clock;
    }
    const int elapsed = ElapsedSeconds(PrevClock, Clock);

    if (Running) {
        if (TickAligned) {
            TickSeconds += elapsed;
        } else {
            LineTime = {Clock.Hour, Clock.Minute, Clock.Second};
            TickSeconds = 0;
            const bool tenSecondGrid = QRSMode == 4 || BandView;
            if (tenSecondGrid ? Clock.Second % 10 == 0 : Clock.Second == 0) {
                TickAligned = true;
                TickSeconds = TickInterval;
            }
        }
    } else {
        TickSeconds = 0;
    }
    CaptureSeconds += elapsed;
    LogSeconds += elapsed;

    if (Clock.Second != PrevClock.Second) {
        const TClockTexts texts = MakeClockTexts(Clock, Utime);
        TimeStamp = texts.TimeStamp;
        ClockText = texts.ClockText;
        DateText = texts.DateText;
        LClock->Caption = ClockText;
        LDate->Caption = DateText;
        LClock->Repaint();
        LDate->Repaint();

        if (!CaptureAligned && CaptInt == 600 && Clock.Minute % 10 == 0 && Running &&
            Capturing && !CaptureBusy) {
            CaptureAligned = true;
            CaptureScreen();
            CaptureSeconds = 0;
        }
        if (CaptureSeconds >= CaptInt && Running && Capturing && !CaptureBusy) {
            CaptureScreen();
            CaptureSeconds = 0;
        }
        if (LogFileIntv > 0 && LogSeconds >= LogFileIntv) {
            LogSeconds = 0;
            if (FileLogOn && Running && !LogBusy && NewLogData) SetEvent(LogEvent);
        }
        // A warning repeated without a screen is counted; its count is due a minute on.
        LinesWithoutScreen().FlushDue();
    }
    PrevClock.Hour = Clock.Hour;
    PrevClock.Minute = Clock.Minute;
    PrevClock.Second = Clock.Second;
    PrevClock.Millisecond = Clock.Millisecond;

    if (Running && TickSeconds >= TickInterval && !FullSpeedReplay && !LineBusy)
        LineTime = {Clock.Hour, Clock.Minute, Clock.Second};
}

// ---- idle handler ----

void TMainForm::AppIdle(TObject*, bool& Done) {
    Done = true;
    if (!FirstShowDone || ExitDone) return;
    if (!FirstIdleDone) {
        {
            // The start-up runs once, and is a change of what runs: its card question serves
            // datagrams and signals. Run by a wait of another change, it waits for a later turn.
            const TAcquisitionChange startUp(*this);
            if (FirstIdleStarted || !startUp) return;
            FirstIdleStarted = true;
            FirstIdleTurn();
            FirstIdleDone = true;
        }
        if (Exiting || ExitPosted) return;
        // Once the start-up has ended, as if they came now.
        CarryOutStartUpCommands();
        if (Exiting || ExitPosted) return;
    }

    const TPoint mouse = CursorInClient();
    int bx = std::max(mouse.x + 10, GramLeft);
    bx = std::min(bx, GramLeft + GramWidth - 80);
    int by = std::max(mouse.y - 25, GramTop);
    by = std::min(by, GramTop + GramHeight - 15);
    const int px = mouse.x - GramLeft, py = mouse.y - GramTop;
    const bool overGram = px >= 0 && px < Gram->Width && py >= 0 && py < Gram->Height;

    // Nothing is drawn unless something it shows has changed, so a quiet program idles.
    const bool moved = mouse.x != LastIdleMouse.x || mouse.y != LastIdleMouse.y ||
                       overGram != MouseInGram || LinesDrawn != LastIdleLines;
    MouseInGram = overGram;
    if (overGram && moved) {
        ReadoutPos[0] = bx;
        ReadoutPos[1] = by;
        ShowReadoutUnderMouse(px, py);
    } else if (!overGram && (MFreq->Visible || LMFreq->Visible)) {
        LMFreq->Visible = false;
        MFreq->Visible = false;
    }
    LastIdleMouse = mouse;
    LastIdleLines = LinesDrawn;

    SetCaptionIfChanged(LPeak, PeakText);
    SetCaptionIfChanged(LTicks, TicksText);

    const int level = LevelBarPosition(SmoothedLevel);
    const TColor barColor = level >= LevelBarRedFrom ? clRed : clLime;
    if (LevelBar->Position != level || LevelBar->BarColor != barColor) {
        LevelBar->BarColor = barColor;
        LevelBar->Position = level;
    }
    if (!ReplayPath.empty()) SetCaptionIfChanged(LSamples, Format("S=%d", int(ReplayedSamples)));
}

void TMainForm::SetCaptionIfChanged(TLabel* label, const std::string& text) {
    if (label->Caption() != text) label->Caption = text;
}

void TMainForm::ShowReadoutUnderMouse(int px, int py) {
    std::string timeLabel;
    if (SelectingRef) {
        std::lock_guard lock(GramLock);
        DrawReadout(true, "Sel. Ref.");
    } else {
        {
            std::lock_guard lock(SpectrumLock);
            PointValue = PowerAt(px, py);
            if (HVStyle == 'V')
                timeLabel = Waterfall.LineLabelsV[size_t(py)].data();
            else
                timeLabel = Waterfall.LineLabelsH[size_t(GramWidth - 1 - px)].data();
        }
        double r = ADCRef->Checked ? PointValue / FullScaleRef : PointValue / RefVal;
        if (!(r > 1e-8)) r = 1e-8;
        ReadoutLevel = 20 * std::log10(r);
        std::lock_guard lock(GramLock);
        DrawReadout(true, nullptr);
    }
    const double frequency = HVStyle == 'V'
                                 ? DisplayStart + px * BinWidth + HRulerBias
                                 : DisplayStart + VRulerBias + (Gram->Height - py - 1) * BinWidth;
    MFreq->Caption = Format("%11.3f Hz   (%4.1f dBFS) at %s", frequency, ReadoutLevel,
                            timeLabel.c_str());
    ReadoutLevel -= 1.0;
    if (!LMFreq->Visible) LMFreq->Visible = true;
    if (!MFreq->Visible) MFreq->Visible = true;
}

void TMainForm::DrawReadout(bool restore, const char* text) {
    if (CaptureBusy) return;
    TCanvas* canvas = Canvas;
    if (restore && PrevReadoutPos[0] >= 0 && GramDC) {
        const TRect previous = Bounds(PrevReadoutPos[0], PrevReadoutPos[1], 80, 15);
        canvas->CopyRect(previous, GramDC->Canvas,
                         Bounds(PrevReadoutGramPos[0], PrevReadoutGramPos[1], 80, 15));
        PaintControls(Gram, previous);
    }
    PrevReadoutPos[0] = ReadoutPos[0];
    PrevReadoutPos[1] = ReadoutPos[1];
    if (text) ReadoutText = std::string(text).substr(0, 79);
    const std::string shown = SelectingRef ? ReadoutText : Format("%4.1f dBFS", ReadoutLevel);
    if (Running) {
        canvas->Brush->Style = bsClear;
        canvas->Font->Color = clYellow;
        canvas->TextOut(ReadoutPos[0], ReadoutPos[1], shown);
        if (ReadoutPos[0] > 1010) VFreq->Refresh();
    }
    PrevReadoutGramPos[0] = ReadoutPos[0] - Gram->Left;
    PrevReadoutGramPos[1] = ReadoutPos[1] - Gram->Top;
}

// ---- keys ----

void TMainForm::FormKeyPress(TObject*, char& Key) {
    if (Configs->Focused()) return;
    const char key = Key;
    Key = 0; // every key that reaches the form is consumed
    int step = 0;
    switch (key) {
    case 27: {
        std::lock_guard lock(GramLock);
        ClearGramPictures();
        CopyGramToWindow();
        return;
    }
    case 28: // Ctrl+backslash
        FFT_Timer->Interval = 8;
        TickInterval = 5;
        return;
    case '+':
        if (OuterHeight() >= MaxFormHeight || OuterHeight() > Screen->Height()) return;
        step = HeightStep;
        break;
    case '-':
        if (OuterHeight() <= MinFormHeight) return;
        step = -HeightStep;
        break;
    default:
        return;
    }
    ChangeAcquisition(TChangeStop::KeepingReplay, [&] {
        VerticalInc += step;
        SetVertInc(VerticalInc);
        return TAfterChange::RestartIfRan;
    });
}

// ---- the picture on the window ----

void TMainForm::FormPaint(TObject*) {
    std::lock_guard lock(GramLock);
    CopyGramToWindow();
    if (MouseInGram) DrawReadout(false, nullptr);
}

void TMainForm::CopyGramToWindow() {
    if (!GramDC) return;
    Canvas->Draw(GramLeft, GramTop, GramDC.get());
    // What is shown over the waterfall (the upload wait) stays on top of the new picture.
    PaintControls(Gram, Gram->BoundsRect());
}

void TMainForm::ClearGramPictures() {
    for (TBitmap* b : {GramDC.get(), GramCopyH.get(), GramCopyV.get()})
        if (b) {
            b->Canvas->Brush->Color = TColor(BackColor);
            b->Canvas->Brush->Style = bsSolid;
            b->Canvas->FillRect(Rect(0, 0, b->Width, b->Height));
        }
}

// ---- height ----

int TMainForm::ClampVerticalInc(int inc) const { return ::ClampVerticalInc(inc, BaseHeights[0]); }

void TMainForm::SetVertInc(int inc) {
    inc = ClampVerticalInc(inc);
    VerticalInc = inc;
    ClientHeight = BaseHeights[0] - NonClientHeight + inc;
    LevelBar->Height = BaseHeights[2] + inc;
    VFreq->Height = BaseHeights[3] + inc;
    FSlider->Height = BaseHeights[4] + inc;
    Gram->Height = BaseHeights[1] + inc;
    ResizeGram(Gram->Width, Gram->Height);

    if (BandView)
        FSpectrum->ResizeSpectrum(Gram->Width, HFreq->StartVal, HFreq->StopVal);
    else
        FSpectrum->ResizeSpectrum(Gram->Height, VFreq->StartVal, VFreq->StopVal);
    PlaceLowerControls(inc);

    {
        std::lock_guard lock(GramLock);
        ClearGramPictures();
        CopyGramToWindow();
    }
    ResizeCaptBitmap();

    if (FirstShowDone) FSlider->Position = SliderPositionForStart(VMId - GramHeight * BinWidth / 2);
}

void TMainForm::ResizeGram(int w, int h) {
    w = std::clamp(w, 1, MaxLinePoints);
    h = std::clamp(h, 1, MaxLinePoints);
    GramLeft = Gram->Left;
    GramTop = Gram->Top;
    Gram->SetBounds(GramLeft, GramTop, w, h);
    {
        std::lock_guard lock(GramLock);
        for (auto* picture : {&GramDC, &GramCopyH, &GramCopyV})
            if (!*picture) *picture = std::make_unique<TBitmap>();
    }
    // The power arrays under SpectrumLock (the line builders read them), the pictures under
    // GramLock, one after the other.
    Waterfall.MakeBuffers(*this, Pictures(), w, h);
    std::lock_guard lock(GramLock);
    ClearGramPictures();
}
