/*
 * Checks the shadowed label on a navy form: where its shadow falls, what it paints without 3D,
 * with a matching font colour or when disabled, how Deep is limited, how the two blink modes
 * change the font colour, and its defaults. The fixture's label gets transparent cream Arial text
 * with a black shadow two pixels deep, and the area checked is read back from the label's bounds.
 */
#include "DrLabel.h"
#include "FormFixture.h"

namespace {

class ShadowLabel : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        form->Color = clNavy;
        label = Place<TDRLabel>(10, 10, 10, 10);
        label->Transparent = true;
        label->Color = clNavy;
        label->Font->Color = clCream;
        label->Font->Name = "Arial";
        label->Font->Size = 12;
        label->ShadowColor = clBlack;
        label->Deep = 2;
        label->Caption = "Level";
        form->Repaint();
    }
    TRect Area() { return label->BoundsRect(); }
    TDRLabel* label = nullptr;
};

TEST_F(ShadowLabel, TheShadowIsTheTextMovedDeepPixelsRightAndDown) {
    int cream = 0, shadowed = 0;
    const TRect a = Area();
    // The scan stops 2 short of the right and bottom so x + 2 and y + 2 stay in the area; a
    // shifted text pixel may be cream where the text covers its own shadow.
    for (int y = a.Top; y < a.Bottom - 2; ++y)
        for (int x = a.Left; x < a.Right - 2; ++x) {
            if (At(x, y) != clCream) continue;
            ++cream;
            const TColor below = At(x + 2, y + 2);
            if (below == clBlack || below == clCream) ++shadowed;
        }
    // At least some text must be painted, or the equality below would hold with nothing drawn.
    EXPECT_GT(cream, 20);
    EXPECT_EQ(shadowed, cream) << "every text pixel has its shadow two pixels right and down";
    EXPECT_TRUE(ColoursIn(Surface(), a).count(clBlack));
}

TEST_F(ShadowLabel, WithoutCtl3DOnlyTheText) {
    label->Ctl3D = false;
    form->Repaint();
    EXPECT_EQ(ColoursIn(Surface(), Area()), (std::set<TColor>{clNavy, clCream}));
}

TEST_F(ShadowLabel, AFontColouredLikeTheLabelDrawsNothingButBackgroundAndBorder) {
    label->Font->Color = clNavy;
    label->Transparent = false;
    label->Border = boSingle;
    form->Repaint();
    const TRect a = Area();
    EXPECT_EQ(ColoursIn(Surface(), a), (std::set<TColor>{clNavy, ColorToRGB(clWindowFrame)}));
    EXPECT_EQ(At(a.Left, a.Top), ColorToRGB(clWindowFrame));
    EXPECT_EQ(At(a.Right - 1, a.Bottom - 1), ColorToRGB(clWindowFrame));
}

TEST_F(ShadowLabel, DeepTakesOnlyOneAndTwo) {
    // Values other than 1 and 2 are ignored, leaving the 2 set in SetUp.
    label->Deep = 3;
    EXPECT_EQ(label->Deep, 2);
    label->Deep = 0;
    EXPECT_EQ(label->Deep, 2);
    label->Deep = 1;
    EXPECT_EQ(label->Deep, 1);
}

TEST_F(ShadowLabel, BlinkingHidesAndShowsTheTextAndRestoresItsColour) {
    label->Blink = blBlink; // keeps the current colour
    EXPECT_TRUE(label->BlinkTimer().Enabled);
    // BlinkTick is called directly instead of waiting for the timer; one tick turns the font into
    // the label colour.
    label->BlinkTick();
    EXPECT_EQ(label->Font->Color, clNavy) << "hidden: the label's own colour";
    // This lets the repaint run so the surface shows the hidden state.
    Application->ProcessMessages();
    EXPECT_EQ(ColoursIn(Surface(), Area()), std::set<TColor>{clNavy});
    label->BlinkTick();
    EXPECT_EQ(label->Font->Color, clCream);
    // A third tick hides the text again, so blNone must bring back the kept cream rather than the
    // current navy.
    label->BlinkTick();
    label->Blink = blNone;
    EXPECT_EQ(label->Font->Color, clCream) << "the kept colour comes back";
    EXPECT_FALSE(label->BlinkTimer().Enabled);
}

TEST_F(ShadowLabel, HiLoBlinkingAlternatesTwoColours) {
    label->Blink = blBlink;
    label->HiColor = clRed;
    label->LoColor = clMaroon;
    label->Blink = blHiLo;
    EXPECT_EQ(label->Font->Color, clCream);
    label->BlinkTick();
    EXPECT_EQ(label->Font->Color, clRed);
    label->BlinkTick();
    EXPECT_EQ(label->Font->Color, clMaroon);
    label->BlinkTick();
    EXPECT_EQ(label->Font->Color, clRed);
    label->Blink = blNone;
    EXPECT_EQ(label->Font->Color, clCream);
}

TEST_F(ShadowLabel, ADisabledLabelWritesInGreyText) {
    label->Ctl3D = false;
    label->Enabled = false;
    form->Repaint();
    EXPECT_EQ(ColoursIn(Surface(), Area()), (std::set<TColor>{clNavy, ColorToRGB(clGrayText)}));
}

TEST(DrLabelDefaults, AreThoseOfTheForms) {
    TForm form(nullptr);
    auto* l = new TDRLabel(&form);
    EXPECT_EQ(l->Deep, 1);
    EXPECT_EQ(l->HiColor, clBlue);
    EXPECT_EQ(l->LoColor, clNavy);
    EXPECT_TRUE(l->Ctl3D);
    EXPECT_EQ(l->ShadowColor, clBtnHighlight);
    EXPECT_EQ(l->Blink, blNone);
    EXPECT_EQ(l->BlinkInterval, 300);
    EXPECT_EQ(l->BlinkTimer().Interval, 300);
    EXPECT_FALSE(l->BlinkTimer().Enabled);
    EXPECT_EQ(l->Width, 65 + 1) << "widened by Deep";
}

} // namespace
