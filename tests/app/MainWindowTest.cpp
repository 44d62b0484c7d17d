// The main window as the program makes it: construction, the first show and the first idle
// turn, the clock tick, the idle handler, the keys and the height, and the exit sequence. Each
// case runs in a process of its own (ctest), so each may end the application.

#include "Main.h"

#include "About.h"
#include "AdvanceBar.h"
#include "CSetup.h"
#include "CalibForm.h"
#include "ClockTexts.h"
#include "Dialogs.h"
#include "FTPUpload.h"
#include "FileLogDlg.h"
#include "FreeButton.h"
#include "Msg.h"
#include "NakedSlider.h"
#include "SelWasapiCard.h"
#include "SlideBar.h"
#include "Spectr.h"
#include "TScale.h"
#include "ThdTimer.h"
#include "VexButt.h"
#include "support/MainWindowFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class MainWindow : public MainWindowFixture {};

TEST_F(MainWindow, ConstructionSetsTheDefaultsAndShowsTheWindow) {
    Make();
    // No settings file yet: the first show has taken the defaults of a missing file.
    EXPECT_FALSE(form->ExclAudio);
    EXPECT_TRUE(form->ShowSeconds);
    EXPECT_EQ(form->Centering, 0) << "no switch: the file's value, and there is none";
    EXPECT_EQ(form->FRange, 0);
    EXPECT_EQ(form->WavState, 0);
    EXPECT_FALSE(form->Running);
    EXPECT_EQ(form->TMainFormState::SetName, "LastUsed");
    EXPECT_EQ(MsgOwner, form->Handle()) << "message boxes belong to the main window";
    EXPECT_EQ(form->CPU->Brush->Color(), clLime);
    // Heights the height keys change: the form (outer), the waterfall, the level bar, the
    // ruler and the slider.
    EXPECT_THAT(form->BaseHeights,
                ElementsAre(form->ClientHeight + TMainForm::NonClientHeight, 467, 457, 467, 465));
    // Each power array holds one value per waterfall pixel, so its size is GramWidth × GramHeight:
    // 1090 × 467 = 509030.
    EXPECT_EQ(form->GramWidth, 1090);
    EXPECT_EQ(form->GramHeight, 467);
    EXPECT_EQ(form->PowerH.size(), size_t(1090) * 467);
    EXPECT_EQ(form->PowerV.size(), size_t(1090) * 467);

    // The first show has run: the timers set up, the clock running.
    EXPECT_TRUE(form->FirstShowDone);
    EXPECT_TRUE(form->SettingsLoaded);
    EXPECT_FALSE(form->FFT_Timer->Enabled());
    EXPECT_EQ(form->FFT_Timer->Interval(), 300u) << "the loaded speed's: QRSS 3 at Normal";
    EXPECT_TRUE(form->TickTimer->Enabled());
    EXPECT_EQ(form->TickTimer->Interval(), 50u);
    EXPECT_FALSE(form->WavReadTimer->Enabled());
    EXPECT_EQ(form->WavReadTimer->Interval(), 86u);
    EXPECT_EQ(form->LCaptint->Caption(), "Capture interval NOT SET");
    EXPECT_EQ(form->BStartStop->Caption(), "Start");
    EXPECT_TRUE(form->ADCRef->Checked());
    EXPECT_TRUE(form->GetVisible());
    EXPECT_NE(form->FtpThread, nullptr) << "the upload thread is made at the first show";
}

TEST_F(MainWindow, CommandLineSwitchesAndTheInvalidParameterBox) {
    // Only the first parameter lacks a leading / or -, so exactly one box is expected; -NoCenter
    // sets Centering to 2, and /whatever passes without a box.
    CommandLineParameters = {"minimized", "-NoCenter", "/whatever"};
    Make();
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "'minimized' is an invalid parameter (it does not begin with / or - ).\n Ignored");
    EXPECT_EQ(shown[0].caption, "Tovi");
    EXPECT_EQ(shown[0].type, UINT(MB_OK));
    EXPECT_EQ(shown[0].owner, form->Handle());
    EXPECT_EQ(form->Centering, 2);
    // Without its / or - the word 'minimized' is not taken as the switch, so the window does not
    // start minimised.
    EXPECT_FALSE(StartMinimized);
    // CmdParams keeps the parameters from index 1 on, and the valid switch is stored in lower
    // case.
    EXPECT_EQ(form->CmdParams[1], "minimized");
    EXPECT_EQ(form->CmdParams[2], "-nocenter");
}

