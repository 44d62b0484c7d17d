// The bitmap sliders, driven by mouse and keys and checked at the pixels of their groove, ticks
// and thumb. JPGQuality and FSlider are set up as their forms place them.

#include "NakedSlider.h"
#include "SlideBar.h"

#include "Forms.h"

#include "ControlsTestUtil.h"
#include "support/ProgramControls.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace controls_test;

// kSilver is the groove's inside in the default FocusColor. kGrey is the tick colour. kGrooveDark
// and kWhite are the groove frame's top/left and bottom/right; white is also the mask's
// transparent colour.
const Rgb kSilver{192, 192, 192};
const Rgb kGrey{128, 128, 128};
const Rgb kGrooveDark{44, 44, 44};
const Rgb kWhite{255, 255, 255};

// Each test gets a fresh 400 × 520 window in clBtnFace, so the background colour is known wherever
// a slider leaves its parent showing.
class SliderFixture : public ::testing::Test {
protected:
    void SetUp() override { window = MakeWindow(400, 520, clBtnFace); }

    TSlideBar* MakeJPGQuality() {
        TSlideBar* s = program_controls::MakeJPGQuality(window.get());
        // Each notification pushes one entry, so tests count OnChange calls by changes.size(); the
        // stored value is never read.
        s->OnChange = [this](TObject*) { changes.push_back(-1); };
        return s;
    }

    // FSlider is placed at (10, 45) on the fixture window.
    TNakedSlider* MakeFSlider() { return program_controls::MakeFSlider(window.get(), 10, 45); }

    std::unique_ptr<TWinControl> window;
    std::vector<int> changes;
};

// Starting from 30: PageUp and PageDown step by 9, Right/Up add 1, and Left/Down subtract 1. End
// and Home jump to 100 and 0. Key_A is ignored and must leave both the position and the change
// count alone.
TEST_F(SliderFixture, JPGQualityKeysMoveThePositionAndCallOnChangeOnce) {
    TSlideBar* s = MakeJPGQuality();
    struct Case {
        int qtKey;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_PageUp, 39}, {Qt::Key_PageDown, 21}, {Qt::Key_Right, 31},
        {Qt::Key_Up, 31},     {Qt::Key_Left, 29},     {Qt::Key_Down, 29},
        {Qt::Key_End, 100},   {Qt::Key_Home, 0},      {Qt::Key_A, 30},
    };
    int keyDowns = 0;
    s->OnKeyDown = [&](TObject*, WORD&, TShiftState) { ++keyDowns; };
    for (const Case& c : cases) {
        // The reset to 30 fires OnChange itself. Clearing changes after it means only the key's
        // own notification is counted.
        s->Position = 30;
        changes.clear();
        SendKey(*s, c.qtKey);
        EXPECT_EQ(s->Position(), c.expected) << c.qtKey;
        EXPECT_EQ(changes.size(), c.qtKey == Qt::Key_A ? 0u : 1u) << c.qtKey;
    }
    // Zero shows that neither handled keys nor the ignored A reach OnKeyDown.
    EXPECT_EQ(keyDowns, 0) << "the slider passes no key on";
}

