/*
 * Checks the level bar from ProgramControls and a hand-placed horizontal bar by reading the form's
 * painted surface right after each property change. The fixture's bar sits at (2, 50), so each
 * read adds that offset to a point in the bar's own coordinates, and LimeRows scans one column for
 * the fill.
 */
#include "AdvanceBar.h"
#include "FormFixture.h"
#include "ProgramControls.h"

namespace {

class LevelBar : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        bar = program_controls::MakeLevelBar(form.get(), 2, 50);
    }
    // The rows of the bar (in its own coordinates) painted lime in its middle column.
    std::pair<int, int> LimeRows() {
        // -1 in both means no row was lime; the scan covers rows 0 to 456, the frame's bottom edge
        // included.
        int first = -1, last = -1;
        for (int y = 0; y < 457; ++y)
            if (At(2 + 3, 50 + y) == clLime) {
                if (first < 0) first = y;
                last = y;
            }
        return {first, last};
    }
    TAdvanceBar* bar = nullptr;
};

TEST_F(LevelBar, FullScaleFillsRowsTwoTo454AndNothingAtZero) {
    // At full scale the start row is 0 × 453 / 1000 + 2 = 2, so the fill runs from row 2 to row
    // 454, leaving the background row 455 and the frame row 456.
    bar->Position = 1000;
    EXPECT_EQ(LimeRows(), std::make_pair(2, 454));
    for (int x = 2; x <= 4; ++x)
        EXPECT_EQ(At(2 + x, 50 + 300), clLime) << x;
    EXPECT_EQ(At(2 + 1, 50 + 300), clGray) << "between the frame and the bar";
    EXPECT_EQ(At(2 + 0, 50 + 300), clBlack) << "the frame";
    // At zero the start row is 1000 × 453 / 1000 + 2 = 455, past the last fill row 454, so nothing
    // turns lime.
    bar->Position = 0;
    EXPECT_EQ(LimeRows(), std::make_pair(-1, -1));
    bar->Position = 500;
    // (Max - Position) × (H - 4) / Max + 2 = 500 × 453 / 1000 + 2 = 228.
    EXPECT_EQ(LimeRows(), std::make_pair(228, 454));
}

TEST_F(LevelBar, PositionIsClampedToZeroAndMax) {
    bar->Position = 1500;
    EXPECT_EQ(bar->Position, 1000);
    bar->Position = -3;
    EXPECT_EQ(bar->Position, 0);
}

TEST_F(LevelBar, TheFrameIsSunken) {
    bar->Repaint();
    EXPECT_EQ(At(2, 50), clBlack);           // top left
    EXPECT_EQ(At(2 + 3, 50), clBlack);       // top edge
    EXPECT_EQ(At(2, 50 + 200), clBlack);     // left edge
    EXPECT_EQ(At(2 + 6, 50 + 200), clWhite); // right edge
    EXPECT_EQ(At(2 + 3, 50 + 456), clWhite); // bottom edge
    EXPECT_EQ(At(2 + 3, 50 + 455), clGray);  // background between bar and frame
}

TEST_F(LevelBar, OrientationTakesOnlyZeroAndOne) {
    bar->Orientation = 5;
    EXPECT_EQ(bar->Orientation, 1);
    bar->Orientation = 0;
    EXPECT_EQ(bar->Orientation, 0);
}

TEST_F(FormFixture, AnAcrossBarFillsFromTheLeftAndAZeroMaxDrawsOnlyTheFrame) {
    auto* bar = Place<TAdvanceBar>(0, 0, 80, 15);
    bar->BarColor = clRed;
    bar->BackColor = clSilver;
    bar->Max = 100;
    // Rows 2 to 12 are filled, with one frame row and one background row on each side of the
    // 15-pixel height.
    bar->Position = 50;
    // (W - 4) × 50 / 100 + 2 = 40: columns 2 to 39.
    EXPECT_EQ(At(2, 7), clRed);
    EXPECT_EQ(At(39, 7), clRed);
    EXPECT_EQ(At(40, 7), clSilver);
    EXPECT_EQ(At(20, 1), clSilver);
    EXPECT_EQ(At(20, 2), clRed);
    EXPECT_EQ(At(20, 12), clRed);
    EXPECT_EQ(At(20, 13), clSilver);
    bar->Max = 0;
    EXPECT_EQ(At(20, 7), clSilver);
    EXPECT_EQ(At(0, 7), clBlack);
}

TEST_F(FormFixture, LevelBarMouseEventsReachTheOwner) {
    auto* bar = Place<TAdvanceBar>(0, 0, 80, 15);
    int downs = 0;
    bar->OnMouseDown = [&](TObject* s, TMouseButton, TShiftState, int x, int y) {
        EXPECT_EQ(s, bar);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(y, 4);
        ++downs;
    };
    // SimulateClick takes the bar's own coordinates, and they reach OnMouseDown unchanged.
    bar->SimulateClick(3, 4);
    EXPECT_EQ(downs, 1);
}

} // namespace