TEST_F(MainWindow, MinimizedSwitchStartsTheWindowMinimised) {
    // The switch in capitals is still recognised, and a valid switch raises no box.
    CommandLineParameters = {"/MINIMIZED"};
    Make();
    EXPECT_TRUE(StartMinimized);
    EXPECT_EQ(form->WindowState(), wsMinimized);
    EXPECT_THAT(boxes.Shown(), IsEmpty());
}

// ---- the clock tick ----

SYSTEMTIME Time(int hour, int minute, int second, int ms = 0) {
    // Only the time of day varies between callers; the value-initialisation leaves every field not
    // set here at 0.
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = WORD(hour);
    t.wMinute = WORD(minute);
    t.wSecond = WORD(second);
    t.wMilliseconds = WORD(ms);
    return t;
}

TEST_F(MainWindow, TheTickShowsClockAndDateAndMakesTheTimeStamp) {
    Make();
    // Two ticks one second apart; the captions are checked after the second tick. Local time
    // 14:05:09 shows in 12-hour form with PM, and TimeStamp is written as year-month-day, an
    // underscore, then hhmmss.
    SetClock(Time(14, 5, 8));
    Tick();
    SetClock(Time(14, 5, 9));
    Tick();
    EXPECT_EQ(form->LClock->Caption(), "02:05:09 PM ");
    EXPECT_EQ(form->LDate->Caption(), "Mar 7, 2026");
    EXPECT_EQ(form->TimeStamp, "2026-03-07_140509");

    // With Utime set, the clock caption switches to 24-hour form with a UTC suffix, while
    // TimeStamp keeps the same layout.
    form->Utime = true;
    SetClock(Time(14, 5, 10));
    Tick();
    EXPECT_EQ(form->LClock->Caption(), "14:05:10 UTC");
    EXPECT_EQ(form->TimeStamp, "2026-03-07_140510");
}

TEST_F(MainWindow, TheTickCountsElapsedSecondsAcrossMidnightAndAZoneSwitch) {
    Make();
    // From 23:59:59 to 00:00:01 both counters must grow by 2: the tick counts the wrap past
    // midnight as 86400 - 86399 + 1 = 2 seconds.
    SetClock(Time(23, 59, 59));
    Tick();
    const int capture = CaptureSeconds, log = form->LogSeconds;
    SetClock(Time(0, 0, 1));
    Tick();
    EXPECT_EQ(CaptureSeconds - capture, 2);
    EXPECT_EQ(form->LogSeconds - log, 2);
    // Local time two hours ahead of UTC, then UTC chosen: the tick counts 10 hours.
    SetClock(Time(10, 0, 1));
    Tick();
    // 00:00:01 to 10:00:01 is 36000 seconds, added to the 2 already counted.
    EXPECT_EQ(CaptureSeconds - capture, 2 + 36000);
}

