#include "Ggauge.h"
#include "FormFixture.h"
#include "ProgramControls.h"

#include <cstdlib>

namespace {

// The main window's Sensitivity gauge.
class Gauge : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        g = program_controls::MakeSensitivityGauge(form.get(), 0, 0);
        form->Repaint();
    }
    Tgradgauge* g = nullptr;
};

bool Near(TColor a, TColor b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST_F(Gauge, ThirtyThreeOfAHundredFillsSixtySixPixelsAndReadsItsValue) {
    EXPECT_EQ(g->Percent(), 33);
    EXPECT_EQ(g->Caption(), "33/100");
    // Gradient in columns 2..67, background from 68 on; rows away from the centred caption.
    EXPECT_NE(At(67, 3), TColor(5190686));
    EXPECT_NE(At(67, 3), clGray);
    EXPECT_EQ(At(68, 3), TColor(5190686));
    EXPECT_EQ(At(200, 11), TColor(5190686));
    // The solid border stays on all four sides.
    EXPECT_EQ(At(1, 1), clGray);
    EXPECT_EQ(At(204, 7), clGray);
    EXPECT_EQ(At(150, 13), clGray);
    // The caption is written in the font's colour near the middle.
    const auto colours = ColoursIn(Surface(), Rect(80, 2, 125, 13));
    EXPECT_TRUE(colours.count(clCream));
}

TEST_F(Gauge, AtAHundredTheWholeInsideIsGradientFromColor1ToColor2) {
    g->Progress = 100;
    EXPECT_EQ(g->Caption(), "100/100");
    for (int x : {2, 68, 150, 202})
        for (int y : {2, 12})
            EXPECT_NE(At(x, y), TColor(5190686)) << x << "," << y;
    EXPECT_TRUE(Near(At(20, 2), ColorToRGB(15380347), 12)) << "Color1 at the top";
    EXPECT_TRUE(Near(At(20, 12), clGray, 12)) << "Color2 at the bottom";
}

TEST(GaugeValues, PercentRoundsHalvesToEven) {
    TForm form(nullptr);
    auto* g = new Tgradgauge(&form);
    g->Min = 0;
    g->Max = 8;
    g->Progress = 1;
    EXPECT_EQ(g->Percent(), 12) << "12.5 rounds to 12";
    g->Progress = 3;
    EXPECT_EQ(g->Percent(), 38) << "37.5 rounds to 38";
}

TEST_F(Gauge, LoweringMaxBelowTheProgressPullsItDownAndTheCaptionFollows) {
    g->Progress = 90;
    g->Max = 50;
    EXPECT_EQ(g->Progress, 50);
    EXPECT_EQ(g->Caption(), "50/50");
}

TEST_F(Gauge, MinAndMaxThatWouldMeetOrCrossAreRefused) {
    g->Min = 100;
    EXPECT_EQ(g->Min, 0);
    g->Max = 0;
    EXPECT_EQ(g->Max, 100);
    g->Min = 120;
    EXPECT_EQ(g->Min, 0);
    g->Min = 40;
    EXPECT_EQ(g->Min, 40);
    EXPECT_EQ(g->Progress, 40) << "pulled up to the new minimum";
    EXPECT_EQ(g->Caption(), "33/100") << "Min does not rewrite the caption";
}

TEST_F(Gauge, ProgressIsClampedAndAnUnchangedValueDoesNothing) {
    g->Progress = 500;
    EXPECT_EQ(g->Progress, 100);
    g->Caption = "manual";
    g->Progress = 100;
    EXPECT_EQ(g->Caption(), "manual") << "same progress: no caption update";
    g->Autocaption = false;
    g->Progress = 10;
    EXPECT_EQ(g->Caption(), "manual");
    g->Autocaption = true;
    EXPECT_EQ(g->Caption(), "10/100") << "turning it on updates the caption";
}

TEST_F(FormFixture, GaugeBordersRaisedAndLowered) {
    auto* g = Place<Tgradgauge>(0, 0, 100, 20);
    g->BorderColor = clRed;
    g->Min = 0;
    g->Progress = 0;
    form->Repaint();
    // Lowered: left and top in the border colour, right and bottom white.
    EXPECT_EQ(At(1, 10), clRed);
    EXPECT_EQ(At(50, 1), clRed);
    EXPECT_EQ(At(99, 10), clWhite);
    EXPECT_EQ(At(50, 19), clWhite);
    g->BorderStyle = ggRaised;
    form->Repaint();
    EXPECT_EQ(At(1, 10), clWhite);
    EXPECT_EQ(At(99, 10), clRed);
}

TEST_F(FormFixture, TheGradientBandsFollowMulDivFromColor1AtTheTopToColor2) {
    // The constructor's 200 × 35 gradient, white to yellow, shown 1:1 by a full gauge of
    // 203 × 38 (rows 2 to 36). The blue part is 255 - i for band i; band i covers the rows
    // MulDiv(i, 35, 255) to MulDiv(i + 1, 35, 255), later bands over earlier ones.
    auto* g = Place<Tgradgauge>(0, 0, 203, 38);
    g->Progress = 100;
    struct Row {
        int y, band;
    };
    // Row 0: bands 0 to 2 are empty, band 3 ends at row 1. Row 1: band 10 (1.37 to 1.51).
    // Row 17: band 127 (17.43 to 17.57). Row 34: band 251; bands 252 to 255 start at 35.
    for (auto r : {Row{0, 3}, Row{1, 10}, Row{17, 127}, Row{34, 251}})
        for (int x : {2, 100, 201})
            EXPECT_EQ(At(x, 2 + r.y), RGB(255, 255, 255 - r.band)) << r.y << " at " << x;
}

} // namespace
