// The waterfall view through the real window: clicks on the waterfall (reference, centring,
// the peak), the rulers dragged to pan, the slider, the read-out under the mouse, the view
// options and the labels under the waterfall, the sound panel and the About box.

#include "Main.h"

#include "About.h"
#include "Dialogs.h"
#include "LineTimes.h"
#include "NakedSlider.h"
#include "SoundPanel.h"
#include "TScale.h"
#include "WindowMouse.h"
#include "support/ExpectBox.h"
#include "support/MainWindowFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace window_mouse;

// Fixture whose helpers write the layout fields directly, without the menu handlers, so each case
// starts from known numbers; at 6000 S/s the band is 3000 Hz and the normal view spans 467 pixels.
class MainView : public MainWindowFixture {
protected:
    // The normal layout ("H": frequency upwards, VFreq beside it) over a 6000 S/s stream at
    // `bin` Hz per pixel, the view starting at `start` Hz; the slider moved without its
    // handler.
    void NormalView(double bin, double start, int slider = 50000) {
        form->HVStyle = 'H';
        form->BandView = false;
        form->QRSMode = 5;
        form->ProcessedRate = 6000;
        form->BinWidth = bin;
        form->VFInizio = form->DisplayStart = start;
        // SliderSetting is raised around the move so that FSliderChange leaves the VFInizio set
        // above; the slider test below shows the handler ignores changes while it is true.
        form->SliderSetting = true;
        form->FSlider->Position = slider;
        form->SliderSetting = false;
    }
    // The band-view layout ("V": frequency to the right, HFreq above it).
    void BandLayout(double bin, double start) {
        // Only the band-view fields are set; VFreq's visibility and the band-view menu mark are
        // left as they are.
        form->HVStyle = 'V';
        form->BandView = true;
        form->BinWidth = bin;
        form->HFInizio = form->DisplayStart = start;
        form->HFreq->Visible = true;
    }
    // Turns a point in the waterfall's own pixels into window coordinates for the mouse helpers.
    TPoint OnGram(int x, int y) { return At(*form->Gram, x, y); }
};

// ---- centring on a click or on the peak ----

TEST_F(MainView, ClickCentresTheViewOnTheClickedFrequencyOrThePeak) {
    // 467 pixels at 1 Hz of a 3000 Hz band: the view can start anywhere from 0 to 2533 Hz.
    struct Case {
        const char* what;
        int centering;
        Qt::KeyboardModifiers mods;
        double start;    // VFInizio before the click
        int y;           // clicked row of the waterfall
        double peak;     // PeakFreq
        int position;    // the slider afterwards
        double newStart; // VFInizio afterwards
    } cases[] = {
        {"click in the middle of the band", 1, Qt::NoModifier, 1000, 67, 0, 46052, 1166.49716},
        {"click below half a span: from 0 Hz", 1, Qt::NoModifier, 0, 400, 0, 0, 0},
        {"click at the top: the highest start", 1, Qt::NoModifier, 2533, 0, 0, 100000, 2533},
        {"Ctrl+click: the peak, also without centring", 0, Qt::ControlModifier, 500, 300, 2000,
         69739, 1766.48887},
        {"plain click without centring: nothing", 0, Qt::NoModifier, 500, 300, 2000, 12345, 500},
    };
    // Worked case: clicking row 67 from 1000 Hz gives the start 1166.5 Hz, which puts the clicked
    // row in the middle of the 467-pixel span; the slider gets round(1166.5 / 2533 × 100000) =
    // 46052, and VFInizio read back from it is 46052 × 2533 / 100000 = 1166.49716. The 2000 Hz
    // peak goes the same way: 1766.5 → 69739 → 1766.48887.
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The slider starts at 12345, which no case expects after a move, so 12345 afterwards
        // means the click moved nothing.
        NormalView(1.0, c.start, 12345);
        form->Centering = c.centering;
        PeakFreq = c.peak;
        Click(*form, OnGram(200, c.y), Qt::LeftButton, c.mods);
        EXPECT_EQ(form->FSlider->Position(), c.position);
        EXPECT_NEAR(form->VFInizio, c.newStart, 1e-3);
        // The ruler, VMId (start + 233.5, half of 467) and DisplayStart are checked only when the
        // slider moved, since only then has its handler run.
        if (c.position != 12345) {
            // The slider's handler has moved the view: the ruler and VMId follow it.
            EXPECT_NEAR(form->VFreq->StartVal(), c.newStart, 1e-3);
            EXPECT_NEAR(form->VFreq->StopVal(), c.newStart + 467, 1e-3);
            EXPECT_NEAR(form->VMId, c.newStart + 233.5, 1e-3);
            EXPECT_EQ(form->DisplayStart, form->VFInizio);
        }
    }
}