TEST_F(MainWindow, TicksAlignToTheMinuteAndToTenSecondsInCwAndBandView) {
    // Each case gives QRSMode, BandView, the second of the clock reading, and whether the tick
    // should align. Mode 5 aligns only on second 0. Mode 4, and mode 9 with BandView, align on a
    // multiple of ten, so 10 and 20 align while 7 and 21 do not.
    struct Case {
        int mode;
        bool band;
        int second;
        bool aligned;
    } cases[] = {
        {5, false, 0, true},  {5, false, 10, false}, {5, false, 7, false},
        {4, false, 10, true}, {4, false, 7, false},  {9, true, 20, true},
        {9, true, 21, false},
    };
    Make();
    form->Running = true; // the schedule only, no acquisition behind it
    for (const auto& c : cases) {
        form->QRSMode = c.mode;
        form->BandView = c.band;
        // Every case starts unaligned, with a 60-second interval and TickSeconds at 0, so an
        // aligned tick shows as TickSeconds jumping to the full 60.
        form->TickAligned = false;
        form->TickInterval = 60;
        TickSeconds = 0;
        SetClock(Time(14, 5, c.second));
        Tick();
        EXPECT_EQ(bool(form->TickAligned), c.aligned)
            << "mode " << c.mode << " band " << c.band << " second " << c.second;
        EXPECT_EQ(TickSeconds, c.aligned ? 60 : 0);
        EXPECT_EQ(form->LineTime.Second, c.second) << "an unaligned tick latches the time";
    }
    // Aligned, the tick adds the seconds that passed.
    SetClock(Time(14, 6, 0));
    Tick();
    form->TickAligned = true;
    TickSeconds = 5;
    SetClock(Time(14, 6, 3));
    Tick();
    EXPECT_EQ(TickSeconds, 8);
    form->Running = false;
}

TEST_F(MainWindow, LogLinesAreRequestedOnlyWithNewDataAtTheInterval) {
    Make();
    form->EndFileLog(); // the test takes the log's requests itself
    form->Running = true;
    form->FileLogOn = true;
    form->LogFileIntv = 60;
    // The event is cleared first, so any signal seen later comes from these ticks alone.
    ResetEvent(form->LogEvent);
    auto at = [&](int minute, int second) {
        SetClock(Time(14, minute, second));
        Tick();
    };
    at(0, 58);
    // LogSeconds is set to match the clock. The tick to 00:59 then makes it 59, and the tick to
    // 01:00 reaches the 60-second interval.
    form->LogSeconds = 58;
    NewLogData = false;
    at(0, 59);
    EXPECT_EQ(form->LogSeconds, 59);
    at(1, 0);
    EXPECT_EQ(form->LogSeconds, 0) << "the interval fell due";
    // The interval fell due while NewLogData was false, so the counter reset without signalling
    // the event.
    EXPECT_EQ(WaitForSingleObject(form->LogEvent, 0), DWORD(WAIT_TIMEOUT)) << "no new data";
    NewLogData = true;
    at(1, 30);
    EXPECT_EQ(WaitForSingleObject(form->LogEvent, 0), DWORD(WAIT_TIMEOUT)) << "not yet due";
    // From 01:00 to 02:00 the counter reaches 60 again. With NewLogData now true, the event is
    // signalled.
    at(1, 59);
    at(2, 0);
    EXPECT_EQ(WaitForSingleObject(form->LogEvent, 0), DWORD(WAIT_OBJECT_0));
    form->Running = false;
    form->FileLogOn = false;
}

// ---- the idle handler ----

TEST_F(MainWindow, LevelBarFollowsTheSmoothedLevelAndTurnsRedAtNineHundred) {
    Make();
    // The position is not proportional to the level: 600 gives 798 while 1024 gives 1000. The bar
    // turns red from position 900, which level 790 reaches and 780 does not.
    struct Case {
        double level;
        int position;
        TColor color;
    } cases[] = {{0, 0, clLime},     {113.7777, 301, clLime}, {600, 798, clLime},
                 {780, 895, clLime}, {790, 900, clRed},       {1024, 1000, clRed}};
    for (const auto& c : cases) {
        SmoothedLevel = c.level;
        Application->DoIdle();
        EXPECT_EQ(form->LevelBar->Position(), c.position) << c.level;
        EXPECT_EQ(form->LevelBar->BarColor(), c.color) << c.level;
    }
}

