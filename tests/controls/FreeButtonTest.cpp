// The owner-drawn button, rendered offscreen and checked at the pixels its drawing steps give.

#include "FreeButton.h"

#include "ControlsTestUtil.h"
#include "ProgramControls.h"

#include <gtest/gtest.h>

namespace {

using namespace controls_test;

TEST(FreeButtonShade, AddsToEachPartAndClamps) {
    struct Case {
        TColor colour;
        int n;
        Rgb expected;
    };
    const Case cases[] = {
        {RGB(240, 240, 240), 30, {255, 255, 255}},
        {RGB(240, 240, 240), -100, {140, 140, 140}},
        {RGB(10, 200, 255), -20, {0, 180, 235}},
        {RGB(206, 214, 231), 40, {246, 254, 255}},
        {RGB(0, 0, 0), 0, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToRgb(ShadeColor(c.colour, c.n)), c.expected) << c.n;
    // System colours are resolved before shading.
    EXPECT_EQ(ToRgb(ShadeColor(clBtnFace, 0)), ToRgb(ColorToRGB(clBtnFace)));
}

TEST(FreeButtonPlaces, FollowTheTableOfPositions) {
    // Face 83 × 21 (an 87 × 25 button), text 20 × 13.
    struct Case {
        int position;
        bool glyph;
        TPoint expected;
    };
    const Case cases[] = {
        {tpTopLeft, false, {4, 4}},       {tpMiddleLeft, false, {4, 4}},
        {tpBottomLeft, false, {4, 0}},    {tpTopCenter, false, {29, 4}},
        {tpMiddleCenter, false, {29, 4}}, {tpMiddleBottom, false, {29, 0}},
        {tpTopRight, false, {55, 4}},     {tpMiddleRight, false, {55, 4}},
        {tpBottomRight, false, {55, 0}},  {gpMiddleCenter, true, {31, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeButtonPlace(c.position, 83, 21, 20, 13, c.glyph), c.expected)
            << c.position << (c.glyph ? " glyph" : " text");
    // Halves are cut toward zero: trunc(79 / 2 - 7 / 2) = 36, trunc(21 / 2 - 6 / 2) = 7.
    EXPECT_EQ(FreeButtonPlace(tpMiddleCenter, 83, 21, 7, 6, false), (TPoint{36, 7}));
    // A caption wider than the face goes left of it (no clamping).
    EXPECT_EQ(FreeButtonPlace(tpMiddleCenter, 83, 21, 100, 13, false).x, -10);
}

// A dialog's button (87 × 25, pale blue-grey on mid blue) on a window.
class FreeButtonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        window = MakeWindow(200, 100, clWhite);
        button = program_controls::MakeDialogButton(window.get(), 10, 20, 87, "OK");
        button->OnClick = [this](TObject*) {
            ++clicks;
            stateAtClick = button->ButtonState();
        };
        window->Repaint();
    }

    Rgb px(int x, int y) const { return PixelOf(*button, x, y); }

    std::unique_ptr<TWinControl> window;
    TFreeButton* button = nullptr;
    int clicks = 0;
    TButtonState stateAtClick = bsOver;
    const Rgb F = {206, 214, 231};
    const Rgb B = {92, 128, 180};
};

TEST_F(FreeButtonFixture, RaisedLookWithShadowOnTheBackground) {
    const int W = 87, H = 25;
    EXPECT_EQ(button->ButtonState(), bsUp);
    // The face image sits at 2,2: its outer rounded rectangle in F 40 lighter, the fill F.
    EXPECT_EQ(px(2 + 40, 2), ToRgb(ShadeColor(15193806, 40)));
    EXPECT_EQ(px(2 + 1 + 40, 2 + 1), ToRgb(ShadeColor(15193806, -40)));
    EXPECT_EQ(px(2 + 6, 2 + 10), F);
    // Bevel: top line F 30 lighter, bottom line F 30 darker.
    EXPECT_EQ(px(2 + 10, 2 + 3), ToRgb(ShadeColor(15193806, 30)));
    EXPECT_EQ(px(2 + 10, 2 + 21 - 3), ToRgb(ShadeColor(15193806, -30)));
    // Shadow: B 100 darker at W-2, B 50 darker at W-1, corner pixels as given.
    EXPECT_EQ(px(W - 2, 10), ToRgb(ShadeColor(11829340, -100)));
    EXPECT_EQ(px(W - 1, 10), ToRgb(ShadeColor(11829340, -50)));
    EXPECT_EQ(px(20, H - 2), ToRgb(ShadeColor(11829340, -100)));
    EXPECT_EQ(px(20, H - 1), ToRgb(ShadeColor(11829340, -50)));
    EXPECT_EQ(px(W - 1, 4), B) << "the outer shadow starts at row 5";
    EXPECT_EQ(px(W - 3, H - 3), ToRgb(ShadeColor(11829340, -100)));
    EXPECT_EQ(px(W - 1, H - 1), B);
    EXPECT_EQ(px(0, 0), B);
    EXPECT_EQ(px(1, 10), B);
}

TEST_F(FreeButtonFixture, PressedLookMovesTheFaceAndDropsTheShadow) {
    const int W = 87;
    Press(*button, 40, 12);
    EXPECT_EQ(button->ButtonState(), bsDown);
    // Face at 3,3: outer pen F 55 lighter, fill F 15 lighter; no shadow.
    EXPECT_EQ(px(3 + 40, 3), ToRgb(ShadeColor(15193806, 55)));
    EXPECT_EQ(px(3 + 6, 3 + 10), ToRgb(ShadeColor(15193806, 15)));
    EXPECT_EQ(px(3 + 10, 3 + 3), ToRgb(ShadeColor(15193806, -5)));
    EXPECT_EQ(px(3 + 10, 3 + 21 - 3), ToRgb(ShadeColor(15193806, 45)));
    EXPECT_EQ(px(2, 10), B);
    EXPECT_EQ(px(W - 1, 10), B);
    Release(*button, 40, 12);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(stateAtClick, bsDown) << "the handler runs while the button looks pressed";
    EXPECT_EQ(button->ButtonState(), bsUp);
    EXPECT_EQ(px(W - 1, 10), ToRgb(ShadeColor(11829340, -50)));
}

TEST_F(FreeButtonFixture, ReleasedOutsideFiresNoClickAndDrawsUp) {
    Press(*button, 40, 12);
    Move(*button, 150, 12);
    Release(*button, 150, 12);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->ButtonState(), bsUp);
    EXPECT_EQ(px(2 + 6, 2 + 10), F);
}

TEST_F(FreeButtonFixture, DownHoldsItSunkThroughClicksAndLeave) {
    button->Down = true;
    EXPECT_EQ(px(3 + 6, 3 + 10), ToRgb(ShadeColor(15193806, 15)));
    ClickAt(*button, 40, 12);
    Move(*button, 150, 12, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->ButtonState(), bsDown);
    EXPECT_EQ(px(3 + 6, 3 + 10), ToRgb(ShadeColor(15193806, 15)));
    button->Down = false;
    EXPECT_EQ(px(2 + 6, 2 + 10), F);
}

TEST_F(FreeButtonFixture, PresetColourReplacesDrawColour) {
    button->CustomColor = ccRuby;
    window->Repaint();
    EXPECT_EQ(px(2 + 6, 2 + 10), (Rgb{152, 48, 96}));
    button->DrawColor = clYellow;
    window->Repaint();
    EXPECT_EQ(px(2 + 6, 2 + 10), (Rgb{152, 48, 96}));
    button->CustomColor = ccNone;
    window->Repaint();
    EXPECT_EQ(px(2 + 6, 2 + 10), (Rgb{255, 255, 0}));
}

TEST_F(FreeButtonFixture, CaptionAndItsShadowSitAtTheirPlace) {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.Canvas->Font->Assign(*button->Font);
    const int tw = probe.Canvas->TextWidth("OK");
    const int th = probe.Canvas->TextHeight("OK");
    const TPoint at = FreeButtonPlace(tpMiddleCenter, 83, 21, tw, th, false);
    // The black caption lies within its text box on the face image (placed at 2,2).
    int left = 1000, top = 1000, right = -1, bottom = -1;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 87; ++x)
            if (px(x, y) == (Rgb{0, 0, 0})) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no caption drawn";
    EXPECT_GE(left, 2 + at.x);
    EXPECT_LE(right, 2 + at.x + tw);
    EXPECT_GE(top, 2 + at.y);
    EXPECT_LE(bottom, 2 + at.y + th);
    // Its shadow, F 40 darker, shows 2 pixels right of and below the caption's last column.
    bool shadow = false;
    for (int y = top; y <= bottom + 2; ++y)
        shadow = shadow || px(right + 2, y) == ToRgb(ShadeColor(15193806, -40));
    EXPECT_TRUE(shadow);
    // Neither the caption nor its shadow puts a box over the bevel: along the bottom bevel line
    // under the caption there is bevel colour or ink, never the face's fill.
    for (int x = left; x <= right + 2; ++x)
        EXPECT_NE(px(x, 2 + 21 - 3), F) << "box over the bevel at x " << x;
}