TEST_F(MainView, ClickInBandViewLeavesItForTheNormalView) {
    Make();
    BandLayout(0.5, 100);
    // The band-view controls are set by hand the way band view leaves them, so the click's effect
    // on each one can be seen.
    form->BandView1->Checked = true;
    form->VFreq->Visible = false;
    form->FSlider->Visible = false;
    form->MsgToClick1->Visible = true;
    form->MsgToClick2->Visible = true;
    Click(*form, OnGram(300, 200));
    EXPECT_FALSE(form->BandView);
    EXPECT_FALSE(form->BandView1->Checked());
    for (TControl* c :
         std::initializer_list<TControl*>{form->VFreq, form->FSlider, form->FullBand, form->WavSave,
                                          form->SaveSync, form->LSaveSync})
        EXPECT_TRUE(c->Visible());
    for (TControl* c :
         std::initializer_list<TControl*>{form->HFreq, form->MsgToClick1, form->MsgToClick2})
        EXPECT_FALSE(c->Visible());
}

// ---- the slider ----

TEST_F(MainView, SliderMovesTheNormalViewAndSnapsBackInCw) {
    struct Case {
        const char* what;
        int mode;
        char style;
        int position;
        double start; // VFInizio afterwards
        int positionAfter;
    } cases[] = {
        {"a quarter of the way", 5, 'H', 25000, 633.25, 25000},
        {"the top", 5, 'H', 100000, 2533, 100000},
        {"the bottom", 5, 'H', 0, 0, 0},
        {"CW (NDB): back to 0", 4, 'H', 30000, 0, 0},
        {"band-view layout: the slider moves nothing", 5, 'V', 30000, 777, 30000},
    };
    // The start is 2533 × position / 100000, so 25000 gives 633.25; in CW (mode 4) the handler
    // puts both the slider and the view back to 0, and in the 'V' layout it leaves the position at
    // 30000 and VFInizio at 777.
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NormalView(1.0, 777, 60000);
        form->QRSMode = c.mode;
        form->HVStyle = c.style;
        form->FSlider->Position = c.position; // runs FSliderChange, as the user's drag does
        EXPECT_EQ(form->FSlider->Position(), c.positionAfter);
        EXPECT_NEAR(form->VFInizio, c.start, 1e-3);
        if (c.style == 'H') {
            EXPECT_NEAR(form->VFreq->StartVal(), c.start, 1e-3);
            EXPECT_NEAR(form->VFreq->StopVal(), c.start + 467, 1e-3);
            EXPECT_NEAR(form->VMId, c.start + 233.5, 1e-3);
        }
    }
    // While the program moves the slider itself, the handler leaves the view alone.
    NormalView(1.0, 100);
    form->SliderSetting = true;
    form->FSlider->Position = 90000;
    form->SliderSetting = false;
    // Still 100, the start NormalView set, so the handler skipped the program's own move.
    EXPECT_EQ(form->VFInizio, 100);
}

// The ruler's Bias takes VRulerBias when the slider's handler redraws the ruler.
TEST_F(MainView, SliderCarriesTheRulerOffset) {
    Make();
    NormalView(1.0, 0);
    form->VRulerBias = -150.5;
    form->FSlider->Position = 20000;
    EXPECT_EQ(form->VFreq->Bias(), -150.5);
}

// ---- dragging the rulers ----