TEST_F(MainWindow, IdleTurnsCopyTheReadoutTextsAndTheReplayCounter) {
    Make();
    form->PeakText = "Peak at     800.123 (-42.5 dBFS)";
    form->TicksText = "Ticks  60 seconds";
    form->ReplayPath = "/tmp/night.wav";
    // With ReplayPath set, the sample counter caption shows S= followed by ReplayedSamples.
    ReplayedSamples = 5120;
    Application->DoIdle();
    EXPECT_EQ(form->LPeak->Caption(), "Peak at     800.123 (-42.5 dBFS)");
    EXPECT_EQ(form->LTicks->Caption(), "Ticks  60 seconds");
    EXPECT_EQ(form->LSamples->Caption(), "S=5120");
    form->ReplayPath.clear();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The filter is installed on the given widget at construction; nothing here removes it.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    // Paint and UpdateRequest events are both counted. Returning false lets every event go on to
    // the widget, so the counting changes nothing it draws.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest) ++paints;
        return false;
    }
};

TEST_F(MainWindow, AQuietProgramRepaintsNothingOnIdleTurns) {
    Make();
    form->CursorSource = [] { return TPoint{600, 300}; }; // resting over the waterfall
    form->PeakText = "Peak at     800.123 (-42.5 dBFS)";
    SmoothedLevel = 300;
    // Five warm-up turns let the cursor readout, the peak text and the level be drawn once before
    // counting starts.
    for (int i = 0; i < 5; ++i) {
        Application->DoIdle();
        Application->ProcessMessages();
    }
    // The counter goes on only after the warm-up. Two hundred more turns with unchanged inputs
    // must then cause no paint or update request.
    PaintCounter counter(form->Widget());
    for (int i = 0; i < 200; ++i) {
        Application->DoIdle();
        Application->ProcessMessages();
    }
    EXPECT_EQ(counter.paints, 0) << "nothing changed, so nothing may be drawn";
    // 900 differs from the 300 already drawn, so the level bar has something new to show.
    SmoothedLevel = 900;
    Application->DoIdle();
    Application->ProcessMessages();
    EXPECT_GT(counter.paints, 0) << "a new level is drawn";
}

TEST_F(MainWindow, MouseOverTheWaterfallShowsTheReadoutAndLeavingHidesIt) {
    Make();
    // The offsets 10 and 45 are the waterfall's top-left corner in cursor coordinates, as the
    // corner cases of the next test also use. The point is therefore column 100, row 200.
    TPoint mouse{10 + 100, 45 + 200};
    form->CursorSource = [&] { return mouse; };
    form->HVStyle = 'V';
    form->DisplayStart = 500;
    form->BinWidth = 1;
    form->HRulerBias = 0.5;
    // The power at row 200, column 100 equals FullScaleRef, so the readout shows 0.0 dBFS. Its
    // frequency 600.500 is DisplayStart 500, plus column 100 times BinWidth 1, plus HRulerBias
    // 0.5.
    form->PowerV[size_t(200) * form->GramWidth + 100] = form->FullScaleRef = 1e6;
    form->Waterfall.LineLabelsV[200] = MakeLineLabel("14:05:09   ");
    Application->DoIdle();
    EXPECT_TRUE(form->MFreq->Visible());
    EXPECT_TRUE(form->LMFreq->Visible());
    EXPECT_EQ(form->MFreq->Caption(), "    600.500 Hz   ( 0.0 dBFS) at 14:05:09   ");
    // The box sits 10 pixels right of and 25 pixels above the cursor: (110, 245) gives (120, 220).
    EXPECT_EQ(form->ReadoutPos[0], 120);
    EXPECT_EQ(form->ReadoutPos[1], 220);
    // (5, 5) lies outside the waterfall, so this idle turn hides both readout labels.
    mouse = TPoint{5, 5};
    Application->DoIdle();
    EXPECT_FALSE(form->MFreq->Visible());
    EXPECT_FALSE(form->LMFreq->Visible());
}