TEST_F(FreeButtonFixture, LightTogglesAtEachRelease) {
    button->DrawLight = true;
    button->LightSize = 8;
    window->Repaint();
    // A pixel inside the triangle of corners (w-8, h-8), (w-8, h-16), (w-16, h-8) of the face.
    const int fx = 83 - 10, fy = 21 - 10;
    const TColor L = ShadeColor(15193806, 20);
    EXPECT_EQ(px(2 + fx, 2 + fy), ToRgb(ShadeColor(L, -40))) << "light off";
    ClickAt(*button, 40, 12);
    EXPECT_TRUE(button->IsLightOn());
    EXPECT_EQ(px(2 + fx, 2 + fy), ToRgb(L)) << "light on";
    ClickAt(*button, 40, 12);
    EXPECT_FALSE(button->IsLightOn());
    EXPECT_EQ(px(2 + fx, 2 + fy), ToRgb(ShadeColor(L, -40))) << "light off again";
}

TEST_F(FreeButtonFixture, LightColourBySunkStateAndSetting) {
    button->DrawLight = true;
    const int fx = 83 - 10, fy = 21 - 10; // inside the light's triangle on the face image
    const TColor autoLight = ShadeColor(15193806, 20);
    struct Case {
        bool down, on, autoColour;
        TColor fill;
    };
    const Case cases[] = {
        {true, false, true, ShadeColor(autoLight, -20)},
        {true, true, true, ShadeColor(autoLight, 20)},
        {false, true, false, clRed},
        {true, true, false, ShadeColor(clRed, 20)},
    };
    button->LightColor = clRed;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.down ? "down" : "up") + (c.on ? ", on" : ", off") +
                     (c.autoColour ? ", auto" : ", LightColor"));
        button->Down = c.down;
        button->AutoLightColor = c.autoColour;
        if (button->IsLightOn() != c.on) ClickAt(*button, 40, 12);
        ASSERT_EQ(button->IsLightOn(), c.on);
        window->Repaint();
        const int at = c.down ? 3 : 2; // the face image's place
        EXPECT_EQ(px(at + fx, at + fy), ToRgb(c.fill));
    }
}