TEST_F(MainView, DraggingTheBandRulerPansOneBinPerPixelWithinItsLimit) {
    struct Case {
        const char* what;
        bool res;
        int decim2;
        double bin;
        double start;
        int dx; // mouse movement (left is negative: higher frequencies)
        double after;
    } cases[] = {
        // 6000 S/s: limit 3000 - 1090 x 0.5 = 2455.
        {"left: up by 10 bins", false, 1, 0.5, 1000, -20, 1010},
        {"right: down", false, 1, 0.5, 1000, 20, 990},
        {"past the top: not moved", false, 1, 0.5, 2450, -20, 2450},
        {"up to the top exactly", false, 1, 0.5, 2450, -10, 2455},
        {"below 0 Hz: stops at 0", false, 1, 0.5, 5, 40, 0},
        // Res modes: 6000 / Decim2 truncated, 857 for 7: limit 428.5 - 109 = 319.5.
        {"Res rate, within", true, 7, 0.1, 315, -40, 319},
        {"Res rate, past the top", true, 7, 0.1, 315, -60, 315},
        // 6000 / 4 = 1500: limit 750 - 545 = 205.
        {"Res rate 1500, past the top", true, 4, 0.5, 200, -20, 200},
    };
    // The highest start is half the rate minus the 1090-pixel span in Hz; a move of dx pixels
    // shifts the view by dx × bin Hz the other way, so -20 at 0.5 Hz adds 10, and 2450 + 10 would
    // pass 2455. A move past the top is refused whole, while one below 0 Hz stops at 0.
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BandLayout(c.bin, c.start);
        ResMode = c.res;
        Decim2 = c.decim2;
        const TPoint from = At(*form->HFreq, 500, 10);
        Press(*form, from);
        EXPECT_TRUE(form->RulerDragging);
        // The mouse stays captured while the button is held, so a move 30 pixels below the ruler
        // still pans.
        Move(*form, TPoint{from.x + c.dx, from.y + 30}); // captured: below the ruler too
        EXPECT_NEAR(form->HFInizio, c.after, 1e-9);
        EXPECT_EQ(form->DisplayStart, form->HFInizio);
        if (c.after != c.start) {
            EXPECT_NEAR(form->HFreq->StartVal(), c.after, 1e-3);
            EXPECT_NEAR(form->HFreq->StopVal(), c.after + 1090 * c.bin, 1e-3);
        }
        Release(*form, TPoint{from.x + c.dx, from.y + 30});
        EXPECT_FALSE(form->RulerDragging);
        // Once released, moving the mouse over the ruler pans nothing.
        Move(*form, TPoint{from.x - 100, from.y}, Qt::NoButton);
        EXPECT_NEAR(form->HFInizio, c.after, 1e-9);
    }
    // ResMode and Decim2 are globals and are put back so that later tests start from the normal
    // rate.
    ResMode = false;
    Decim2 = 1;
}

// The drag counts from the last mouse position even when a move is refused: -40 pixels (+20 Hz,
// past 2455) leaves 2450, then 10 pixels back right gives 2450 - 5 = 2445.
TEST_F(MainView, ABandRulerDragRefusedAtTheTopWorksBackDown) {
    Make();
    BandLayout(0.5, 2450);
    const TPoint from = At(*form->HFreq, 500, 10);
    Press(*form, from);
    Move(*form, TPoint{from.x - 40, from.y}); // would pass 2455: refused
    EXPECT_EQ(form->HFInizio, 2450);
    Move(*form, TPoint{from.x - 30, from.y}); // 10 pixels back right
    EXPECT_EQ(form->HFInizio, 2445);
    Release(*form, TPoint{from.x - 30, from.y});
}

TEST_F(MainView, DraggingTheNormalRulerPansAndBringsTheSliderAlong) {
    struct Case {
        const char* what;
        Qt::KeyboardModifiers mods;
        double start;
        int dy; // downwards is positive: higher frequencies
        double after;
        int position;
    } cases[] = {
        {"down 8 pixels", Qt::NoModifier, 1000, 8, 1008, 39795},
        {"with Ctrl: a quarter step", Qt::ControlModifier, 1000, 8, 1002, 39558},
        {"up, below 0 Hz: stops at 0", Qt::NoModifier, 3, -8, 0, 0},
        {"past the top (2533): not moved", Qt::NoModifier, 2530, 8, 2530, 12345},
    };
    // At 1 Hz per pixel a move 8 pixels down adds 8 Hz, and a quarter of that with Ctrl; the
    // slider follows as round(start / 2533 × 100000), so 1008 gives 39795 and 1002 gives 39558. A
    // move past 2533 is refused and leaves the slider at 12345.
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NormalView(1.0, c.start, 12345);
        const TPoint from = At(*form->VFreq, 30, 200);
        Press(*form, from, Qt::LeftButton, c.mods);
        Move(*form, TPoint{from.x, from.y + c.dy}, Qt::LeftButton, c.mods);
        Release(*form, TPoint{from.x, from.y + c.dy}, Qt::LeftButton, c.mods);
        EXPECT_FALSE(form->RulerDragging);
        EXPECT_NEAR(form->VFInizio, c.after, 1e-9);
        EXPECT_EQ(form->FSlider->Position(), c.position);
        if (c.position != 12345) {
            EXPECT_NEAR(form->VFreq->StartVal(), c.after, 1e-3);
            EXPECT_NEAR(form->VMId, c.after + 233.5, 1e-3);
            EXPECT_EQ(form->DisplayStart, c.after);
        }
    }
}