TEST_F(SliderFixture, JPGQualityGrooveAndTicks) {
    TSlideBar* s = MakeJPGQuality();
    // The frame occupies rows 5 and 8; rows 6 and 7 between them are the Thickness of 2.
    EXPECT_EQ(s->GrooveRect(), Rect(2, 5, 167, 8));
    // Frame: dark top and left, white bottom and right.
    EXPECT_EQ(PixelOf(*s, 2, 5), kGrooveDark);
    EXPECT_EQ(PixelOf(*s, 2, 7), kGrooveDark);
    EXPECT_EQ(PixelOf(*s, 100, 5), kGrooveDark);
    EXPECT_EQ(PixelOf(*s, 2, 8), kWhite);
    EXPECT_EQ(PixelOf(*s, 100, 8), kWhite);
    EXPECT_EQ(PixelOf(*s, 167, 5), kWhite);
    EXPECT_EQ(PixelOf(*s, 167, 8), kWhite);
    // Inside, Thickness 2 rows across, in FocusColor.
    EXPECT_EQ(PixelOf(*s, 100, 6), kSilver);
    EXPECT_EQ(PixelOf(*s, 166, 7), kSilver);
    // 21 tick pairs: upper ones on rows 0..2, lower ones on rows 10..13.
    std::vector<int> columns;
    // Grey on row 0 marks the upper ticks. With ticks every 5 from 0 to 100 there are 21 of them,
    // at columns 2 (tick 0) to 166 (tick 100).
    for (int x = 0; x < 170; ++x)
        if (PixelOf(*s, x, 0) == kGrey) columns.push_back(x);
    ASSERT_EQ(columns.size(), 21u);
    EXPECT_EQ(columns.front(), 2);
    EXPECT_EQ(columns[1], 10) << "the tick of 5";
    EXPECT_EQ(columns.back(), 166) << "the tick of 100";
    for (int x : {2, 10, 166}) {
        // Upper ticks cover rows 0 to 2 and lower ones rows 10 to 13. Rows 3, 9 and 14 must stay
        // clear, which pins both ends of each tick.
        for (int y : {0, 1, 2, 10, 11, 12, 13})
            EXPECT_EQ(PixelOf(*s, x, y), kGrey) << x << "," << y;
        for (int y : {3, 9, 14})
            EXPECT_NE(PixelOf(*s, x, y), kGrey) << x << "," << y;
    }
}

TEST_F(SliderFixture, AnUprightSlideBarDrawsItsTicksFromTheBottomUp) {
    // 30 × 120, Bar3 (10 × 5): groove frame x 13..16, y 2..117; c = 115 / 100.
    auto* s = new TSlideBar(window.get());
    s->Parent = window.get();
    s->SetBounds(0, 0, 30, 120);
    s->Frequency = 10;
    s->Repaint();
    EXPECT_EQ(s->GrooveRect(), Rect(13, 2, 16, 117));
    std::vector<int> rows;
    for (int y = 0; y < 120; ++y)
        if (PixelOf(*s, 7, y) == kGrey) rows.push_back(y);
    // 0 at B - 1, 10 at B - trunc(11.5) - 1, ..., 100 at T.
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.back(), 116) << "the tick of 0";
    EXPECT_EQ(rows[rows.size() - 2], 105) << "the tick of 10";
    EXPECT_EQ(rows.front(), 2) << "the tick of 100";
    // Each tick covers 4 columns on either side of the groove: x 7..10 and 18..21.
    for (int x : {7, 10, 18, 21})
        EXPECT_EQ(PixelOf(*s, x, 105), kGrey) << x;
    for (int x : {6, 11, 17, 22})
        EXPECT_NE(PixelOf(*s, x, 105), kGrey) << x;
}

TEST_F(SliderFixture, ATickSpacingBelowOneDrawsNoTicks) {
    TSlideBar* s = MakeJPGQuality();
    // With a tick spacing of 0 no column of row 0 may be grey, yet the groove inside is still
    // silver.
    s->Frequency = 0;
    for (int x = 0; x < 170; ++x)
        EXPECT_NE(PixelOf(*s, x, 0), kGrey) << x;
    EXPECT_EQ(PixelOf(*s, 100, 6), kSilver) << "the groove is still drawn";
}

TEST_F(SliderFixture, JPGQualityThumbAtThirty) {
    TSlideBar* s = MakeJPGQuality();
    // At position 30 the 5 × 10 Bar1 thumb covers x 49 to 53 and y 2 to 11.
    EXPECT_EQ(s->GetThumbRect(), Rect(49, 2, 54, 12));
    // Through the mask: the thumb's picture where the mask is black, the surface elsewhere.
    TBitmap picture, mask;
    picture.LoadFromResourceName(HInstance, "Bar1");
    mask.LoadFromResourceName(HInstance, "Bar1Mask");
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x) {
            const Rgb p = PixelOf(*s, 49 + x, 2 + y);
            // The thumb picture shows where the mask is black. Elsewhere the pixel only has to be
            // non-black, since the groove or background shows through.
            if (ToRgb(mask.Canvas->Pixels[x][y]) == (Rgb{0, 0, 0}))
                EXPECT_EQ(p, ToRgb(picture.Canvas->Pixels[x][y])) << x << "," << y;
            else
                EXPECT_NE(p, (Rgb{0, 0, 0})) << "background expected at " << x << "," << y;
        }
    // Moving the thumb puts the groove back where it was.
    s->Position = 80;
    EXPECT_EQ(PixelOf(*s, 51, 6), kSilver);
    EXPECT_EQ(PixelOf(*s, 51, 5), kGrooveDark);
}