TEST_F(FreeButtonFixture, GlyphDrawnThroughItsTopLeftColour) {
    TBitmap glyph;
    glyph.SetSize(6, 6);
    glyph.Canvas->Brush->Color = clFuchsia;
    glyph.Canvas->FillRect(Rect(0, 0, 6, 6));
    glyph.Canvas->Brush->Color = clLime;
    glyph.Canvas->FillRect(Rect(2, 2, 4, 4));
    button->Caption = "";
    button->Glyph = &glyph;
    button->GlyphPosition = gpBottomLeft; // x 4, y = 21 - 6 - 8 = 7 on the face image
    window->Repaint();
    EXPECT_EQ(px(2 + 4 + 2, 2 + 7 + 2), (Rgb{0, 255, 0}));
    EXPECT_EQ(px(2 + 4, 2 + 7), F) << "the top-left colour lets the face show";
    button->TransparentGlyph = false;
    window->Repaint();
    EXPECT_EQ(px(2 + 4, 2 + 7), (Rgb{255, 0, 255}));
}

TEST(FreeButtonDefaults, SizeColoursAndFont) {
    TFreeButton b(nullptr);
    EXPECT_EQ(b.Width(), 83);
    EXPECT_EQ(b.Height(), 31);
    EXPECT_EQ(ToRgb(b.DrawColor), (Rgb{68, 68, 68}));
    EXPECT_EQ(ToRgb(b.LightColor), (Rgb{136, 255, 136}));
    EXPECT_EQ(b.BackColor(), ColorToRGB(clBtnFace)) << "stored resolved";
    EXPECT_EQ(b.CustomColor(), ccNone);
    EXPECT_EQ(b.Font->Name(), "Verdana");
    EXPECT_EQ(b.Font->Size(), 10);
    EXPECT_EQ(b.Font->Color(), clWhite);
    EXPECT_EQ(b.ControlStyle & (csAcceptsControls | csOpaque), 0);
}

} // namespace