// ---- the 0 dB reference ----

TEST_F(MainView, ReferenceIsPickedFromTheClickedPointInBothLayouts) {
    struct Case {
        const char* what;
        char style;
        double value;
        double ref;
        Qt::MouseButton button;
    } cases[] = {
        {"normal layout", 'H', 2.5e-3, 2.5e-3, Qt::LeftButton},
        {"band-view layout", 'V', 7.0, 7.0, Qt::LeftButton},
        {"a point of 0: the smallest reference", 'H', 0.0, 1e-6, Qt::LeftButton},
        {"below 1e-6", 'V', 5e-7, 1e-6, Qt::LeftButton},
        {"exactly 1e-6", 'H', 1e-6, 1e-6, Qt::LeftButton},
        {"a right click picks too", 'H', 3.0, 3.0, Qt::RightButton},
    };
    // A picked value below 1e-6, including 0, is raised to 1e-6, and either mouse button picks.
    Make();
    const int x = 100, y = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->HVStyle = c.style;
        form->BandView = false;
        // Every other point holds 99, so reading the wrong cell would give 99 instead of the
        // case's value.
        std::fill(form->PowerH.begin(), form->PowerH.end(), 99.0f);
        std::fill(form->PowerV.begin(), form->PowerV.end(), 99.0f);
        const int w = form->GramWidth, h = form->GramHeight;
        // PowerV is row-major (y × width + x); PowerH holds one block of h values per column, with
        // columns and rows counted from the far end, so point (x, y) is at (w-1-x) × h + (h-1-y).
        if (c.style == 'V')
            form->PowerV[size_t(y) * w + x] = float(c.value);
        else
            form->PowerH[size_t(w - 1 - x) * h + (h - 1 - y)] = float(c.value);
        form->MyRef->Click();
        EXPECT_TRUE(form->SelectingRef);
        EXPECT_TRUE(form->MyRef->Checked());
        Click(*form, OnGram(x, y), c.button);
        EXPECT_FLOAT_EQ(float(form->RefVal), float(c.ref));
        EXPECT_FALSE(form->SelectingRef);
        EXPECT_FALSE(form->MyRef->Checked());
        EXPECT_TRUE(form->UseRef->Checked());
        EXPECT_FALSE(form->BandView) << "picking a reference switches no view";
        EXPECT_FALSE(form->Waterfall.AdcRef);
    }
}

// With RefVal -1 there is no reference yet, so UseRef starts a pick; ADCRef ends the pick, sets
// 1e-6 and turns AdcRef on; with a stored 0.25, UseRef only switches the reference on and AdcRef
// off.
TEST_F(MainView, ReferenceItems) {
    Make();
    form->RefVal = -1; // a fresh settings file: none chosen yet
    form->UseRef->Click();
    EXPECT_TRUE(form->SelectingRef) << "no reference yet: the next click picks one";
    form->ADCRef->Click();
    EXPECT_FALSE(form->SelectingRef);
    EXPECT_EQ(form->RefVal, 1e-6);
    EXPECT_TRUE(form->Waterfall.AdcRef);
    EXPECT_TRUE(form->ADCRef->Checked());
    form->RefVal = 0.25;
    form->UseRef->Click();
    EXPECT_FALSE(form->SelectingRef) << "a chosen reference is only switched on";
    EXPECT_FALSE(form->Waterfall.AdcRef);
    EXPECT_TRUE(form->UseRef->Checked());
}

// ---- the read-out under the mouse ----