TEST_F(SliderFixture, TheSliderShowsItsParentsColour) {
    // The colour is set before the slider is made. Its edge columns 0 and 12 at row 200 must then
    // show this colour, not the slider's own.
    window->Color = RGB(30, 52, 79);
    TNakedSlider* s = MakeFSlider();
    EXPECT_EQ(PixelOf(*s, 0, 200), (Rgb{30, 52, 79}));
    EXPECT_EQ(PixelOf(*s, 12, 200), (Rgb{30, 52, 79}));
}

TEST_F(SliderFixture, FSliderThumbSitsAtTheBottom) {
    TNakedSlider* s = MakeFSlider();
    EXPECT_EQ(s->GetThumbRect().Top, 452);
    EXPECT_EQ(s->GetThumbRect().Bottom, 465);
    // The 26-wide StdDown thumb is centred on the 13-wide slider and overhangs it. Integer
    // division gives (13 - 26) / 2 = -6.
    EXPECT_EQ(s->GetThumbRect().Left, (13 - 26) / 2);
    // The groove's inside in teal above the thumb.
    EXPECT_EQ(PixelOf(*s, 6, 200), (Rgb{0, 128, 128}));
}

TEST_F(SliderFixture, FSliderPutsBackItsFirstSurfaceAndDrawsTheGrooveAgain) {
    TNakedSlider* s = MakeFSlider();
    const Rgb face = ToRgb(clBtnFace);
    // Moving to 50000 lifts the thumb off rows 452 to 464. Row 455 must then show the teal groove
    // in the middle and clBtnFace at both edges.
    s->Position = 50000;
    // Where the thumb was: the surface of the first paint, groove and background.
    EXPECT_EQ(PixelOf(*s, 6, 455), (Rgb{0, 128, 128}));
    EXPECT_EQ(PixelOf(*s, 0, 455), face);
    EXPECT_EQ(PixelOf(*s, 12, 455), face);
    // The groove is drawn again over the saved surface: a new FocusColor (which repaints
    // nothing by itself) shows along all of it at the next position write.
    s->FocusColor = clRed;
    EXPECT_EQ(PixelOf(*s, 6, 100), (Rgb{0, 128, 128}));
    s->Position = 60000;
    EXPECT_EQ(PixelOf(*s, 6, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelOf(*s, 6, 455), (Rgb{255, 0, 0}));
}

TEST(SliderOnAHiddenForm, FSliderTakesItsFirstSurfaceOnlyOnceItsFormShows) {
    // As the main window makes it: placed and set up while its form is hidden, shown later.
    // The surface a position write puts back must be the finished slider's, not the one of
    // its construction (silver groove, construction thumb).
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 520);
    TNakedSlider* s = program_controls::MakeFSlider(&form, 10, 45);
    form.Show();
    // ProcessMessages lets the show be handled before Showing() is checked and before the first
    // surface is taken.
    Application->ProcessMessages();
    ASSERT_TRUE(s->Showing());

    // The program moves the slider itself: only the thumb is redrawn.
    s->Position = 50000;
    // copy() gives an independent snapshot, so the Repaint below cannot change afterWrite.
    const QImage afterWrite = s->Surface().copy();
    s->Repaint();
    const QImage whole = s->Surface();
    ASSERT_EQ(afterWrite.size(), whole.size());
    std::vector<int> wrongRows;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (afterWrite.pixel(x, y) != whole.pixel(x, y)) {
                wrongRows.push_back(y);
                // Stops at the first differing pixel so each wrong row is listed once.
                break;
            }
    EXPECT_EQ(wrongRows, std::vector<int>{}) << "rows that differ from a full paint";
}

