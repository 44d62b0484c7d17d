/*
 * Checks the LED control as the main window's capture indicator: the colours it paints on and off,
 * the single blink timer it keeps while on and blinking, and that timer ticks and clicks reach its
 * handlers. Pixels are read from the form's surface at offsets from the LED's place (433, 516).
 */
#include "AutoLed.h"
#include "FormFixture.h"

#include <chrono>

namespace {

// The main window's capture indicator on its panel colour.
class CaptLed : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        led = Place<TAutoLed>(433, 516, 16, 16);
        led->BackColor = 7490348;
        led->FalseColor = 14603982;
        form->Repaint();
    }
    TColor LedAt(int x, int y) { return At(433 + x, 516 + y); }
    TAutoLed* led = nullptr;
};

TEST_F(CaptLed, OnShowsALimeDiscInABlackRingOnThePanelColour) {
    led->Value = true;
    EXPECT_EQ(LedAt(8, 8), clLime);
    EXPECT_EQ(LedAt(8, 0), clBlack);
    EXPECT_EQ(LedAt(0, 8), clBlack);
    // The corners outside the disc show the panel colour, not the form's white.
    for (auto [x, y] : {std::pair{1, 1}, {15, 15}, {1, 15}, {15, 1}, {0, 0}})
        EXPECT_EQ(LedAt(x, y), RGB(44, 75, 114)) << x << "," << y;
    const auto colours = ColoursIn(Surface(), Bounds(433, 516, 16, 16));
    EXPECT_EQ(colours, (std::set<TColor>{clLime, clBlack, clWhite, RGB(44, 75, 114)}))
        << "the highlight stays white, nothing silver is left";
}

TEST_F(CaptLed, OffShowsTheFalseColour) {
    // This is checked before any change of Value and again after a round trip through true, so the
    // off image is painted both at the start and after switching back.
    EXPECT_EQ(LedAt(8, 8), RGB(206, 214, 222));
    led->Value = true;
    led->Value = false;
    EXPECT_EQ(LedAt(8, 8), RGB(206, 214, 222));
    EXPECT_EQ(LedAt(8, 0), clBlack);
    EXPECT_EQ(LedAt(15, 1), RGB(44, 75, 114));
}

TEST_F(CaptLed, SettingValueTrueTwiceStartsNoSecondBlinkTimer) {
    led->Blink = true;
    EXPECT_EQ(led->BlinkTimer(), nullptr) << "no blinking while off";
    led->Value = true;
    ASSERT_NE(led->BlinkTimer(), nullptr);
    // Tag is only a marker: a newly made timer reads 0, as the next test's check shows.
    led->BlinkTimer()->Tag = 7;
    led->Value = true;
    ASSERT_NE(led->BlinkTimer(), nullptr);
    EXPECT_EQ(led->BlinkTimer()->Tag, 7) << "the same timer";
    led->Value = false;
    EXPECT_EQ(led->BlinkTimer(), nullptr);
}

TEST_F(CaptLed, ChangingTrueColourWhileBlinkingRebuildsAndBlinksOn) {
    led->Blink = true;
    led->Value = true;
    led->BlinkTimer()->Tag = 7;
    led->TrueColor = clRed;
    ASSERT_NE(led->BlinkTimer(), nullptr) << "blinking again";
    EXPECT_EQ(led->BlinkTimer()->Tag, 0) << "a new timer";
    EXPECT_EQ(TColor(led->OnImage().Canvas->Pixels[8][8]), clRed);
    EXPECT_EQ(LedAt(8, 8), clRed);
}

TEST_F(CaptLed, EachBlinkSwapsTheImageAndFiresOnTimer) {
    int ticks = 0;
    TObject* sender = nullptr;
    led->OnTimer = [&](TObject* s) {
        ++ticks;
        sender = s;
    };
    // The interval is 5 ms and each wait has a 5 s deadline, so a missing tick fails the assertion
    // instead of hanging.
    led->Interval = 5;
    led->Blink = true;
    led->Value = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ticks < 1 && std::chrono::steady_clock::now() < end)
        Application->ProcessMessages();
    ASSERT_EQ(ticks, 1);
    EXPECT_EQ(sender, led->BlinkTimer());
    // The first tick swaps to the off image; the second, awaited below, swaps back to lime.
    EXPECT_TRUE(led->ShowingOffImage());
    EXPECT_EQ(LedAt(8, 8), RGB(206, 214, 222));
    while (ticks < 2 && std::chrono::steady_clock::now() < end)
        Application->ProcessMessages();
    EXPECT_EQ(LedAt(8, 8), clLime);
}

TEST_F(CaptLed, ClicksReachItsHandler) {
    int clicks = 0;
    led->OnClick = [&](TObject*) { ++clicks; };
    led->SimulateClick(8, 8);
    EXPECT_EQ(clicks, 1);
}

} // namespace
