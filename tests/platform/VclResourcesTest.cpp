/*
 * Checks the program's named pictures and cursors: each picture loads at its expected size, an
 * unknown name raises EResNotFound, and chosen pixels of the blue buttons, the LED and the thumb
 * pictures with their masks have the expected colours. Each test loads a fresh TBitmap by name
 * from HInstance and reads pixels through its Canvas as [x][y], so the tests share no state.
 */
#include "Controls.h"
#include "Graphics.h"
#include "PixelTestUtil.h"
#include "ProgramResources.h"

#include <gtest/gtest.h>

namespace {

TEST(Resources, NamedPicturesHaveTheirSizes) {
    struct Case {
        const char* name;
        int w, h;
    };
    // Each row is a resource name with its expected width and height in pixels.
    const Case cases[] = {{"BUTTON39ON", 39, 22},
                          {"BUTTON39OFF", 39, 22},
                          {"BUTTON63ON", 63, 22},
                          {"BUTTON63OFF", 63, 22},
                          {"BUTTON118ON", 118, 22},
                          {"BUTTON118OFF", 118, 22},
                          {"GREYKEYOFF", 135, 17},
                          {"LLED", 16, 16},
                          {"ABOUTPICTURE", 420, 300},
                          {"MSGPICTURE", 376, 184},
                          {"Bar1", 5, 10},
                          {"Bar3Mask", 10, 5},
                          {"Circle1", 8, 8},
                          {"Diamond2", 12, 12},
                          {"StdDown", 13, 26},
                          {"StdDownMask", 13, 27},
                          {"StdHBar", 26, 13},
                          {"StdLeftRight", 26, 12},
                          {"StdLeftRightMask", 26, 12}};
    for (const auto& c : cases) {
        TBitmap b;
        b.LoadFromResourceName(HInstance, c.name);
        EXPECT_EQ(b.Width, c.w) << c.name;
        EXPECT_EQ(b.Height, c.h) << c.name;
    }
    // The number of names ProgramPictureNames returns is pinned, so adding or removing a picture
    // changes this test.
    EXPECT_EQ(ProgramPictureNames().size(), 10u + 36u);
}

TEST(Resources, AnUnknownNameRaisesAResourceError) {
    TBitmap b;
    // Both the picture and the cursor lookup throw on an unknown name; a known cursor name returns
    // a handle.
    EXPECT_THROW(b.LoadFromResourceName(HInstance, "NOSUCHPICTURE"), EResNotFound);
    EXPECT_THROW(LoadCursor(HInstance, "NoSuchCursor"), EResNotFound);
    EXPECT_NE(LoadCursor(HInstance, "HandPointer"), nullptr);
}

TEST(Resources, BlueKeysAreFramedInNavyThatAlsoFillsTheCorners) {
    for (const char* name : {"BUTTON63ON", "BUTTON63OFF"}) {
        TBitmap b;
        b.LoadFromResourceName(HInstance, name);
        // Pixels are addressed [x][y]; (0, 21) is the bottom-left pixel of the 63 x 22 picture.
        const TColor navy = RGB(0, 0, 55);
        EXPECT_EQ(TColor(b.Canvas->Pixels[0][21]), navy) << "bottom-left: the transparent colour";
        EXPECT_EQ(TColor(b.Canvas->Pixels[1][1]), navy) << "rounded corner";
        EXPECT_EQ(TColor(b.Canvas->Pixels[62][10]), navy);
        const TColor face = b.Canvas->Pixels[30][11];
        EXPECT_GT(GetBValue(face), GetRValue(face)) << "blue face";
    }
    TBitmap on, off;
    on.LoadFromResourceName(HInstance, "BUTTON63ON");
    off.LoadFromResourceName(HInstance, "BUTTON63OFF");
    // The same face pixel of the two states is compared by its blue channel.
    EXPECT_GT(GetBValue(on.Canvas->Pixels[30][11]), GetBValue(off.Canvas->Pixels[30][11]))
        << "light blue down, dark blue up";
}

TEST(Resources, TheLedIsALimeDiscInABlackRingOnSilverCorners) {
    TBitmap b;
    b.LoadFromResourceName(HInstance, "LLED");
    EXPECT_EQ(TColor(b.Canvas->Pixels[8][8]), clLime);
    // The pixels one step inside each of the four corners.
    for (auto [x, y] : {std::pair{1, 1}, {15, 15}, {1, 15}, {15, 1}})
        EXPECT_EQ(TColor(b.Canvas->Pixels[x][y]), RGB(192, 192, 192));
    EXPECT_EQ(TColor(b.Canvas->Pixels[8][0]), clBlack) << "the ring at the top";
    const auto colours = ColoursIn(b.Image());
    // Exactly these four colours appear, so there are no blended shades.
    EXPECT_EQ(colours, (std::set<TColor>{clLime, clBlack, clWhite, RGB(192, 192, 192)}));
    // The highlight is on the left half.
    const TRect white = InkBox(b.Image(), clLime, Rect(1, 1, 15, 15));
    bool whiteLeft = false, whiteRight = false;
    // Scans all 16 x 16 pixels and notes on which side of x = 8 any white pixel lies.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (TColor(b.Canvas->Pixels[x][y]) == clWhite) (x < 8 ? whiteLeft : whiteRight) = true;
    EXPECT_TRUE(whiteLeft);
    EXPECT_FALSE(whiteRight);
    (void)white;
}

TEST(Resources, ThumbMasksAreBlackExactlyWhereThePictureIsNotBlackOutside) {
    // Each picture has a companion named with "Mask" appended.
    for (const char* name : {"Bar1", "Circle1", "Diamond3", "StdUp", "StdRight", "StdUpDown"}) {
        TBitmap pic, mask;
        pic.LoadFromResourceName(HInstance, name);
        mask.LoadFromResourceName(HInstance, std::string(name) + "Mask");
        int opaque = 0;
        for (int y = 0; y < pic.Height; ++y)
            for (int x = 0; x < pic.Width; ++x) {
                const TColor m = mask.Canvas->Pixels[x][y];
                ASSERT_TRUE(m == clBlack || m == clWhite) << name;
                // White in the mask marks a pixel outside the shape; there the picture must be
                // black so that ORing it onto the background changes nothing.
                if (m == clWhite)
                    EXPECT_EQ(TColor(pic.Canvas->Pixels[x][y]), clBlack)
                        << name << " outside the shape must be black for the OR";
                else
                    ++opaque;
            }
        // More than a third of the pixels must be inside the shape, e.g. at least 34 of the 100
        // pixels of a 10 x 10 picture.
        EXPECT_GT(opaque, pic.Width * pic.Height / 3) << name;
        const auto colours = ColoursIn(pic.Image());
        EXPECT_TRUE(colours.count(RGB(192, 192, 192))) << name << ": silver face";
    }
}

} // namespace