TEST_F(SliderFixture, AClickBesideTheThumbMovesByExactlyOne) {
    TNakedSlider* v = MakeFSlider();
    v->Position = 50000;
    // At 50000 the thumb top is 226. A click at y 20 is above it and moves up by 1; y 460 is below
    // it and moves back down by 1.
    ClickAt(*v, 6, 20);
    EXPECT_EQ(v->Position(), 50001) << "above the thumb";
    ClickAt(*v, 6, 460);
    EXPECT_EQ(v->Position(), 50000) << "below the thumb";

    TSlideBar* h = MakeJPGQuality();
    // On the JPGQuality bar at 30 the thumb spans x 49 to 53. A click at x 5 steps to 29 and one
    // at x 150 steps back to 30.
    ClickAt(*h, 5, 7);
    EXPECT_EQ(h->Position(), 29) << "left of the thumb";
    ClickAt(*h, 150, 7);
    EXPECT_EQ(h->Position(), 30) << "right of the thumb";
    // In line with the thumb's centre but off the thumb itself: no move.
    ClickAt(*h, 49 + 2, 13);
    EXPECT_EQ(h->Position(), 30) << "on the centre";
}

TEST_F(SliderFixture, AClickOnTheThumbTakesThePositionFromThePoint) {
    // Placing and reading back are not exact inverses (the scales differ by half a thumb).
    TNakedSlider* v = MakeFSlider();
    v->Position = 50000;
    const int centre = v->GetThumbRect().Top + 6;
    ASSERT_EQ(centre, 232);
    ClickAt(*v, 6, centre);
    // H - HalfTH is 459 here, so y 232 gives (459 - 232) / 459 × 100000 = 49455.3, which rounds to
    // 49455. Placing at 50000 put the centre at 232, so the round trip loses 545.
    EXPECT_EQ(v->Position(), 49455); // rounded(227 / 459 × 100000)
}

TEST_F(SliderFixture, DraggingFollowsThePointer) {
    TNakedSlider* s = MakeFSlider();
    s->Position = 50000;
    const TRect t = s->GetThumbRect();
    const int y0 = t.Top + 6;
    Press(*s, 6, y0);
    EXPECT_TRUE(s->IsDragging());
    Move(*s, 6, 100);
    EXPECT_EQ(s->GetThumbRect().Top, 100 - 6) << "centred on the pointer";
    EXPECT_EQ(s->Position(), s->PositionFromPoint(6, 100));
    // Position from a point: rounded((H - HalfTH - y) / (H - HalfTH) × range + Min).
    EXPECT_EQ(s->PositionFromPoint(6, 100), 78214);
    Release(*s, 6, 100);
    EXPECT_FALSE(s->IsDragging());
    EXPECT_EQ(s->Position(), 78214);
    EXPECT_EQ(s->PositionFromPoint(6, -50), 100000);
    EXPECT_EQ(s->PositionFromPoint(6, 500), 0);
}

TEST_F(SliderFixture, ARightButtonPressLeavesDraggingSet) {
    TNakedSlider* s = MakeFSlider();
    s->Position = 50000;
    // The press lands 3 rows into the thumb, on the thumb itself.
    const int y0 = s->GetThumbRect().Top + 3;
    int ups = 0;
    s->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    Press(*s, 6, y0, Qt::RightButton);
    Release(*s, 6, y0, Qt::RightButton);
    // A right release neither ends the drag nor fires OnMouseUp.
    EXPECT_TRUE(s->IsDragging());
    EXPECT_EQ(ups, 0) << "no event for a right release";
    s->Position = 10;
    EXPECT_EQ(s->Position(), 10);
    // While that drag stays set, a write of 10 is stored, but the thumb is drawn centred on the
    // pressed row instead of at 10's place.
    EXPECT_EQ(s->GetThumbRect().Top, y0 - 6) << "drawn centred on the pressed place";
    // A left click at y 5 ends the stale drag.
    ClickAt(*s, 6, 5);
    EXPECT_FALSE(s->IsDragging());
}

TEST_F(SliderFixture, NakedSliderPassesTheMouseOn) {
    TNakedSlider* s = MakeFSlider();
    std::vector<std::string> events;
    s->OnMouseDown = [&](TObject* sender, TMouseButton, TShiftState, int, int) {
        EXPECT_EQ(sender, s);
        events.push_back("down");
    };
    s->OnMouseMove = [&](TObject*, TShiftState, int, int) { events.push_back("move"); };
    s->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
    int changed = 0;
    s->OnChange = [&](TObject*) {
        ++changed;
        events.push_back("change");
    };
    // The press at y 100 is above the thumb at the bottom. The single change arrives between the
    // move and the up, so the one-step move is made on release, before OnMouseUp.
    Press(*s, 6, 100);
    Move(*s, 6, 101, Qt::NoButton);
    Release(*s, 6, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "move", "change", "up"}));
    EXPECT_EQ(changed, 1);
}

