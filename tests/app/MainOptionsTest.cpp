// The display options through the real window: the tick interval and position, the gauges
// dragged with the mouse, the averaging factor and its reach, and staying on top.

#include "Main.h"

#include "Dialogs.h"
#include "Ggauge.h"
#include "WindowMouse.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace {

using namespace window_mouse;

// Fixture that builds the real window for each test and replaces the waterfall's spectrum source,
// so every redrawn line is flat and only the gauges' factors make lines differ.
class MainOptions : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Make() has to run after the base SetUp and before the Spectrum hook, because form only
        // exists once Make has built it.
        Make();
        // A quiet line for every redraw: the gauges' effect is what is looked at.
        form->Waterfall.Spectrum = [](TMainFormState& f, int points) {
            // Both arrays are written for indices 0 to points-1, so each must hold at least
            // `points` entries.
            for (int i = 0; i < points; ++i)
                f.WaterfallPoints[size_t(i)] = f.SpectrumPoints[size_t(i)] = 1.0f;
        };
    }
    // The user's choice of item i from the drop-down list.
    void Choose(int i) {
        // ItemIndex is set before the signal, so the handler sees the same item the signal
        // carries, as it would after a real pick from the list.
        form->AvgCombo->ItemIndex = i;
        emit form->AvgCombo->Combo()->activated(i);
    }
};

// ---- ticks ----

TEST_F(MainOptions, AutoTicksTakeTheSpeedsInterval) {
    // Each field starts away from what the Auto item leaves, so each expectation below shows a
    // change made by the click: 60 copied into TickInterval, alignment and TickSeconds cleared,
    // TickInt back to 0.
    form->AutoTickInterval = 60;
    form->TickAligned = true;
    TickSeconds = 12;
    form->TickInt = 1;
    form->AutoIntv->Click();
    EXPECT_EQ(form->TickInt, 0);
    EXPECT_EQ(form->TickInterval, 60);
    EXPECT_FALSE(form->TickAligned);
    EXPECT_EQ(TickSeconds, 0);
    EXPECT_TRUE(form->AutoIntv->Checked());
}

// Answers are given to the input box in order: "ten" and "1.5" are refused, so only whole numbers
// pass, while 0 and -5 are taken as they are; a Cancel at any question leaves UserTickInt 10,
// TickInt 0 and TickInterval 60.
TEST_F(MainOptions, UserTickIntervalAsksAgainUntilANumber) {
    struct Case {
        const char* what;
        std::vector<const char*> answers; // nullptr: Cancel
        int asked;
        int interval; // UserTickInt afterwards (10 before)
        int tickInt;
    } cases[] = {
        {"a number at once", {"30"}, 1, 30, 1},
        {"twice wrong, then right", {"ten", "1.5", "20"}, 3, 20, 1},
        {"0 is accepted", {"0"}, 1, 0, 1},
        {"a negative value is accepted", {"-5"}, 1, -5, 1},
        {"Cancel at once: nothing", {nullptr}, 1, 10, 0},
        {"Cancel at the second question: nothing", {"x", nullptr}, 2, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset on every turn because all cases share one window: an accepted case would otherwise
        // leave its interval as the next case's start.
        form->UserTickInt = 10;
        form->TickInt = 0;
        form->TickInterval = 60;
        form->AutoIntv->Checked = true;
        DialogScript dialogs;
        for (const char* a : c.answers)
            a ? dialogs.Accept(a) : dialogs.Cancel();
        form->UserIntv->Click();
        const auto asked = dialogs.Asked();
        ASSERT_EQ(int(asked.size()), c.asked);
        // The first question proposes the current UserTickInt (10); every later one uses the
        // "Invalid value" wording.
        EXPECT_EQ(asked[0].caption, "Please specify the tick interval value");
        EXPECT_EQ(asked[0].prompt, "Tick interval value in seconds ");
        EXPECT_EQ(asked[0].value, "10");
        for (size_t i = 1; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].caption, "Invalid value");
            EXPECT_EQ(asked[i].prompt, "Please specify the tick interval in seconds ");
        }
        EXPECT_EQ(form->UserTickInt, c.interval);
        EXPECT_EQ(form->TickInt, c.tickInt);
        // TickInterval takes the accepted value only when TickInt became 1; after a Cancel it
        // keeps the 60 set above.
        EXPECT_EQ(form->TickInterval, c.tickInt ? c.interval : 60);
        EXPECT_EQ(form->UserIntv->Checked(), c.tickInt == 1);
    }
}

TEST_F(MainOptions, TickPosition) {
    form->TopTicks->Click();
    EXPECT_EQ(form->TickPos, 0);
    EXPECT_TRUE(form->TopTicks->Checked());
    form->BottomTicks->Click();
    EXPECT_EQ(form->TickPos, 1);
    EXPECT_TRUE(form->BottomTicks->Checked());
}

// ---- the gauges ----