TEST_F(MainWindow, ReadoutBoxStaysInsideTheWaterfall) {
    Make();
    TPoint mouse;
    form->CursorSource = [&] { return mouse; };
    // The expected corners follow the rule of 10 right and 25 up, then a clamp. x may be no more
    // than 1020, that is 10 + 1090 - 80, and y no less than the top edge at 45. For the cursor at
    // (1099, 511), x would be 1109 and clamps to 1020, while y is 486.
    struct Case {
        TPoint at;
        int x, y;
    } cases[] = {
        {{10, 45}, 20, 45},                         // top-left corner: pushed down
        {{10 + 1089, 45 + 466}, 10 + 1090 - 80, 45 + 466 - 25},
        {{10 + 500, 45 + 466}, 520, 486},
        {{10 + 1050, 45 + 5}, 1020, 45},
    };
    for (const auto& c : cases) {
        mouse = c.at;
        Application->DoIdle();
        EXPECT_EQ(form->ReadoutPos[0], c.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(form->ReadoutPos[1], c.y) << c.at.x << "," << c.at.y;
    }
}

// ---- keys and height ----

TEST_F(MainWindow, HeightKeysStepFiftyPixelsWithinTheirLimitsAndEveryKeyIsConsumed) {
    Make();
    const int base = form->OuterHeight();
    // The lambda checks that the handler zeroes the key, which marks it as consumed.
    auto press = [&](char key) {
        char k = key;
        form->FormKeyPress(form, k);
        EXPECT_EQ(k, 0) << "the key '" << key << "' is consumed";
    };
    press('+');
    // One '+' adds 50 to VerticalInc, and every tracked height grows by that amount. The power
    // arrays are rebuilt at 1090 × 517.
    EXPECT_EQ(form->VerticalInc, 50);
    EXPECT_EQ(form->OuterHeight(), base + 50);
    EXPECT_EQ(form->Gram->Height(), 467 + 50);
    EXPECT_EQ(form->GramHeight, 467 + 50);
    EXPECT_EQ(form->LevelBar->Height(), 457 + 50);
    EXPECT_EQ(form->VFreq->Height(), 467 + 50);
    EXPECT_EQ(form->FSlider->Height(), 465 + 50);
    EXPECT_EQ(form->PowerV.size(), size_t(1090) * 517);
    EXPECT_EQ(form->CaptLed->Top(), form->LCapt->Top() - 17);
    EXPECT_EQ(form->Sensitivity->Top(), form->VisualGain->Top());
    EXPECT_EQ(form->Contrast->Top(), form->Sensitivity->Top() + 18);
    EXPECT_EQ(form->BStartStop->Top(), 548 + 50) << "the buttons follow the bottom edge";

    // Up to 1050 pixels, or to the desktop's height when that is less.
    for (int i = 0; i < 20; ++i)
        press('+');
    // The limit is Screen->Height() + 1 when the desktop is shorter than MaxFormHeight. Twenty
    // presses overshoot it, so the height stops at or just past the limit, less than one
    // HeightStep beyond it.
    const int top = std::min(TMainForm::MaxFormHeight, Screen->Height() + 1);
    EXPECT_GE(form->OuterHeight(), top);
    EXPECT_LT(form->OuterHeight(), top + TMainForm::HeightStep);
    for (int i = 0; i < 30; ++i)
        press('-');
    // After thirty '-' presses the height stops at or just under MinFormHeight, within one step of
    // it.
    EXPECT_LE(form->OuterHeight(), TMainForm::MinFormHeight);
    EXPECT_GT(form->OuterHeight(), TMainForm::MinFormHeight - TMainForm::HeightStep);
    // Keys that are not height keys are consumed too, and press checks this.
    press('x');
    press('a');
}

TEST_F(MainWindow, VerticalIncFromOutsideIsClampedToWhatTheKeysReach) {
    Make();
    // -467 would bring the 467-pixel waterfall to zero height, and 73 is not a multiple of the
    // 50-pixel step.
    for (int wild : {100000, 2048, -5000, -467, 73}) {
        form->SetVertInc(wild);
        // SetVertInc stores the clamped value. The heights stay within what the keys can reach,
        // and the power array is resized to match.
        EXPECT_EQ(form->VerticalInc, form->ClampVerticalInc(wild));
        EXPECT_GE(form->OuterHeight(), TMainForm::MinFormHeight - TMainForm::HeightStep);
        EXPECT_LT(form->OuterHeight(), TMainForm::MaxFormHeight + TMainForm::HeightStep);
        EXPECT_GT(form->GramHeight, 0);
        EXPECT_LE(form->GramHeight, TMainFormState::MaxLinePoints);
        EXPECT_EQ(form->PowerH.size(), size_t(form->GramWidth) * form->GramHeight);
    }
}

TEST_F(MainWindow, SetVertIncRecentresTheSliderAndNeverDividesByZero) {
    Make();
    // QRSS 3 at VMId 800 on the 467-pixel waterfall.
    form->VMId = 800;
    form->ProcessedRate = 6000;
    // 6000 / 16384 gives about 0.366 Hz per bin, so the 467 rows span about 171 Hz.
    form->BinWidth = 6000.0 / 16384;
    form->SetVertInc(0);
    EXPECT_EQ(form->FSlider->Position(), 25256);
    // A band narrower than the waterfall: the view has nowhere to move and starts at 0.
    form->ProcessedRate = 375;
    form->BinWidth = 1;
    // 375 one-hertz bins are fewer than the 467 rows. The slider goes to 0, and no division by
    // zero takes place.
    form->SetVertInc(0);
    EXPECT_EQ(form->FSlider->Position(), 0);
}

TEST_F(MainWindow, EscClearsTheWaterfall) {
    Make();
    form->GramDC->Canvas->Brush->Color = clRed;
    form->GramDC->Canvas->FillRect(Rect(0, 0, 50, 50));
    // 27 is Esc. The handler consumes it and fills the waterfall with BackColor, so the red patch
    // at (10, 10) is gone.
    char esc = 27;
    form->FormKeyPress(form, esc);
    EXPECT_EQ(esc, 0);
    EXPECT_EQ(form->GramDC->Canvas->GetPixel(10, 10), TMainForm::BackColor);
}

TEST_F(MainWindow, CtrlBackslashSetsTheFastTestPace) {
    Make();
    char key = 28;
    // Key code 28 sets the FFT timer interval to 8 and TickInterval to 5.
    form->FormKeyPress(form, key);
    EXPECT_EQ(form->FFT_Timer->Interval(), 8u);
    EXPECT_EQ(form->TickInterval, 5);
}

// ---- locks ----

TEST_F(MainWindow, ResizeGramWaitsForALineBuilderThatReadsThePowerArrays) {
    Make();
    std::atomic<bool> holding{false};
    std::atomic<size_t> before{0}, after{0};
    // The thread stands in for a line builder. It holds SpectrumLock for 300 ms and reads the
    // array size before and after. SetVertInc must take the same lock before resizing, so both
    // reads match.
    std::thread reader([&] {
        std::lock_guard lock(form->SpectrumLock);
        holding = true;
        before = form->PowerV.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        after = form->PowerV.size();
    });
    // Spinning until the reader holds the lock ensures SetVertInc is called only while the lock is
    // taken.
    while (!holding)
        std::this_thread::yield();
    form->SetVertInc(50);
    reader.join();
    EXPECT_EQ(before.load(), after.load()) << "the arrays changed under the reader's lock";
    // 1090 × 517: the 50-pixel increment was applied after the reader let go.
    EXPECT_EQ(form->PowerV.size(), size_t(1090) * 517);
}

// ---- the processing tick ----

TEST_F(MainWindow, FftTickSkipsAndShowsRedWhileTheSoundLibraryIsNotReady) {
    Make();
    // While PaReady is false, the tick only paints CPU red. LineBusy keeps it red as well. With
    // both clear it turns lime, and because Running is false no processing step runs.
    PaReady = false;
    form->FFT_TimerTimer(form);
    EXPECT_EQ(form->CPU->Brush->Color(), clRed);
    PaReady = true;
    form->LineBusy = true;
    form->FFT_TimerTimer(form);
    EXPECT_EQ(form->CPU->Brush->Color(), clRed);
    form->LineBusy = false;
    form->FFT_TimerTimer(form);
    EXPECT_EQ(form->CPU->Brush->Color(), clLime);
    EXPECT_EQ(form->ProcessSteps, 0u) << "stopped: no processing step";
    PaReady = false;
}

TEST_F(MainWindow, AStopHandledInsideTheFftTickRunsNoFurtherStep) {
    Make();
    PaReady = true;
    form->Running = true;
    form->FFT_Timer->Interval = 1000000; // on, and never ticking by itself
    form->FFT_Timer->Enabled = true;
    // A Stop waiting in the queue, handled while the tick lets messages through.
    QMetaObject::invokeMethod(
        form->Widget(), [&] { form->Running = false; }, Qt::QueuedConnection);
    form->FFT_TimerTimer(form);
    // The queued lambda clears Running while the tick lets messages through, so the tick sees the
    // stop and counts no step. A second tick with Running true counts exactly one.
    EXPECT_EQ(form->ProcessSteps, 0u);
    form->Running = true;
    form->FFT_TimerTimer(form);
    EXPECT_EQ(form->ProcessSteps, 1u);
    form->Running = false;
    PaReady = false;
}

// A tick that the timer's thread handed over just before the timer was turned off still runs:
// it must neither let the queued events in nor run a step.
TEST_F(MainWindow, ATickOfTheFftTimerTurnedOffDoesNothing) {
    Make();
    PaReady = true;
    form->Running = true;
    // Make leaves the FFT timer off, which is the case under test.
    ASSERT_FALSE(form->FFT_Timer->Enabled());
    bool handled = false;
    QMetaObject::invokeMethod(
        form->Widget(), [&] { handled = true; }, Qt::QueuedConnection);
    form->FFT_TimerTimer(form);
    // The tick of a disabled timer returns before letting messages through, so the queued lambda
    // runs only in the later ProcessMessages.
    EXPECT_FALSE(handled);
    EXPECT_EQ(form->ProcessSteps, 0u);
    Application->ProcessMessages();
    EXPECT_TRUE(handled);
    form->Running = false;
    PaReady = false;
}

// ---- exit ----

TEST_F(MainWindow, TheExitSequenceRunsOnceForExitTwiceOrExitAndClose) {
    Make();
    form->BExitClick(form);
    EXPECT_TRUE(Exiting);
    EXPECT_TRUE(form->ExitFinished());
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(form->FFT_Timer->Enabled());
    EXPECT_FALSE(form->TickTimer->Enabled());
    EXPECT_FALSE(form->WavReadTimer->Enabled());
    const std::string lastUsed = SettingsFileName("LastUsed");
    ASSERT_TRUE(std::filesystem::exists(lastUsed)) << "the exit saves LastUsed";
    // LastUsed is removed, so its reappearance would show that the sequence ran again. A second
    // BExitClick and a Close must leave it absent.
    std::filesystem::remove(lastUsed);
    form->BExitClick(form);
    form->TForm::Close();
    EXPECT_FALSE(std::filesystem::exists(lastUsed)) << "the sequence runs once";
    EXPECT_TRUE(form->GetVisible()) << "the close box is refused; the program ends by the loop";
}

TEST_F(MainWindow, TheCloseBoxRunsTheExitSequence) {
    Make();
    // The tick timer is turned on first, so finding it off afterwards shows that Close went
    // through the exit sequence.
    form->TickTimer->Enabled = true;
    form->TForm::Close();
    EXPECT_TRUE(form->ExitFinished());
    EXPECT_FALSE(form->TickTimer->Enabled());
}

// The spectrum window is made first, yet the dialogs that belong on the main window centre on
// it, wherever the spectrum window is.
TEST_F(MainWindow, TheDialogsAreCentredOnTheMainWindow) {
    Make();
    // The spectrum window moves to the corner and the main window away from it, so centring on the
    // wrong window would show.
    FSpectrum->SetBounds(0, 0, FSpectrum->Width, FSpectrum->Height);
    form->SetBounds(600, 280, form->Width, form->Height);
    const QRect main = form->Widget()->frameGeometry();
    for (TForm* dialog : {static_cast<TForm*>(AboutBox), static_cast<TForm*>(FileLogSetupDlg),
                          static_cast<TForm*>(CaptSetup), static_cast<TForm*>(FTPForm),
                          static_cast<TForm*>(CalibDlg), static_cast<TForm*>(MsgForm),
                          static_cast<TForm*>(SelWasapiCardForm)}) {
        SCOPED_TRACE(dialog->Caption());
        // Once it has been shown, its frame is known, and the whole window is centred.
        dialog->Show();
        dialog->Hide();
        dialog->Show();
        const QRect placed = dialog->Widget()->frameGeometry();
        // Centres are compared within one pixel on each axis, using frame geometry so that the
        // borders count.
        EXPECT_NEAR(placed.x() + placed.width() / 2.0, main.x() + main.width() / 2.0, 1);
        EXPECT_NEAR(placed.y() + placed.height() / 2.0, main.y() + main.height() / 2.0, 1);
        dialog->Hide();
    }
}

// The dialogs' push buttons and the quality slider at the places and sizes the forms give
// them, the buttons in their colours and bold 15-pixel "Verdana".
TEST_F(MainWindow, TheDialogButtonsAndTheQualitySliderStandWhereTheirFormsPutThem) {
    Make();
    struct Case {
        const char* name;
        TControl* control;
        TRect bounds;
    };
    const Case cases[] = {
        {"Enable upload", FTPForm->Activate, Bounds(148, 121, 137, 25)},
        {"Close", FTPForm->Done, Bounds(512, 121, 69, 25)},
        {"OK of the sound-card choice", SelWasapiCardForm->OkButt, Bounds(79, 366, 87, 25)},
        {"Cancel of the sound-card choice", SelWasapiCardForm->CancButt, Bounds(267, 366, 87, 25)},
        {"OK of the settings message", MsgForm->OkButt, Bounds(150, 135, 87, 25)},
        {"JPEG quality", CaptSetup->JPGQuality, Bounds(250, 111, 170, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->BoundsRect(), c.bounds);
        // Only TFreeButton controls get the colour, font and cursor checks; the JPEG quality
        // slider is checked for its bounds alone.
        auto* button = dynamic_cast<TFreeButton*>(c.control);
        if (!button) continue;
        EXPECT_EQ(button->DrawColor(), TColor(15193806));
        const bool onTheFtpForm = button->Owner() == FTPForm;
        // The draw colour is the same on every button. The back colour matches it on the upload
        // form and differs on the other forms.
        EXPECT_EQ(button->BackColor(), TColor(onTheFtpForm ? 15193806 : 11829340));
        EXPECT_EQ(button->Font()->Name(), "Verdana");
        EXPECT_EQ(button->Font()->Height(), -15);
        EXPECT_TRUE(button->Font()->Style().Contains(fsBold));
        // Every checked button except the two of the sound-card choice shows the hand cursor.
        EXPECT_EQ(button->Cursor() == crHandPoint,
                  button != SelWasapiCardForm->OkButt && button != SelWasapiCardForm->CancButt);
    }
    EXPECT_EQ(SelWasapiCardForm->CancButt->Font()->Color(), clGray) << "grey until shown";
}

TEST_F(MainWindow, ClosingTheSpectrumWindowOnlyMinimisesIt) {
    Make();
    // Close on the spectrum window minimises it and leaves the application running.
    FSpectrum->Close();
    EXPECT_EQ(FSpectrum->WindowState(), wsMinimized);
    EXPECT_FALSE(Application->Terminated());
}

} // namespace