TEST_F(SliderFixture, EveryPositionWriteCallsOnChange) {
    TSlideBar* s = MakeJPGQuality();
    const TRect before = s->GetThumbRect();
    // 101 is outside 0 to 100: the position and thumb stay, yet OnChange still fires. Three writes
    // therefore give three notifications.
    s->Position = 101;
    EXPECT_EQ(s->Position(), 30);
    EXPECT_EQ(s->GetThumbRect(), before);
    s->Position = 30;
    s->Position = -1;
    EXPECT_EQ(changes.size(), 3u);
    // MoveUp/MoveDown: 0 does nothing, a negative distance moves the other way, ends clamp.
    s->MoveUp(0);
    EXPECT_EQ(changes.size(), 3u);
    s->MoveUp(-5);
    EXPECT_EQ(s->Position(), 25);
    s->MoveDown(-100);
    EXPECT_EQ(s->Position(), 100);
    s->MoveDown(1000);
    EXPECT_EQ(s->Position(), 0);
}

// After Max = 50, both StepPage and StepLine read 5. A StepPage of 0, or of 51 (above Max), is
// refused. StepLine 7 is taken and raises StepPage to match, while -1 is refused.
TEST_F(SliderFixture, StepRules) {
    TSlideBar* s = MakeJPGQuality();
    s->StepLine = 9;
    s->Max = 50;
    EXPECT_EQ(s->StepPage(), 5);
    EXPECT_EQ(s->StepLine(), 5);
    s->StepPage = 0;
    EXPECT_EQ(s->StepPage(), 5);
    s->StepPage = 51;
    EXPECT_EQ(s->StepPage(), 5);
    s->StepLine = 7;
    EXPECT_EQ(s->StepLine(), 7);
    EXPECT_EQ(s->StepPage(), 7) << "raised to StepLine";
    s->StepLine = -1;
    EXPECT_EQ(s->StepLine(), 7);
}

TEST_F(SliderFixture, MinAboveThePositionLeavesItBelow) {
    TSlideBar* s = MakeJPGQuality();
    auto labels = std::make_unique<TStringList>();
    // Labels q0 to q100, one per position, so CurrentLabel at 30 reads "q30".
    for (int i = 0; i <= 100; ++i)
        labels->Add("q" + std::to_string(i));
    s->Labels = labels.get();
    EXPECT_EQ(s->CurrentLabel(), "q30");
    // A Min above the position leaves the position at 30, draws the thumb at the low end and
    // reports "<Un-Defined>" as the label.
    s->Min = 40;
    EXPECT_EQ(s->Position(), 30);
    EXPECT_EQ(s->GetThumbRect().Left, 0) << "held at the low end";
    EXPECT_EQ(s->CurrentLabel(), "<Un-Defined>");
}

TEST_F(SliderFixture, ThicknessRange) {
    TSlideBar* s = MakeJPGQuality();
    // 13 and 0 are both refused, so the Thickness stays 2. 12 is accepted: the groove inside is
    // exactly 12 silver rows, and the frame rows on either side are not silver.
    s->Thickness = 13;
    EXPECT_EQ(s->Thickness(), 2);
    s->Thickness = 0;
    EXPECT_EQ(s->Thickness(), 2);
    s->Thickness = 12;
    const TRect g = s->GrooveRect();
    EXPECT_EQ(g.Bottom - g.Top - 1, 12);
    for (int y = g.Top + 1; y < g.Bottom; ++y)
        EXPECT_EQ(PixelOf(*s, 100, y), kSilver) << y;
    EXPECT_NE(PixelOf(*s, 100, g.Top), kSilver);
    EXPECT_NE(PixelOf(*s, 100, g.Bottom), kSilver);
}