class Readout : public MainView {
protected:
    // Each read-out test builds the window and takes the cursor position from `mouse`, so a test
    // moves the pointer by writing `mouse` before an idle turn.
    void SetUp() override {
        MainView::SetUp();
        Make();
        form->CursorSource = [this] { return mouse; };
    }
    void TearDown() override {
        // Running is cleared before the base teardown because some tests set it to get the box
        // drawn.
        form->Running = false;
        MainView::TearDown();
    }
    // Whether the box's area of the window shows any yellow (the box's text).
    bool YellowIn(int left, int top) {
        // Scans an 80 × 15 pixel area from (left, top) on the window's surface; a single yellow
        // pixel is enough.
        for (int y = top; y < top + 15; ++y)
            for (int x = left; x < left + 80; ++x)
                if (QRgbToColor(form->Surface().pixel(x, y)) == clYellow) return true;
        return false;
    }
    TPoint mouse{0, 0};
};

TEST_F(Readout, LevelAndFrequencyInTheNormalLayout) {
    form->HVStyle = 'H';
    form->DisplayStart = 1000;
    form->BinWidth = 0.5;
    form->VRulerBias = 0;
    // Row 100 is 1000 + (467 - 100 - 1) × 0.5 = 1183 Hz, and the level is 20 log10(1e5 / 1e6) =
    // -20 dBFS.
    const int px = 300, py = 100;
    const int w = form->GramWidth, h = form->GramHeight;
    form->FullScaleRef = 1e6;
    form->PowerH[size_t(w - 1 - px) * h + (h - 1 - py)] = 1e5f; // 20 dB below full scale
    // The label stored for that column gives the time at the end of the caption.
    form->Waterfall.LineLabelsH[size_t(w - 1 - px)] = MakeLineLabel("02:05:09 PM");
    mouse = OnGram(px, py);
    Application->DoIdle();
    // 1000 + (467 - 100 - 1) x 0.5 = 1183.
    EXPECT_EQ(form->MFreq->Caption(), "   1183.000 Hz   (-20.0 dBFS) at 02:05:09 PM");
    EXPECT_NEAR(form->ReadoutLevel, -21.0, 1e-9) << "lowered by 1 after the text is made";

    // Against the chosen reference instead of the full scale.
    form->RefVal = 1e3;
    form->UseRef->Click();
    // A move off the point and back gives the idle turns a new mouse position, since a resting
    // mouse is redrawn only for a new line.
    mouse = OnGram(px, py + 1);
    Application->DoIdle();
    mouse = OnGram(px, py);
    Application->DoIdle();
    EXPECT_EQ(form->MFreq->Caption(), "   1183.000 Hz   (40.0 dBFS) at 02:05:09 PM");
}

TEST_F(Readout, BoxIsWrittenWhileRunningAndOnlyErasedWhenStopped) {
    form->HVStyle = 'V';
    form->FullScaleRef = 1;
    form->Running = true; // only the box's drawing looks at it here
    mouse = OnGram(400, 200);
    Application->DoIdle();
    // The box sits 10 pixels right of and 25 above the mouse: (400, 200) in the waterfall puts it
    // at (410, 175).
    const int bx = form->ReadoutPos[0], by = form->ReadoutPos[1];
    EXPECT_EQ(bx, form->Gram->Left + 410);
    EXPECT_EQ(by, form->Gram->Top + 175);
    EXPECT_TRUE(YellowIn(bx, by)) << "\"%4.1f dBFS\" in yellow";

    // Stopped: the next move restores the old place from the picture and writes nothing.
    form->Running = false;
    mouse = OnGram(400, 300);
    Application->DoIdle();
    EXPECT_FALSE(YellowIn(bx, by));
    // Neither the old place nor the new one shows any text.
    EXPECT_FALSE(YellowIn(form->ReadoutPos[0], form->ReadoutPos[1]));
}

TEST_F(Readout, SelectingAReferenceShowsItsPrompt) {
    form->Running = true;
    form->MyRef->Click();
    mouse = OnGram(400, 200);
    Application->DoIdle();
    // While a reference is being selected the box shows this prompt instead of a level.
    EXPECT_EQ(form->ReadoutText, "Sel. Ref.");
    EXPECT_TRUE(YellowIn(form->ReadoutPos[0], form->ReadoutPos[1]));
}

