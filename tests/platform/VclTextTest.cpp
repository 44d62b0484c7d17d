/*
 * Checks the VCL-style font and canvas text layer by drawing onto a small bitmap and checking the
 * pixels and measurements that result. The Text fixture gives each drawing test a white 200 by 120
 * bitmap with 10 point black Arial. Each test then draws with TextOut, DrawText or TextRect and
 * compares the non-white bounding box from InkBox, or the set of colours from ColoursIn, with
 * positions worked out from TextWidth and TextHeight. The Fonts tests need no bitmap: they check
 * point-to-pixel sizing, the installed Qt family each form face maps to, and OnChange
 * notifications.
 */
#include "Graphics.h"
#include "PixelTestUtil.h"

#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

class Text : public ::testing::Test {
protected:
    // Tests that need a fresh picture in the middle of a run call this again to repaint the whole
    // bitmap white.
    void SetUp() override {
        bmp.SetSize(200, 120);
        bmp.Canvas->Brush->Color = clWhite;
        bmp.Canvas->FillRect(Rect(0, 0, 200, 120));
        bmp.Canvas->Font->Name = "Arial";
        bmp.Canvas->Font->Size = 10;
        bmp.Canvas->Font->Color = clBlack;
    }
    TBitmap bmp;
};

TEST(Fonts, PointsAndPixelsAtNinetySixPixelsPerInch) {
    TFont f;
    f.Size = 8;
    // Height is the negated pixel size at 96 pixels per inch, rounded to nearest: 8 pt times 96/72
    // is 10.67, so -11, and 10 pt gives 13.33, so -13.
    EXPECT_EQ(f.Height, -11);
    f.Size = 10;
    EXPECT_EQ(f.Height, -13);
    f.Height = -15;
    // The reverse conversion also rounds: 15 pixels times 72/96 is 11.25 points, so 11.
    EXPECT_EQ(f.Size, 11);
    // The Qt font takes its pixel size from the magnitude of Height, not from the rounded point
    // size.
    EXPECT_EQ(f.ToQFont().pixelSize(), 15);
}

TEST(Fonts, FormFacesMapToTheInstalledOnes) {
    struct Case {
        const char* face;
        const char* family;
    };
    for (auto c : {Case{"Arial", "Liberation Sans"}, Case{"Tahoma", "DejaVu Sans"},
                   Case{"Verdana", "DejaVu Sans"}, Case{"MS Sans Serif", "DejaVu Sans"}}) {
        TFont f;
        f.Name = c.face;
        // QFontInfo reports the family Qt actually resolved, so this depends on the fonts
        // installed on the machine that runs the test.
        EXPECT_EQ(QFontInfo(f.ToQFont()).family().toStdString(), c.family) << c.face;
    }
}

TEST(Fonts, AChangeTellsTheHolderOnce) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    f.Color = clRed;
    // Assigning the colour it already has must not notify, so the count stays at one until the
    // style change makes it two.
    f.Color = clRed;
    f.Style = TFontStyles() << fsBold;
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(f.Style->Contains(fsBold));
}

TEST_F(Text, TextOutWritesFromItsTopLeftCornerOnTheBrushColour) {
    bmp.Canvas->Brush->Color = clYellow;
    bmp.Canvas->TextOut(20, 30, "Tovi");
    const int w = bmp.Canvas->TextWidth("Tovi");
    const int h = bmp.Canvas->TextHeight("Tovi");
    EXPECT_GT(w, 15);
    EXPECT_GT(h, 10);
    // With a solid brush the filled background covers exactly TextWidth by TextHeight from the
    // given corner, so the box is exact and not merely bounded.
    EXPECT_EQ(InkBox(bmp.Image(), clWhite), Rect(20, 30, 20 + w, 30 + h));
    EXPECT_EQ(ColoursIn(bmp.Image(), Rect(20, 30, 20 + w, 30 + h)),
              (std::set<TColor>{clYellow, clBlack}))
        << "aliased: only the text and the background colour";
    // The pen ends at the right end of the text, on the same top line, so a following TextOut
    // continues the line.
    EXPECT_EQ(bmp.Canvas->PenPos, Point(20 + w, 30));
}

TEST_F(Text, AHollowBrushWritesOnlyTheLetters) {
    bmp.Canvas->Brush->Style = bsClear;
    bmp.Canvas->Font->Color = clRed;
    bmp.Canvas->TextOut(20, 30, "Tovi");
    EXPECT_EQ(ColoursIn(bmp.Image()), (std::set<TColor>{clWhite, clRed}));
    const TRect ink = InkBox(bmp.Image(), clWhite);
    EXPECT_GE(ink.Left, 20);
    EXPECT_GE(ink.Top, 30);
    EXPECT_LE(ink.Bottom, 30 + bmp.Canvas->TextHeight("T"));
}