// A default slider is 15 × 100 and vertical with Bar3. Setting Orientation swaps width and height
// and switches between Bar3 and Bar1. A SetBounds only reclassifies the orientation from the new
// shape.
TEST_F(SliderFixture, OrientationSwapsSizeAndThumb) {
    auto* s = new TSlideBar(window.get());
    s->Parent = window.get();
    EXPECT_EQ(s->Width(), 15);
    EXPECT_EQ(s->Height(), 100);
    EXPECT_EQ(s->ThumbStyle(), tsBar3);
    s->Orientation = orHorizontal;
    EXPECT_EQ(s->Width(), 100);
    EXPECT_EQ(s->Height(), 15);
    EXPECT_EQ(s->ThumbStyle(), tsBar1);
    s->Orientation = orVertical;
    EXPECT_EQ(s->Width(), 15);
    EXPECT_EQ(s->ThumbStyle(), tsBar3);
    // A resize decides the orientation from the shape and exchanges nothing.
    s->SetBounds(0, 0, 200, 20);
    EXPECT_EQ(s->Orientation(), orHorizontal);
    EXPECT_EQ(s->Width(), 200);
    EXPECT_EQ(s->ThumbStyle(), tsBar3);
}

TEST_F(SliderFixture, FlashColourFollowsThePosition) {
    // SliderFlashColor runs over 0 to 767 through cyan, green and yellow to red.
    EXPECT_EQ(ToRgb(SliderFlashColor(0, 0, 767)), (Rgb{0, 255, 255}));
    EXPECT_EQ(ToRgb(SliderFlashColor(767, 0, 767)), (Rgb{255, 0, 0}));
    EXPECT_EQ(ToRgb(SliderFlashColor(256, 0, 767)), (Rgb{0, 255, 0}));
    EXPECT_EQ(ToRgb(SliderFlashColor(512, 0, 767)), (Rgb{255, 255, 0}));
    TSlideBar* s = MakeJPGQuality();
    s->FlashColor = true;
    EXPECT_EQ(ToRgb(s->FocusColor), (Rgb{0, 255, 248}));
    s->Position = 60;
    // From the position before the write: t = 256 + trunc(768 / 101 × 30) = 484.
    EXPECT_EQ(ToRgb(s->FocusColor), (Rgb{0, 255, 255 - 228}));
    EXPECT_EQ(PixelOf(*s, 150, 6), (Rgb{0, 255, 27}));
    s->FlashColor = false;
    // Turning FlashColor off restores silver.
    EXPECT_EQ(ToRgb(s->FocusColor), kSilver);
}

TEST_F(SliderFixture, ABadThumbStyleRaisesTheClassError) {
    TSlideBar* bar = MakeJPGQuality();
    TNakedSlider* naked = MakeFSlider();
    try {
        // 18 lies outside the styles listed in the table below. The setter throws an Exception
        // whose message names the class, and the bar keeps tsBar1.
        bar->ThumbStyle = static_cast<TThumbStyle>(18);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TSlideBar.SetThumbStyle: Bad value");
    }
    try {
        naked->ThumbStyle = static_cast<TThumbStyle>(25);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TNakedSlider.SetThumbStyle: Bad value");
    }
    EXPECT_EQ(bar->ThumbStyle(), tsBar1);
}