TEST_F(Readout, RestingMouseRedrawsOnlyForANewLine) {
    form->HVStyle = 'V';
    form->FullScaleRef = 1;
    form->BinWidth = 1;
    form->DisplayStart = 0;
    const int px = 50, py = 60;
    mouse = OnGram(px, py);
    Application->DoIdle();
    const std::string first = form->MFreq->Caption();
    // The value under the resting mouse changes, but no line came: nothing is redrawn.
    form->PowerV[size_t(py) * form->GramWidth + px] = 0.1f;
    Application->DoIdle();
    EXPECT_EQ(form->MFreq->Caption(), first);
    // A new line: the read-out follows.
    ++form->LinesDrawn;
    Application->DoIdle();
    // With BinWidth 1 from 0 Hz, column 50 is 50 Hz, and 0.1 against FullScaleRef 1 reads 20
    // log10(0.1) = -20 dBFS.
    EXPECT_EQ(form->MFreq->Caption(), "     50.000 Hz   (-20.0 dBFS) at " +
                                          std::string(form->Waterfall.LineLabelsV[py].data()));
}

// ---- options and labels ----

TEST_F(MainView, VisualGainButtons) {
    // Pointers to members let one table name each button; Gain takes 0, 1 or 2, and only RBAgc
    // turns AgcOn on.
    struct Case {
        TRadioButton* TMainForm::*button;
        int gain;
        bool agc;
    } cases[] = {
        {&TMainForm::RBLow, 0, false},
        {&TMainForm::RBHigh, 1, false},
        {&TMainForm::RBAgc, 2, true},
    };
    Make();
    for (const auto& c : cases) {
        TRadioButton* b = form->*c.button;
        // The click lands at (3, 3), inside the button.
        b->SimulateClick(3, 3);
        EXPECT_EQ(form->Gain, c.gain);
        EXPECT_EQ(form->Waterfall.AgcOn, c.agc);
    }
}

TEST_F(MainView, TickTimeAndSecondsItems) {
    Make();
    form->ShortTicks->Click();
    EXPECT_EQ(form->Ticks, 0);
    EXPECT_TRUE(form->ShortTicks->Checked());
    form->LongTicks->Click();
    EXPECT_EQ(form->Ticks, 1);
    form->OmitSeconds->Click();
    EXPECT_FALSE(form->ShowSeconds);
    EXPECT_TRUE(form->OmitSeconds->Checked());
    form->ShowSecondsItem->Click();
    EXPECT_TRUE(form->ShowSeconds);
    EXPECT_TRUE(form->ShowSecondsItem->Checked());

    // Choosing either clock clears TickAligned and TickSeconds, so the ticks are aligned again to
    // the new clock.
    for (bool utc : {true, false}) {
        form->TickAligned = true;
        TickSeconds = 17;
        (utc ? form->UTCTime : form->LocalTime)->Click();
        EXPECT_EQ(form->Utime, utc);
        EXPECT_TRUE((utc ? form->UTCTime : form->LocalTime)->Checked());
        EXPECT_FALSE(form->TickAligned) << "ticks are aligned to the new clock again";
        EXPECT_EQ(TickSeconds, 0);
    }
}

// GSAbsent empties the caption and keeps the earlier colour, so its colour is not checked.
TEST_F(MainView, GrabberStatusTextsAndColours) {
    struct Case {
        TMenuItem* TMainForm::*item;
        const char* text;
        TColor colour;
        int status;
    } cases[] = {
        {&TMainForm::GSOn, "Grabber ONLINE", clLime, 1},
        {&TMainForm::GSOff, "Grabber OFFLINE", clRed, 2},
        {&TMainForm::GSAbsent, "", clRed, 0}, // the colour of the last status stays
    };
    Make();
    for (const auto& c : cases) {
        (form->*c.item)->Click();
        EXPECT_EQ(form->LGrabber->Caption(), c.text);
        // False for the empty text of GSAbsent.
        if (*c.text) {
            EXPECT_EQ(form->LGrabber->Font->Color(), c.colour);
        }
        EXPECT_EQ(form->GrStatus, c.status);
        EXPECT_TRUE((form->*c.item)->Checked());
    }
}

TEST_F(MainView, AutoRunFollowsItsMark) {
    Make();
    const bool before = form->AutoRun;
    form->AutoRunItem->Click();
    EXPECT_EQ(form->AutoRun, !before);
    EXPECT_EQ(form->AutoRunItem->Checked(), form->AutoRun);
    form->AutoRunItem->Click();
    EXPECT_EQ(form->AutoRun, before);
}