TEST_F(Text, AFontTurnedByNinetyDegreesWritesUpwards) {
    bmp.Canvas->Brush->Style = bsClear;
    // Orientation is in tenths of a degree, so 900 turns the base line through 90 degrees.
    bmp.Canvas->Font->Orientation = 900;
    const int w = bmp.Canvas->TextWidth("Frequency");
    bmp.Canvas->TextOut(50, 100, "Frequency");
    const TRect ink = InkBox(bmp.Image(), clWhite);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GT(ink.Height(), ink.Width()) << "the text runs up the picture";
    // From (50, 100) the base line goes up: the text lies above y = 100, right of x = 50.
    EXPECT_LE(ink.Bottom, 101);
    // The run is w pixels long, so it cannot reach above y = 100 - w; the extra pixel allows for
    // rounding.
    EXPECT_GE(ink.Top, 100 - w - 1);
    EXPECT_GE(ink.Left, 50);
    EXPECT_LE(ink.Right, 50 + bmp.Canvas->TextHeight("F") + 1);
}

TEST_F(Text, DrawTextAlignsEachLine) {
    bmp.Canvas->Brush->Style = bsClear;
    const int w = bmp.Canvas->TextWidth("ab");
    for (unsigned align : {DT_LEFT, DT_CENTER, DT_RIGHT}) {
        // SetUp repaints the bitmap so each alignment is judged on its own ink; the brush style is
        // then set again.
        SetUp();
        bmp.Canvas->Brush->Style = bsClear;
        TRect r = Rect(10, 10, 110, 40);
        bmp.Canvas->DrawText("ab", r, align | DT_SINGLELINE);
        const TRect ink = InkBox(bmp.Image(), clWhite);
        // The centred start is the rectangle's left plus half the spare width: (10 + 110 - w) / 2,
        // so for w = 14 it is 53.
        const int left = align == DT_LEFT ? 10 : align == DT_CENTER ? (120 - w) / 2 : 110 - w;
        EXPECT_GE(ink.Left, left) << align;
        EXPECT_LE(ink.Right, left + w) << align;
    }
}

TEST_F(Text, DrawTextWrapsAtWordsAndMeasuresWithCalcRect) {
    const std::string text = "aa aa aa aa aa aa";
    TRect one = Rect(0, 0, 1000, 0);
    const int lineHeight = bmp.Canvas->DrawText(text, one, DT_CALCRECT | DT_WORDBREAK);
    // A rectangle 1000 pixels wide holds all six words, so DT_CALCRECT returns one line's height
    // and sets the rectangle to fit.
    EXPECT_EQ(one.Height(), lineHeight) << "fits on one line";
    EXPECT_EQ(one.Width(), bmp.Canvas->TextWidth(text));
    // Wide enough for two words plus two pixels but not for three, so the six words break into
    // three lines.
    TRect narrow = Rect(0, 0, bmp.Canvas->TextWidth("aa aa") + 2, 0);
    bmp.Canvas->DrawText(text, narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(narrow.Height(), 3 * lineHeight);
    // Drawn, the lines stack down from the top.
    TRect r = Rect(10, 10, 10 + bmp.Canvas->TextWidth("aa aa") + 2, 110);
    bmp.Canvas->Brush->Style = bsClear;
    bmp.Canvas->DrawText(text, r, DT_WORDBREAK);
    const TRect ink = InkBox(bmp.Image(), clWhite);
    EXPECT_GT(ink.Bottom, 10 + 2 * lineHeight);
    // The lowest ink lies within the third line, below the second.
    EXPECT_LE(ink.Bottom, 10 + 3 * lineHeight);
    EXPECT_LE(ink.Right, r.Right);
}

TEST_F(Text, DrawTextTakesAmpersandAsAnAcceleratorUnlessToldNot) {
    TRect a = Rect(0, 0, 500, 0), b = a;
    bmp.Canvas->DrawText("&File", a, DT_CALCRECT);
    bmp.Canvas->DrawText("&File", b, DT_CALCRECT | DT_NOPREFIX);
    // With prefix handling the ampersand is not drawn, so the width is that of "File"; DT_NOPREFIX
    // measures the ampersand as well.
    EXPECT_EQ(a.Width(), bmp.Canvas->TextWidth("File"));
    EXPECT_EQ(b.Width(), bmp.Canvas->TextWidth("&File"));
}

TEST_F(Text, TextRectClipsToItsRectangleAndFillsIt) {
    bmp.Canvas->Brush->Color = clAqua;
    bmp.Canvas->TextRect(Rect(10, 10, 30, 20), 12, 5, "Clipped text");
    // The text starts above the rectangle's top and runs past its right edge, but the aqua fill
    // and the letters both stop at the rectangle.
    EXPECT_EQ(InkBox(bmp.Image(), clWhite), Rect(10, 10, 30, 20));
}

} // namespace
