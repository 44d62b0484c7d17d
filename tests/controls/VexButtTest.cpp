// The bitmap push button: radio behaviour, sizes, caption place and the transparent frame.

#include "VexButt.h"

#include "ControlsTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace controls_test;

// Each test gets a 400 × 60 window filled with RGB(200, 30, 30), so any pixel a button leaves
// undrawn shows that colour, as the frame test relies on.
class VexButtFixture : public ::testing::Test {
protected:
    void SetUp() override { window = MakeWindow(400, 60, RGB(200, 30, 30)); }

    // The new button gets the window as both owner and parent, then its left edge, size and
    // caption. Buttons start down, so every added button is down until a test changes it.
    TVexButt* Add(int left, ::size size, const std::string& caption) {
        auto* b = new TVexButt(window.get());
        b->Parent = window.get();
        b->Left = left;
        b->Size = size;
        b->Caption = caption;
        return b;
    }

    // The caption's pixels (the caption colour) within the button: left, top, right, bottom.
    TRect CaptionBox(const TVexButt& b, Rgb colour) const {
        // The box starts inverted so the first matching pixel sets all four sides. If Right is
        // still -1 afterwards, no pixel had the colour, which the tests check before reading the
        // box.
        TRect box{1000, 1000, -1, -1};
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (PixelOf(b, x, y) == colour) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x);
                    box.Bottom = std::max(box.Bottom, y);
                }
        return box;
    }

    std::unique_ptr<TWinControl> window;
};

// Only a and b are radio buttons. A radio click puts a down before OnClick and raises b and also
// c, which is no radio button.
TEST_F(VexButtFixture, ARadioClickLeavesOnlyItselfDown) {
    TVexButt* a = Add(0, Small, "A");
    TVexButt* b = Add(50, Small, "B");
    TVexButt* c = Add(100, Small, "C");
    a->Down = false;
    a->RadioButton = true;
    b->RadioButton = true; // b and c are down (the constructor's value); c is no radio button
    int clicks = 0;
    a->OnClick = [&](TObject* sender) {
        ++clicks;
        EXPECT_EQ(sender, a);
        // Checked inside the handler, so the order is pinned: Down is already true when OnClick
        // runs.
        EXPECT_TRUE(a->Down()) << "Down is set before OnClick";
    };
    ClickAt(*a, 10, 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(a->Down());
    EXPECT_FALSE(b->Down());
    EXPECT_FALSE(c->Down());
}

// A plain button's click fires OnClick once, keeps Down in either state and leaves its sibling,
// which stays down from the constructor, alone.
TEST_F(VexButtFixture, APlainButtonKeepsItsStateAndFiresOnClick) {
    TVexButt* a = Add(0, Medium, "Pause");
    TVexButt* other = Add(70, Medium, "Capture");
    for (bool down : {true, false}) {
        a->Down = down;
        int clicks = 0;
        // The handler is replaced on each pass because the previous one captured the last pass's
        // clicks, which no longer exists.
        a->OnClick = [&](TObject*) { ++clicks; };
        ClickAt(*a, 20, 10);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(a->Down(), down);
        EXPECT_TRUE(other->Down());
    }
}

TEST_F(VexButtFixture, TheNextPaintSizesTheButtonForItsSize) {
    TVexButt* b = Add(0, Medium, "Vex");
    window->Repaint();
    EXPECT_EQ(b->Width(), 63);
    struct Case {
        ::size size;
        int width;
    };
    // Size takes effect on the next paint. The widths are Small 39, Medium 63, Large 118 and Grey
    // 135, all 22 high. Ending on Medium checks that an earlier size applies again.
    for (const Case c : {Case{Large, 118}, Case{Small, 39}, Case{Grey, 135}, Case{Medium, 63}}) {
        b->Size = c.size;
        window->Repaint();
        EXPECT_EQ(b->Width(), c.width);
        EXPECT_EQ(b->Height(), 22);
    }
}

TEST_F(VexButtFixture, CaptureStartsAtXElevenOnAMediumButton) {
    TVexButt* b = Add(0, Medium, "Capture");
    window->Repaint();
    // The expected x below is derived from this width of 7, since "Capture" has 7 characters.
    ASSERT_EQ(b->AveCharWidth(), 7);
    const TRect box = CaptionBox(*b, {255, 255, 255});
    ASSERT_GE(box.Right, 0) << "no caption drawn";
    // x = (63 - 7 × 7) / 2 + 4 = 11, y = 6: the glyphs begin there (within their bearings).
    EXPECT_GE(box.Left, 11);
    EXPECT_LE(box.Left, 12);
    EXPECT_GE(box.Top, 6);
    EXPECT_LE(box.Top, 8);
    // No glyph may reach below the top row plus 11, the caption font's pixel height.
    EXPECT_LE(box.Bottom, 6 + 11);
}

// A caption that the average width would carry off the face keeps to the face, centred.
TEST_F(VexButtFixture, AWideCaptionStaysOnTheFace) {
    struct Case {
        ::size size;
        const char* caption;
    };
    for (const Case& c :
         {Case{Medium, "Resume"}, Case{Medium, "Capture!"}, Case{Large, "Spectrum at once"}}) {
        SCOPED_TRACE(c.caption);
        TVexButt* b = Add(0, c.size, c.caption);
        window->Repaint();
        const TRect box = CaptionBox(*b, {255, 255, 255});
        ASSERT_GE(box.Right, 0) << "no caption drawn";
        EXPECT_GE(box.Left, 2) << "clear of the frame on the left";
        EXPECT_LE(box.Right, b->Width() - 3) << "clear of the frame on the right";
        // These are the margins before the first lit column and after the last. A centred caption
        // gives equal margins; the test allows up to 3 for glyph bearings.
        const int left = box.Left, right = b->Width() - 1 - box.Right;
        EXPECT_LE(std::abs(left - right), 3) << "centred: " << left << " and " << right;
        // Deleted so that the next case's button, placed at x 0 again, is the only one there.
        delete b;
    }
}

TEST_F(VexButtFixture, UpCaptionUsesTheOffColour) {
    TVexButt* b = Add(0, Large, "Resume");
    b->Down = false;
    b->FontColorOFF = RGB(255, 255, 0);
    const TRect box = CaptionBox(*b, {255, 255, 0});
    ASSERT_GE(box.Right, 0);
    // Large is 118 wide and "Resume" has 6 characters at an average width of 7: (118 − 42) / 2 + 7
    // = 45.
    EXPECT_GE(box.Left, (118 - 6 * 7) / 2 + 7);
    EXPECT_EQ(CaptionBox(*b, {255, 255, 255}).Right, -1) << "no white caption while up";
}

TEST_F(VexButtFixture, AnEmptyCaptionDrawsThePictureAloneWithoutItsFrame) {
    TVexButt* b = Add(10, Medium, "");
    window->Repaint();
    TBitmap picture;
    picture.LoadFromResourceName(HInstance, "BUTTON63ON");
    // The picture's bottom-left pixel gives the frame colour. Asserting it first makes a changed
    // resource fail here instead of misclassifying the pixels below.
    const Rgb frame = ToRgb(picture.Canvas->Pixels[0][21]);
    ASSERT_EQ(frame, (Rgb{0, 0, 55}));
    int shown = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 63; ++x) {
            const Rgb p = ToRgb(picture.Canvas->Pixels[x][y]);
            // Where the picture has the frame colour, the window's fill shows through. Every other
            // pixel matches the picture, with no caption over it.
            if (p == frame)
                EXPECT_EQ(PixelOf(*b, x, y), (Rgb{200, 30, 30})) << "frame at " << x << "," << y;
            else {
                EXPECT_EQ(PixelOf(*b, x, y), p) << x << "," << y;
                ++shown;
            }
        }
    // More than half the face (693 of 1386 pixels) must be picture, so a picture that is mostly
    // frame cannot pass.
    EXPECT_GT(shown, 63 * 22 / 2);
}