TEST_F(MainOptions, GaugesSetTheirFactorsFromTheMouse) {
    // The expected factors are linear in the gauge position p: sensitivity 0.02·p, exponent 0.05 +
    // 0.03·p, contrast 0.01 + 0.006·p, so p = 90 gives 1.8, 2.75 and 0.55; a drag past either edge
    // clamps p to 0 or 100.
    struct Case {
        const char* what;
        int pressX; // in the gauge (205 wide)
        int dragX;  // held and moved to here (past the edges too)
        int position;
        float sensitivity, exponent, contrast;
    } cases[] = {
        {"left edge", 0, 0, 0, 0.0f, 0.05f, 0.01f},
        {"90 of 100", 185, 185, 90, 1.8f, 2.75f, 0.55f},
        {"dragged past the right edge", 100, 300, 100, 2.0f, 3.05f, 0.61f},
        {"dragged past the left edge", 100, -40, 0, 0.0f, 0.05f, 0.01f},
        {"a third", 68, 68, 33, 0.66f, 1.04f, 0.208f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Tgradgauge* g : {form->Sensitivity, form->Contrast}) {
            const unsigned lines = form->LinesDrawn;
            Press(*form, At(*g, c.pressX, 5));
            Move(*form, At(*g, c.dragX, 5));
            Release(*form, At(*g, c.dragX, 5));
            EXPECT_EQ(g->Progress(), c.position);
            // At least two new lines, one drawn at the press and one at the move, so the waterfall
            // shows the new factor while the gauge is still held.
            EXPECT_GE(form->LinesDrawn, lines + 2) << "a line drawn at the press and the move";
        }
        EXPECT_FLOAT_EQ(form->Waterfall.SensitivityFactor, c.sensitivity);
        EXPECT_FLOAT_EQ(form->Waterfall.ColourExponent, c.exponent);
        EXPECT_FLOAT_EQ(form->Waterfall.ContrastFactor, c.contrast);
        // The release clears both held flags; otherwise the button-less move below would still
        // drag the Contrast gauge.
        EXPECT_FALSE(form->SensitivityHeld);
        EXPECT_FALSE(form->ContrastHeld);
    }
    // Released: moving over the gauge changes nothing.
    const int before = form->Contrast->Progress;
    // Qt::NoButton makes this a hover, not a drag.
    Move(*form, At(*form->Contrast, 10, 5), Qt::NoButton);
    EXPECT_EQ(form->Contrast->Progress(), before);
}

// ---- averaging ----

TEST_F(MainOptions, AveragingFactorFromTheCombo) {
    form->Avg->Click();
    EXPECT_TRUE(form->AvgCombo->Visible());
    // The items are the powers of two from 2^0 to 2^12, so item i gives the factor 1 << i; item 4,
    // for example, gives 16.
    const char* factors[] = {"1",   "2",   "4",   "8",    "16",   "32",  "64",
                             "128", "256", "512", "1024", "2048", "4096"};
    ASSERT_EQ(form->AvgCombo->Items->Count(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(form->AvgCombo->Items->Strings(i), factors[i]);
        // Shown again on every turn because a valid choice hides the combo.
        form->AvgCombo->Visible = true;
        Choose(i);
        EXPECT_EQ(AverageFactor, float(1 << i));
        EXPECT_FALSE(form->AvgCombo->Visible());
    }
}

// Index -1 is the combo before any item is picked: the factor stays 16, the combo stays open and
// exactly one error box is shown.
TEST_F(MainOptions, AveragingComboWithoutAChoiceKeepsTheFactor) {
    AverageFactor = 16;
    form->Avg->Click();
    form->AvgCombo->ItemIndex = -1; // still showing no factor
    emit form->AvgCombo->Combo()->activated(-1);
    EXPECT_EQ(AverageFactor, 16);
    EXPECT_TRUE(form->AvgCombo->Visible());
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].type & MB_ICONERROR);
}

TEST_F(MainOptions, AveragingReach) {
    form->AvgBothItem->Click();
    EXPECT_TRUE(AvgBoth);
    EXPECT_TRUE(form->AvgBothItem->Checked());
    form->AvgSpec->Click();
    EXPECT_FALSE(AvgBoth);
    EXPECT_TRUE(form->AvgSpec->Checked());
}

// ---- the window ----

TEST_F(MainOptions, StayOnTopTogglesTheWindowsStyleOnce) {
    // Forced to false first, so the first click is known to switch staying on top on.
    StayOnTop = false;
    form->OnTop->Click();
    EXPECT_TRUE(StayOnTop);
    EXPECT_EQ(form->FormStyle(), fsStayOnTop);
    EXPECT_TRUE(form->OnTop->Checked());
    EXPECT_TRUE(form->GetVisible());
    // Idle turns leave the style alone (no re-applying, which re-creates the window).
    bool done = false;
    // The native window id is read before the idle turn; an unchanged winId afterwards shows the
    // turn did not set the style again and so did not re-create the window.
    const QWidget* widget = form->Widget();
    const WId id = widget->winId();
    form->AppIdle(form, done);
    EXPECT_EQ(widget->winId(), id);
    form->OnTop->Click();
    EXPECT_FALSE(StayOnTop);
    EXPECT_EQ(form->FormStyle(), fsNormal);
    EXPECT_FALSE(form->OnTop->Checked());
}

} // namespace