// The caption's current text is proposed; the answer becomes the caption, and a Cancel leaves it
// as it was.
TEST_F(MainView, CallAndLocatorAsked) {
    Make();
    DialogScript dialogs;
    dialogs.Accept("G3XYZ JO01");
    form->LCallLoc->Click();
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    EXPECT_EQ(dialogs.Asked()[0].caption, "Set call and QTH locator");
    EXPECT_EQ(dialogs.Asked()[0].prompt, "Please enter your callsign and your QTH locator");
    EXPECT_EQ(dialogs.Asked()[0].value, "Call and Loc. not set");
    EXPECT_EQ(form->CallLoc->Caption(), "G3XYZ JO01");
    dialogs.Cancel();
    form->LCallLoc->Click();
    EXPECT_EQ(form->CallLoc->Caption(), "G3XYZ JO01");
}

// The click returns with the box visible, so it was shown without a modal wait.
TEST_F(MainView, AboutShowsTheBoxWithoutWaiting) {
    Make();
    ASSERT_NE(AboutBox, nullptr);
    AboutBox->Hide();
    form->About1->Click();
    EXPECT_TRUE(AboutBox->GetVisible());
    AboutBox->Hide();
}

// ---- the sound panel ----

class SoundPanel : public MainView {
protected:
    // PATH is saved here and restored in TearDown because the tests point it at a temporary
    // folder; a missing PATH is saved as an empty string.
    void SetUp() override {
        MainView::SetUp();
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        MainView::TearDown();
    }
    std::string savedPath;
    // Temporary folder holding the scripts named after mixer programs, new for each test.
    TempFolder bin{"tovi-mixer"};
};

// A shell script named pavucontrol writes its argument count to a marker file; the click must
// start it and return at once, so the test polls for the marker for up to 10 s.
TEST_F(SoundPanel, StartsTheInstalledMixerWithoutWaiting) {
    const auto marker = bin.path() / "started";
    const auto program = bin.path() / "pavucontrol";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\necho \"$#\" > '" << marker.string() << "'\n";
    }
    // owner_all makes the script executable, which the search requires.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    setenv("PATH", bin.path().c_str(), 1);
    Make();
    form->Mixer->Click();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(marker));
    ExpectNoBox(boxes);
}

// PATH holds only the empty temporary folder, so no panel is found: the replay path is cleared and
// one box reports it.
TEST_F(SoundPanel, NoMixerInstalledIsTold) {
    setenv("PATH", bin.path().c_str(), 1); // an empty folder
    Make();
    form->ReplayPath = std::string("/nowhere/replayed.wav");
    form->Mixer->Click();
    EXPECT_TRUE(form->ReplayPath.empty()) << "a replay gives way to the sound card";
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("No sound control panel was found"), std::string::npos);
}

TEST(SoundPanelSearch, PreferenceOrderOverFoldersAndOnlyExecutableFiles) {
    TempFolder a{"tovi-path-a"}, b{"tovi-path-b"};
    auto make = [](const std::filesystem::path& p, bool executable) {
        std::ofstream(p) << "#!/bin/sh\n";
        std::filesystem::permissions(p, executable ? std::filesystem::perms::owner_all
                                                   : std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write);
    };
    make(a.path() / "pwvucontrol", true);
    make(b.path() / "pavucontrol", false); // not executable: not a panel
    make(b.path() / "pavucontrol-qt", true);
    std::filesystem::create_directory(a.path() / "pavucontrol"); // a folder of that name
    // The search path begins and ends with empty entries, which are skipped; an executable
    // pavucontrol-qt in the later folder is chosen over pwvucontrol in the earlier one, while the
    // non-executable pavucontrol and the folder named pavucontrol are passed over.
    const std::string path = "::" + a.path().string() + ":" + b.path().string() + ":";
    EXPECT_EQ(FindSoundPanel(path, SoundPanelPrograms()), (b.path() / "pavucontrol-qt").string());
    EXPECT_EQ(FindSoundPanel(a.path().string(), SoundPanelPrograms()),
              (a.path() / "pwvucontrol").string());
    // An empty search path, or a list of names that match nothing, gives no result.
    EXPECT_EQ(FindSoundPanel("", SoundPanelPrograms()), std::nullopt);
    EXPECT_EQ(FindSoundPanel(path, {"no-such-mixer"}), std::nullopt);
}

} // namespace