// Defaults hold even without an owner: down, not radio, caption "Vex", Small at 39 × 22, and
// csOpaque in the style.
TEST(VexButtDefaults, DownSmallVexWhiteOnGreyAndOpaque) {
    TVexButt b(nullptr);
    EXPECT_TRUE(b.Down());
    EXPECT_FALSE(b.RadioButton());
    EXPECT_EQ(b.Caption(), "Vex");
    EXPECT_EQ(b.Size(), Small);
    EXPECT_EQ(b.Width(), 39);
    EXPECT_EQ(b.Height(), 22);
    EXPECT_EQ(b.FontColorON(), TColor(16777215));
    EXPECT_EQ(b.FontColorOFF(), TColor(8421504));
    EXPECT_NE(b.ControlStyle & csOpaque, 0);
}

TEST(VexButtFont, CaptionFontIsEightPointBoldTahoma) {
    auto font = myCreateFont(nullptr, "Tahoma", 80, 80, 1, 1);
    EXPECT_EQ(font->Name(), "Tahoma");
    EXPECT_EQ(font->Height(), -11); // trunc(80 × 96 / 72) = 106 tenths: -trunc(10.6 + 0.5)
    EXPECT_TRUE(font->Style().Contains(fsBold));
    EXPECT_GT(font->Width(), 0);
    auto plain = myCreateFont(nullptr, "Arial", 120, 0, 2, 0);
    // 120 tenths: trunc(120 × 96 / 72) = 160 tenths, so −trunc(16.0 + 0.5) = −16. A width of 0
    // stays 0.
    EXPECT_EQ(plain->Height(), -16);
    EXPECT_EQ(plain->Width(), 0);
    EXPECT_FALSE(plain->Style().Contains(fsBold));
    EXPECT_TRUE(plain->Style().Contains(fsItalic));
}

// The font is made against this canvas, yet the canvas keeps its own name and height afterwards.
TEST(VexButtFont, LeavesTheDeviceContextsFontAsItWas) {
    TBitmap bmp;
    bmp.SetSize(10, 10);
    bmp.Canvas->Font->Name = "Arial";
    bmp.Canvas->Font->Height = -20;
    myCreateFont(bmp.Canvas, "Tahoma", 80, 80, 1, 1);
    EXPECT_EQ(bmp.Canvas->Font->Name(), "Arial");
    EXPECT_EQ(bmp.Canvas->Font->Height(), -20);
}

} // namespace