TEST_F(SliderFixture, EveryThumbStyleLoadsItsPictureAndMask) {
    struct Case {
        TThumbStyle style;
        const char* name;
        int width, height, maskHeight;
    };
    // Resource names match the style names, with "Mask" appended for the masks. StdDown's mask has
    // 27 rows against a 26-row picture, and the loop reads only the picture's rows.
    const Case cases[] = {
        {tsBar1, "Bar1", 5, 10, 10},        {tsBar2, "Bar2", 6, 12, 12},
        {tsBar3, "Bar3", 10, 5, 5},         {tsBar4, "Bar4", 12, 6, 6},
        {tsCircle1, "Circle1", 8, 8, 8},    {tsSquare1, "Square1", 8, 8, 8},
        {tsDiamond1, "Diamond1", 8, 8, 8},  {tsDiamond2, "Diamond2", 12, 12, 12},
        {tsDiamond3, "Diamond3", 9, 9, 9},  {tsDiamond4, "Diamond4", 11, 11, 11},
        {tsStdDown, "StdDown", 13, 26, 27}, {tsStdUp, "StdUp", 13, 26, 26},
        {tsStdVBar, "StdVBar", 13, 26, 26}, {tsStdUpDown, "StdUpDown", 13, 26, 26},
        {tsStdLeft, "StdLeft", 26, 12, 12}, {tsStdRight, "StdRight", 26, 12, 12},
        {tsStdHBar, "StdHBar", 26, 13, 13}, {stStdLeftRight, "StdLeftRight", 26, 12, 12},
    };
    TSlideBar* s = MakeJPGQuality();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->ThumbStyle = c.style;
        EXPECT_EQ(s->GetThumbRect().Width(), c.width);
        EXPECT_EQ(s->GetThumbRect().Height(), c.height);
        TBitmap picture, mask;
        picture.LoadFromResourceName(HInstance, c.name);
        mask.LoadFromResourceName(HInstance, std::string(c.name) + "Mask");
        EXPECT_EQ(picture.Width(), c.width);
        EXPECT_EQ(picture.Height(), c.height);
        EXPECT_EQ(mask.Width(), c.width);
        EXPECT_EQ(mask.Height(), c.maskHeight);
        // Black where the thumb is opaque, white elsewhere; the thumb black outside its shape.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const Rgb m = ToRgb(mask.Canvas->Pixels[x][y]);
                // Each mask pixel must be pure black or pure white. Wherever it is white, the
                // thumb picture must be black.
                ASSERT_TRUE(m == (Rgb{0, 0, 0}) || m == kWhite) << x << "," << y;
                if (m == kWhite) {
                    EXPECT_EQ(ToRgb(picture.Canvas->Pixels[x][y]), (Rgb{0, 0, 0})) << x << "," << y;
                }
            }
    }
}

TEST_F(SliderFixture, APressTakesTheFocusOnlyOnTheSlideBar) {
    // The window is activated and its events processed first, so that a press can move the focus.
    window->Widget()->activateWindow();
    QApplication::processEvents();
    TSlideBar* bar = MakeJPGQuality();
    TNakedSlider* naked = MakeFSlider();
    EXPECT_TRUE(bar->TabStop);
    EXPECT_FALSE(naked->TabStop);
    Press(*bar, 100, 7);
    Release(*bar, 100, 7);
    EXPECT_TRUE(bar->Focused());
    Press(*naked, 6, 7);
    Release(*naked, 6, 7);
    // The naked slider has TabStop off, and a press on it leaves the focus with the slide bar.
    EXPECT_TRUE(bar->Focused()) << "the naked slider does not take the focus";
}

TEST(SliderWithoutWindow, PositionWritesBeforeAnyPaintOnlyStoreAndNotify) {
    TSlideBar bar(nullptr);
    TNakedSlider naked(nullptr);
    // Both slider types go through the common TBitmapSlider base. With no parent nothing is
    // painted: 50 is stored, 500 is refused, and both writes still call OnChange.
    for (TBitmapSlider* s :
         {static_cast<TBitmapSlider*>(&bar), static_cast<TBitmapSlider*>(&naked)}) {
        int changed = 0;
        s->OnChange = [&](TObject*) { ++changed; };
        s->Position = 50;
        s->Position = 500;
        EXPECT_EQ(s->Position(), 50);
        EXPECT_EQ(changed, 2);
    }
}

TEST_F(SliderFixture, HandCursorShowsTheHandPointerOverTheOrdinaryCursor) {
    TSlideBar* s = MakeJPGQuality();
    s->Cursor = crHandPoint;
    EXPECT_EQ(s->Widget()->cursor().shape(), Qt::PointingHandCursor);
    s->HandCursor = true;
    // With HandCursor on, the widget shows a bitmap cursor. A Cursor set meanwhile does not show,
    // but is kept and appears once HandCursor goes off.
    EXPECT_EQ(s->Widget()->cursor().shape(), Qt::BitmapCursor) << "the program's own picture";
    s->Cursor = crCross; // kept for when HandCursor goes off
    EXPECT_EQ(s->Widget()->cursor().shape(), Qt::BitmapCursor);
    s->HandCursor = false;
    EXPECT_EQ(s->Widget()->cursor().shape(), Qt::CrossCursor);
}

} // namespace
