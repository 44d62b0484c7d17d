/*
 * Tests a Windows-style canvas and bitmap layer: colour helpers, how lines and shapes are
 * rasterized, pixel access, flood fill, transparent and stretched drawing, raster-operation blits,
 * and bitmap resizing, copying and file round trips. The Drawing fixture gives each test a 40x30
 * bitmap painted white. Tests that loop over cases call SetUp again so one case's ink cannot leak
 * into the next. Results are checked three ways: single pixels through At, InkBox against white
 * compared with an expected rectangle, and the set of colours returned by ColoursIn.
 */
#include "Graphics.h"
#include "PixelTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class Drawing : public ::testing::Test {
protected:
    // SetUp only sets the brush colour and repaints the bitmap. Pen style, pen colour and brush
    // style carry over when a test calls it again.
    void SetUp() override {
        bmp.SetSize(40, 30);
        bmp.Canvas->Brush->Color = clWhite;
        bmp.Canvas->FillRect(Rect(0, 0, 40, 30));
    }
    // This reads through Pixels, so a coordinate outside the bitmap yields CLR_INVALID instead of
    // failing.
    TColor At(int x, int y) { return bmp.Canvas->Pixels[x][y]; }
    TBitmap bmp;
};

TEST(Colours, AreWindowsColourValuesWithSystemColoursResolved) {
    // RGB puts red in the low byte, so RGB(1, 2, 3) packs to 0x030201.
    EXPECT_EQ(RGB(1, 2, 3), 0x030201);
    EXPECT_EQ(GetRValue(clRed), 255);
    EXPECT_EQ(GetBValue(clBlue), 255);
    // System colour constants resolve through ColorToRGB to fixed values.
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
    EXPECT_EQ(ColorToRGB(clBtnHighlight), RGB(255, 255, 255));
    EXPECT_EQ(ColorToRGB(clGradientActiveCaption), RGB(185, 209, 234));
    EXPECT_EQ(ColorToRGB(7618580), 7618580) << "plain colours pass unchanged";
    // The result reverses the byte order and adds an opaque alpha. RGB(20, 64, 116) is 0x744014,
    // which becomes 0xFF144074, with 0x14 = 20, 0x40 = 64 and 0x74 = 116.
    EXPECT_EQ(ColorToQRgb(RGB(20, 64, 116)), 0xFF144074u);
}

TEST(Colours, MulDivRoundsHalvesAwayFromZero) {
    // 205/255 is about 0.80 and rounds to 1. 0.5 goes to 1 and -0.5 to -1, and 100/3 is 33.3,
    // which gives 33.
    EXPECT_EQ(MulDiv(1, 205, 255), 1);
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(MulDiv(10, 10, 3), 33);
    // A zero divisor returns -1 instead of faulting.
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

TEST_F(Drawing, ALineCoversItsStartButNotItsEnd) {
    struct Case {
        int x0, y0, x1, y1;
        int ex, ey;       // the end point: not drawn
        int lastX, lastY; // the last pixel drawn
    };
    // The last pixel drawn is one step short of the end along the direction of travel. For the
    // diagonal from (5,10) to (15,20) that step is (14,19).
    const Case cases[] = {{2, 5, 12, 5, 12, 5, 11, 5},  // across
                          {3, 2, 3, 20, 3, 20, 3, 19},  // down
                          {30, 9, 20, 9, 20, 9, 21, 9}, // leftwards
                          {5, 10, 15, 20, 15, 20, 14, 19}};
    for (const auto& c : cases) {
        SetUp();
        bmp.Canvas->Pen->Color = clBlack;
        bmp.Canvas->MoveTo(c.x0, c.y0);
        bmp.Canvas->LineTo(c.x1, c.y1);
        EXPECT_EQ(At(c.x0, c.y0), clBlack) << c.x0 << "," << c.y0;
        EXPECT_EQ(At(c.lastX, c.lastY), clBlack) << c.lastX << "," << c.lastY;
        EXPECT_EQ(At(c.ex, c.ey), clWhite) << "end point " << c.ex << "," << c.ey;
        // The pen position moves to the requested end even though that pixel stays unpainted.
        EXPECT_EQ(bmp.Canvas->PenPos, Point(c.x1, c.y1));
    }
}

TEST_F(Drawing, ADottedPenDrawsThreeOnThreeOffWithBrushColouredGaps) {
    bmp.Canvas->Pen->Style = psDot;
    bmp.Canvas->Pen->Color = clBlack;
    bmp.Canvas->Brush->Color = clYellow;
    bmp.Canvas->MoveTo(0, 3);
    bmp.Canvas->LineTo(13, 3);
    // Pixels 0-2 and 6-8 are ink, 3-5 and 9-11 are gaps in the brush colour, 12 is ink again, and
    // 13 is the undrawn end point.
    const TColor expect[] = {clBlack, clBlack, clBlack,  clYellow, clYellow, clYellow, clBlack,
                             clBlack, clBlack, clYellow, clYellow, clYellow, clBlack,  clWhite};
    for (int x = 0; x < 14; ++x)
        EXPECT_EQ(At(x, 3), expect[x]) << x;
    // A hollow brush leaves the gaps alone.
    bmp.Canvas->Brush->Style = bsClear;
    bmp.Canvas->MoveTo(0, 5);
    bmp.Canvas->LineTo(13, 5);
    EXPECT_EQ(At(4, 5), clWhite);
}

TEST_F(Drawing, RectangleLeavesOutItsRightAndBottomEdges) {
    bmp.Canvas->Pen->Color = clRed;
    bmp.Canvas->Brush->Color = clLime;
    // This covers columns 5 to 14 and rows 4 to 9, with a red outline around a lime interior.
    bmp.Canvas->Rectangle(5, 4, 15, 10);
    EXPECT_EQ(InkBox(bmp.Image(), clWhite), Rect(5, 4, 15, 10));
    EXPECT_EQ(At(5, 4), clRed);
    EXPECT_EQ(At(14, 9), clRed);
    EXPECT_EQ(At(6, 5), clLime);
    EXPECT_EQ(At(13, 8), clLime);
    EXPECT_EQ(At(15, 9), clWhite);
    EXPECT_EQ(At(14, 10), clWhite);
}

TEST_F(Drawing, RectangleWithoutPenIsOnePixelSmallerAndHollowBrushLeavesTheInside) {
    bmp.Canvas->Pen->Style = psClear;
    bmp.Canvas->Brush->Color = clBlue;
    bmp.Canvas->Rectangle(5, 5, 10, 10);
    // With no pen the fill covers only columns and rows 5 to 8.
    EXPECT_EQ(InkBox(bmp.Image(), clWhite), Rect(5, 5, 9, 9));

    SetUp();
    bmp.Canvas->Pen->Style = psSolid;
    bmp.Canvas->Brush->Style = bsClear;
    bmp.Canvas->Rectangle(5, 5, 10, 10);
    EXPECT_EQ(At(7, 7), clWhite);
    // The default pen is black and draws at Right - 1 = 9, while the hollow brush leaves the
    // inside white.
    EXPECT_EQ(At(9, 7), clBlack);
}

TEST_F(Drawing, FillRectAndFrameRectUseTheBrushWithinTheRectangle) {
    bmp.Canvas->Brush->Color = clNavy;
    bmp.Canvas->FillRect(Rect(2, 3, 7, 9));
    EXPECT_EQ(InkBox(bmp.Image(), clWhite), Rect(2, 3, 7, 9));
    bmp.Canvas->Brush->Color = clRed;
    // FrameRect paints a one-pixel border in the brush colour. (24,14) is the last pixel inside,
    // and the centre stays untouched.
    bmp.Canvas->FrameRect(Rect(20, 10, 25, 15));
    EXPECT_EQ(At(20, 10), clRed);
    EXPECT_EQ(At(24, 14), clRed);
    EXPECT_EQ(At(22, 12), clWhite);
    bmp.Canvas->Brush->Style = bsClear;
    bmp.Canvas->FillRect(Rect(30, 20, 35, 25));
    EXPECT_EQ(At(31, 21), clWhite) << "a hollow brush fills nothing";
}

TEST_F(Drawing, ShapesAreNotAntiAliased) {
    bmp.Canvas->Pen->Color = clBlack;
    bmp.Canvas->Brush->Color = clRed;
    bmp.Canvas->Ellipse(2, 2, 30, 22);
    bmp.Canvas->RoundRect(10, 5, 38, 28, 8, 8);
    bmp.Canvas->Polygon({{1, 29}, {20, 24}, {39, 29}});
    bmp.Canvas->Pen->Width = 3;
    bmp.Canvas->MoveTo(0, 0);
    bmp.Canvas->LineTo(39, 17);
    // Exactly three colours means no blended edge pixels, even on the three-pixel-wide diagonal
    // line.
    EXPECT_EQ(ColoursIn(bmp.Image()), (std::set<TColor>{clWhite, clBlack, clRed}));
}

TEST_F(Drawing, EllipseStaysInsideItsRectangleLessRightAndBottom) {
    bmp.Canvas->Ellipse(4, 6, 20, 16);
    EXPECT_EQ(InkBox(bmp.Image(), clWhite), Rect(4, 6, 20, 16));
}

TEST_F(Drawing, RoundShapesAreMirrorSymmetricInTheirRectangle) {
    // As GDI draws them: the left corners mirror the right ones, the top ones the bottom ones.
    struct Case {
        const char* shape;
        TRect r;
        std::function<void(TCanvas&)> draw;
    };
    // Every case draws with a solid pen unless its lambda sets psClear. SetUp never restores
    // Pen->Style, so the pen-less cases must stay last or they would shrink every later shape.
    const Case cases[] = {
        {"ellipse", Rect(4, 6, 20, 16), [](TCanvas& c) { c.Ellipse(4, 6, 20, 16); }},
        {"small ellipse", Rect(3, 3, 13, 13), [](TCanvas& c) { c.Ellipse(3, 3, 13, 13); }},
        {"round rectangle", Rect(2, 2, 20, 14),
         [](TCanvas& c) { c.RoundRect(2, 2, 20, 14, 8, 8); }},
        {"button face", Rect(0, 0, 39, 27), [](TCanvas& c) { c.RoundRect(0, 0, 39, 27, 8, 8); }},
        // Without a pen a shape is one pixel smaller each way, as rectangles are.
        {"pen-less ellipse", Rect(5, 5, 14, 14),
         [](TCanvas& c) {
             c.Pen->Style = psClear;
             c.Ellipse(5, 5, 15, 15);
         }},
        {"pen-less round rectangle", Rect(2, 2, 19, 13),
         [](TCanvas& c) {
             c.Pen->Style = psClear;
             c.RoundRect(2, 2, 20, 14, 8, 8);
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        bmp.Canvas->Pen->Color = clBlack;
        bmp.Canvas->Brush->Color = clRed;
        c.draw(*bmp.Canvas);
        EXPECT_EQ(InkBox(bmp.Image(), clWhite), c.r) << c.shape;
        int asymmetric = 0;
        for (int y = c.r.Top; y < c.r.Bottom; ++y)
            for (int x = c.r.Left; x < c.r.Right; ++x) {
                const TColor p = At(x, y);
                // The mirror column is Right - 1 - (x - Left). For the first ellipse, x = 4
                // mirrors to 19. A mismatch is counted from both sides, but any count above zero
                // fails.
                asymmetric += p != At(c.r.Right - 1 - (x - c.r.Left), y);
                asymmetric += p != At(x, c.r.Bottom - 1 - (y - c.r.Top));
            }
        EXPECT_EQ(asymmetric, 0) << c.shape;
    }
}

TEST_F(Drawing, PixelsReadAndWriteAndOutsideReadsInvalid) {
    bmp.Canvas->Pixels[3][4] = RGB(1, 2, 3);
    EXPECT_EQ(At(3, 4), RGB(1, 2, 3));
    // Both negative coordinates and coordinates at the width are outside the bitmap.
    EXPECT_EQ(At(-1, 0), CLR_INVALID);
    EXPECT_EQ(At(40, 0), CLR_INVALID);
    // A write outside the bitmap is dropped.
    bmp.Canvas->Pixels[100][100] = clRed; // ignored, no crash
}

TEST_F(Drawing, FloodFillSurfaceReplacesOnlyTheConnectedRegionOfThatColour) {
    // A black ring splits the bitmap into inside and outside.
    bmp.Canvas->Pen->Color = clBlack;
    bmp.Canvas->Brush->Style = bsClear;
    // A hollow brush draws only the black outline, so the inside stays white and is cut off from
    // the outside.
    bmp.Canvas->Rectangle(10, 10, 20, 20);
    bmp.Canvas->Pixels[12][12] = clBlue; // an island inside
    bmp.Canvas->Brush->Color = clLime;
    // fsSurface replaces only white pixels connected to (15,15). The blue island and the black
    // ring bound the region.
    bmp.Canvas->FloodFill(15, 15, clWhite, fsSurface);
    EXPECT_EQ(At(15, 15), clLime);
    EXPECT_EQ(At(11, 11), clLime);
    EXPECT_EQ(At(12, 12), clBlue) << "another colour stays";
    EXPECT_EQ(At(10, 10), clBlack) << "the ring stays";
    EXPECT_EQ(At(5, 5), clWhite) << "the outside is not connected";
    // A start point of another colour fills nothing.
    bmp.Canvas->Brush->Color = clRed;
    // The start pixel is white, not lime, so the fill has no region to replace.
    bmp.Canvas->FloodFill(0, 0, clLime, fsSurface);
    EXPECT_EQ(At(0, 0), clWhite);
}

TEST_F(Drawing, FloodFillBorderFillsUpToTheBorderColour) {
    bmp.Canvas->Pen->Color = clBlack;
    bmp.Canvas->Brush->Style = bsClear;
    bmp.Canvas->Rectangle(10, 10, 20, 20);
    bmp.Canvas->Pixels[12][12] = clBlue;
    bmp.Canvas->Brush->Color = clRed;
    // fsBorder spreads over every colour except black, which is why the blue island turns red too.
    bmp.Canvas->FloodFill(15, 15, clBlack, fsBorder);
    EXPECT_EQ(At(12, 12), clRed) << "every colour but the border's is filled";
    EXPECT_EQ(At(5, 5), clWhite);
}

TEST_F(Drawing, TransparentBitmapLetsItsKeyColourShowThrough) {
    TBitmap pic;
    pic.SetSize(4, 3);
    pic.Canvas->Brush->Color = clNavy; // bottom-left pixel: the key
    pic.Canvas->FillRect(Rect(0, 0, 4, 3));
    pic.Canvas->Pixels[1][1] = clRed;
    pic.Transparent = true;
    // Turning Transparent on takes the key from the bottom-left pixel, which here is navy.
    EXPECT_EQ(pic.TransparentColor, clNavy);
    bmp.Canvas->Draw(10, 10, &pic);
    EXPECT_EQ(At(11, 11), clRed);
    EXPECT_EQ(At(10, 10), clWhite);
    // Only the single red pixel lands, since every navy pixel is skipped.
    EXPECT_EQ(InkBox(bmp.Image(), clWhite), Rect(11, 11, 12, 12));
    // A fixed transparent colour replaces the bottom-left rule.
    pic.TransparentColor = clRed;
    bmp.Canvas->Draw(20, 10, &pic);
    EXPECT_EQ(At(21, 11), clWhite);
    EXPECT_EQ(At(20, 10), clNavy);
    // Opaque drawing copies every pixel.
    pic.Transparent = false;
    bmp.Canvas->Draw(30, 20, &pic);
    EXPECT_EQ(At(30, 20), clNavy);
}

TEST_F(Drawing, StretchDrawMapsEveryDestinationPixelToTheNearestSourcePixel) {
    TBitmap pic;
    pic.SetSize(2, 2);
    pic.Canvas->Pixels[0][0] = clRed;
    pic.Canvas->Pixels[1][0] = clLime;
    pic.Canvas->Pixels[0][1] = clBlue;
    pic.Canvas->Pixels[1][1] = clBlack;
    // The 2x2 source scales to 4x6, so each source pixel covers two columns and three rows.
    // Columns 10-11 come from column 0 and rows 13-15 from row 1, as the checked pixels show.
    bmp.Canvas->StretchDraw(Rect(10, 10, 14, 16), &pic);
    EXPECT_EQ(InkBox(bmp.Image(), clWhite), Rect(10, 10, 14, 16));
    EXPECT_EQ(At(10, 10), clRed);
    EXPECT_EQ(At(11, 12), clRed);
    EXPECT_EQ(At(12, 12), clLime);
    EXPECT_EQ(At(11, 13), clBlue);
    EXPECT_EQ(At(13, 15), clBlack);
    // Shrinking keeps the whole picture in the rectangle.
    TBitmap big;
    big.SetSize(2048, 600);
    big.Canvas->Brush->Color = clRed;
    big.Canvas->FillRect(Rect(1024, 0, 2048, 600));
    SetUp();
    // 2048 source columns shrink into 32, which is 64 per destination column. Columns 0-15
    // therefore sample the white half and 16-31 the red half, and (31,29) shows the last pixel
    // still maps inside the source.
    bmp.Canvas->StretchDraw(Rect(0, 0, 32, 30), &big);
    EXPECT_EQ(At(15, 5), clWhite);
    EXPECT_EQ(At(16, 5), clRed);
    EXPECT_EQ(At(31, 29), clRed);
}

TEST_F(Drawing, BitBltCombinesMaskAndPictureAsSlidersDo) {
    // Background blue; mask black where the thumb is; picture red there, black elsewhere.
    bmp.Canvas->Brush->Color = clBlue;
    bmp.Canvas->FillRect(Rect(0, 0, 40, 30));
    TBitmap mask, pic;
    mask.SetSize(3, 1);
    pic.SetSize(3, 1);
    mask.Canvas->Pixels[0][0] = clWhite;
    mask.Canvas->Pixels[1][0] = clBlack;
    mask.Canvas->Pixels[2][0] = clWhite;
    pic.Canvas->Pixels[0][0] = clBlack;
    pic.Canvas->Pixels[1][0] = clRed;
    pic.Canvas->Pixels[2][0] = clBlack;
    // ANDing with the mask keeps blue where the mask is white and clears to black where it is
    // black. ORing the picture then adds nothing over blue from black pixels and turns the cleared
    // pixel red.
    BitBlt(bmp.Canvas->Handle(), 5, 5, 3, 1, mask.Canvas->Handle(), 0, 0, SRCAND);
    BitBlt(bmp.Canvas->Handle(), 5, 5, 3, 1, pic.Canvas->Handle(), 0, 0, SRCPAINT);
    EXPECT_EQ(At(5, 5), clBlue);
    EXPECT_EQ(At(6, 5), clRed);
    EXPECT_EQ(At(7, 5), clBlue);
    // A plain copy from the same canvas onto itself (overlapping) moves the picture.
    BitBlt(bmp.Canvas->Handle(), 6, 5, 3, 1, bmp.Canvas->Handle(), 5, 5, SRCCOPY);
    EXPECT_EQ(At(7, 5), clRed);
}

TEST_F(Drawing, CopyRectUsesTheCopyModeAndStretches) {
    TBitmap src;
    src.SetSize(2, 1);
    src.Canvas->Pixels[0][0] = RGB(0x0F, 0xF0, 0x00);
    src.Canvas->Pixels[1][0] = RGB(0xFF, 0xFF, 0xFF);
    bmp.Canvas->Brush->Color = RGB(0xFF, 0x0F, 0x0F);
    bmp.Canvas->FillRect(Rect(0, 0, 40, 30));
    bmp.Canvas->CopyMode = cmSrcAnd;
    // The two source pixels stretch to two destination pixels each and are ANDed with the
    // background. RGB(0xFF,0x0F,0x0F) AND RGB(0x0F,0xF0,0x00) gives RGB(0x0F,0x00,0x00) at x = 0
    // and 1, while white leaves x = 2 as it was.
    bmp.Canvas->CopyRect(Rect(0, 0, 4, 1), src.Canvas, Rect(0, 0, 2, 1));
    EXPECT_EQ(At(0, 0), RGB(0x0F, 0x00, 0x00));
    EXPECT_EQ(At(1, 0), RGB(0x0F, 0x00, 0x00));
    EXPECT_EQ(At(2, 0), RGB(0xFF, 0x0F, 0x0F));
}

TEST(Bitmaps, ResizingKeepsThePictureAndFillsNewPartsWhite) {
    TBitmap b;
    b.Width = 3;
    b.Height = 2;
    EXPECT_EQ(b.Width, 3);
    b.Canvas->Pixels[2][1] = clRed;
    b.SetSize(5, 4);
    EXPECT_EQ(TColor(b.Canvas->Pixels[2][1]), clRed);
    EXPECT_EQ(TColor(b.Canvas->Pixels[4][3]), clWhite);
    // ScanLine rows hold opaque ARGB values, so red reads as 0xFFFF0000.
    EXPECT_EQ(b.ScanLine(1)[2], 0xFFFF0000u);
    // Row 4 is one past the last row of a height-4 bitmap.
    EXPECT_THROW(b.ScanLine(4), Exception);
}

TEST(Bitmaps, AssignCopiesThePictureNotTheCanvas) {
    TBitmap a, b;
    a.SetSize(2, 2);
    a.Canvas->Pixels[0][0] = clRed;
    // After Assign, b holds its own pixels, so the later blue write to a does not reach it.
    b.Assign(&a);
    a.Canvas->Pixels[0][0] = clBlue;
    EXPECT_EQ(TColor(b.Canvas->Pixels[0][0]), clRed);
    EXPECT_EQ(b.Width, 2);
}

TEST(Bitmaps, SaveAndLoadAsBmp) {
    TBitmap a;
    a.SetSize(7, 5);
    a.Canvas->Pixels[6][4] = RGB(10, 20, 30);
    const std::string path = ::testing::TempDir() + "/vcl_save_test.bmp";
    a.SaveToFile(path);
    TBitmap b;
    b.LoadFromFile(path);
    EXPECT_EQ(b.Width, 7);
    EXPECT_EQ(TColor(b.Canvas->Pixels[6][4]), RGB(10, 20, 30));
    // Loading a file that does not exist throws Exception.
    EXPECT_THROW(b.LoadFromFile(path + ".missing"), Exception);
}

} // namespace
