/*
 * Tests the drawing of waterfall lines. The first fixture replaces the spectrum step with a stub
 * that writes known levels, each chosen so that the fixed gain maps it to a known palette index,
 * and replaces the clock reader with a fixed time. Each test then calls DrawWaterfallLine and
 * compares pixels, the scrolled power arrays, line labels, tick marks and the dB scale with
 * palette colours. MakeBuffers has to run before any drawing, and again after a layout change,
 * because it sizes the pictures, the power arrays and the label lists. The second fixture runs the
 * real FFT path: it fills the FFT ring with a tone, calls DoProcess and checks the column, the
 * colour and the peak read-out.
 */
#include "Waterfall.h"
#include "ComputeSpectrum.h"
#include "SoundBuffers.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Picture size: a line in layout V has W points (one row), a line in layout H has H points (one
// column).
constexpr int W = 300;
constexpr int H = 200;
// SpecSize 2048, visual gain Hi, no AGC, both gauge factors and the exponent 1: the gain is
// 5 / (30 x 2048), so a level of idx x 12288 / 255 maps to palette index idx.
constexpr double LevelPerIndex = 30.0 * 2048 / 5 / 255;

// The colour of short tick marks, compared pixel by pixel.
QRgb Red() {
    return ColorToQRgb(clRed);
}

// The index each point of a test line maps to, and the level that gives it.
int WaterfallIndex(int j, int salt = 0) {
    // The salt shifts the pattern so that two lines in a row differ, e.g. j = 40 with salt 5 gives
    // (280 + 5) % 256 = 29.
    return (j * 7 + salt) % 256;
}
// A slope other than the waterfall's, so that swapping the waterfall and spectrum arrays would
// show.
int SpectrumIndex(int j) {
    return (j * 3) % 256;
}

// Each test starts from a form and a waterfall with fixed gain and no ticks, and from pictures W x
// H in layout V.
class Waterfall : public ::testing::Test {
protected:
    // SpecSize and TickSeconds are globals shared with the code under test, so they are set here
    // and reset in TearDown.
    void SetUp() override {
        SpecSize = 2048;
        TickSeconds = 0;
        form.TickInterval = 1 << 30; // no tick unless a test asks for one
        form.HVStyle = 'V';
        form.QRSMode = 5;
        form.Gain = 1;
        form.FullScaleRef = 2048 * 32767 / 2.0;
        form.FullSpeedReplay = 0;
        // AGC off, both factors 1 and exponent 1 keep the gain constant and the level-to-index
        // mapping linear, which is what LevelPerIndex relies on.
        waterfall.AgcOn = false;
        waterfall.SensitivityFactor = 1;
        waterfall.ContrastFactor = 1;
        waterfall.ColourExponent = 1;
        // The stub counts its calls and records the point count, and whether LineBusy was set
        // while it ran; it writes the power of the layout in use, which the scrolling test reads
        // back.
        waterfall.Spectrum = [this](TMainFormState& f, int points) {
            ++spectrumCalls;
            lastPoints = points;
            busyDuringSpectrum = f.LineBusy;
            std::vector<double>& power = f.HVStyle == 'V' ? f.PowerV : f.PowerH;
            for (int j = 0; j < points; ++j) {
                // E.g. j = 10 gives index 70, so the level is 70 x LevelPerIndex (about 3373),
                // which the gain 5 / (30 x 2048) brings back to index 70.
                f.WaterfallPoints[j] = float(WaterfallIndex(j, salt) * LevelPerIndex);
                f.SpectrumPoints[j] = float(SpectrumIndex(j) * LevelPerIndex);
                power[j] = f.WaterfallPoints[j];
            }
        };
        // The argument is ignored: every read returns clockNow, which a test sets before drawing.
        waterfall.ReadClock = [this](bool) { return clockNow; };
        // Made last, so that the sizes follow W, H and the layout set above.
        waterfall.MakeBuffers(form, Pictures(), W, H);
    }
    void TearDown() override { TickSeconds = 0; }

    // The visible picture, then the saved pictures of layout H and of layout V.
    TWaterfallPictures Pictures() { return {&gram, &copyH, &copyV}; }
    void Draw() { waterfall.DrawWaterfallLine(form, Pictures()); }
    QRgb Pixel(int x, int y) const { return gram.Image().pixel(x, y); }
    QRgb Colour(int index) const { return waterfall.CurrentPalette()[index]; }
    // The colour the normal layout shows for an index: 1.5 times it, at most 255.
    QRgb ColourH(int index) const { return Colour(std::min(255, int(index * 1.5))); }
    // Counts over the half-open rectangle x0..x1-1, y0..y1-1.
    int CountRed(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                n += Pixel(x, y) == Red();
        return n;
    }
    int CountColour(QRgb c, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                n += Pixel(x, y) == c;
        return n;
    }

    TRecordingMainForm form;
    TWaterfall waterfall;
    TBitmap gram, copyH, copyV;
    int spectrumCalls = 0;
    int lastPoints = -1;
    bool busyDuringSpectrum = false;
    int salt = 0;
    // SYSTEMTIME fields run year, month, day of week, day, hour, minute, second, milliseconds, so
    // this reads 15:59:59.
    SYSTEMTIME clockNow{2026, 12, 0, 13, 15, 59, 59, 0};
};

// LineBusy is expected to be set during the spectrum step and cleared once the line is drawn; the
// rows below row 0 stay black.
TEST_F(Waterfall, LayoutVWritesTheLineIntoRowZeroThroughThePalette) {
    Draw();
    EXPECT_EQ(form.LinePoints, W);
    EXPECT_EQ(lastPoints, W);
    EXPECT_TRUE(busyDuringSpectrum);
    EXPECT_FALSE(form.LineBusy);
    for (int j = 0; j < W; ++j) {
        ASSERT_EQ(Pixel(j, 0), Colour(WaterfallIndex(j))) << "column " << j;
        ASSERT_EQ(waterfall.SpectrumLevels[j], SpectrumIndex(j)) << j;
    }
    for (int y = 1; y < H; ++y)
        ASSERT_EQ(Pixel(W / 2, y), PaletteRgb(0, 0, 0)) << "untouched row " << y;
}

// Point j goes to row H-1-j of the last column, so the first point is at the bottom; the stored
// spectrum levels are not scaled by 1.5.
TEST_F(Waterfall, LayoutHWritesTheLineUpwardsIntoTheRightmostColumnOneAndAHalfTimesBrighter) {
    form.HVStyle = 'H';
    Draw();
    EXPECT_EQ(form.LinePoints, H);
    for (int j = 0; j < H; ++j) {
        ASSERT_EQ(Pixel(W - 1, H - 1 - j), ColourH(WaterfallIndex(j))) << "point " << j;
        ASSERT_EQ(waterfall.SpectrumLevels[j], SpectrumIndex(j)) << "levels are not brightened";
    }
    // 1.5 x 170 = 255 and 1.5 x 171 = 256.5 both show the top colour.
    EXPECT_EQ(ColourH(170), Colour(255));
    EXPECT_EQ(ColourH(171), Colour(255));
    EXPECT_EQ(Pixel(W - 2, H - 1), PaletteRgb(0, 0, 0));
}

// Two lines with different salts: the older line must move one row down (V) or one column left
// (H), and its power must move one line further, to power[points + j].
TEST_F(Waterfall, EachLineScrollsThePicturePowerAndLabelsByOne) {
    for (char style : {'V', 'H'}) {
        SCOPED_TRACE(style);
        form.HVStyle = style;
        waterfall.MakeBuffers(form, Pictures(), W, H);
        const int points = style == 'V' ? W : H;
        form.LineTime = {10, 0, 1};
        salt = 0;
        Draw();
        form.LineTime = {10, 0, 2};
        salt = 5;
        Draw();
        const std::vector<double>& power = style == 'V' ? form.PowerV : form.PowerH;
        const std::vector<TLineLabel>& labels =
            style == 'V' ? waterfall.LineLabelsV : waterfall.LineLabelsH;
        for (int j = 0; j < points; ++j) {
            const QRgb older = style == 'V' ? Pixel(j, 1) : Pixel(W - 2, H - 1 - j);
            const QRgb newer = style == 'V' ? Pixel(j, 0) : Pixel(W - 1, H - 1 - j);
            const int oldIndex = WaterfallIndex(j), newIndex = WaterfallIndex(j, 5);
            ASSERT_EQ(older, style == 'V' ? Colour(oldIndex) : ColourH(oldIndex)) << j;
            ASSERT_EQ(newer, style == 'V' ? Colour(newIndex) : ColourH(newIndex)) << j;
            ASSERT_FLOAT_EQ(float(power[points + j]), float(oldIndex * LevelPerIndex)) << j;
        }
        // Labels are newest first; the list holds one label per line the picture can show, H lines
        // in layout V and W lines in layout H.
        EXPECT_STREQ(labels[0].data(), "10:00:02 AM");
        EXPECT_STREQ(labels[1].data(), "10:00:01 AM");
        EXPECT_STREQ(labels[2].data(), "");
        EXPECT_EQ(labels.size(), std::size_t(style == 'V' ? H : W));
    }
}

// 256 / 2 = 128 bins, so columns 128 to 299 have no data and must get index 0 and level 0.
TEST_F(Waterfall, PointsPastHalfTheFftSizeAreDrawnWithIndexZeroAndLevelZero) {
    SpecSize = 256; // 128 bins
    Draw();
    for (int j = 0; j < W; ++j) {
        ASSERT_EQ(Pixel(j, 0), Colour(j < 128 ? WaterfallIndex(j) : 0)) << j;
        ASSERT_EQ(waterfall.SpectrumLevels[j], j < 128 ? SpectrumIndex(j) : 0) << j;
    }
}

// The picture is 2100 wide, so the line is capped at 2048 points.
TEST_F(Waterfall, ALineNeverHasMoreThan2048Points) {
    // 4096 bins, and the sensitivity that keeps the test's level-to-index rule at this size.
    SpecSize = 8192;
    waterfall.SensitivityFactor = float(std::sqrt(8192.0) * 20 * 64 / (30 * 2048));
    waterfall.MakeBuffers(form, Pictures(), 2100, 20);
    // Filled with a colour other than index 0 beforehand, so that the background past the line is
    // shown to be drawn, not left as it was.
    gram.Image().fill(PaletteRgb(9, 9, 9));
    Draw();
    EXPECT_EQ(form.LinePoints, 2048);
    EXPECT_EQ(lastPoints, 2048);
    for (int x = 0; x < 2048; ++x)
        ASSERT_EQ(Pixel(x, 0), Colour(WaterfallIndex(x))) << x;
    for (int x = 2048; x < 2100; ++x)
        ASSERT_EQ(Pixel(x, 0), Colour(0)) << "background past the line: " << x;
    form.HVStyle = 'H';
    waterfall.MakeBuffers(form, Pictures(), 20, 2100);
    Draw();
    EXPECT_EQ(form.LinePoints, 2048);
    EXPECT_EQ(Pixel(19, 0), ColourH(WaterfallIndex(2047)));
    EXPECT_EQ(Pixel(19, 2099), Colour(0));
}

// Odd points are NaN and even points infinite; both must fall to index 0 with AGC off and with AGC
// on.
TEST_F(Waterfall, LevelsThatAreNoNumberOrInfiniteAreDrawnWithIndexZero) {
    waterfall.Spectrum = [](TMainFormState& f, int points) {
        for (int j = 0; j < points; ++j)
            f.WaterfallPoints[j] = f.SpectrumPoints[j] =
                j % 2 ? std::numeric_limits<float>::quiet_NaN()
                      : std::numeric_limits<float>::infinity();
    };
    for (bool agc : {false, true}) {
        waterfall.AgcOn = agc;
        Draw();
        for (int j = 0; j < W; ++j) {
            ASSERT_EQ(Pixel(j, 0), Colour(0)) << j;
            ASSERT_EQ(waterfall.SpectrumLevels[j], 0) << j;
        }
    }
}

// The scale is mapped with the gain of the line before, so after the first line every entry still
// has its initial index 1.
TEST_F(Waterfall, TheDbGridMapsWithTheGainOfThePreviousLine) {
    form.FullScaleRef = 255 * LevelPerIndex; // 0 dB maps to index 255 with this gain
    Draw();
    for (const TScaleEntry& e : waterfall.ScaleVal)
        ASSERT_EQ(e.Index, 1) << "nothing mapped before the first line";
    Draw();
    // -1 dB: 10^(-1/20) x 255 + 0.5 = 227.7, so index 227; for -6 dB, 0.501 x 255 + 0.5 = 128.3
    // gives 128.
    EXPECT_EQ(waterfall.ScaleVal[179].Index, int(std::pow(10, -1 / 20.0) * 255 + 0.5));
    EXPECT_EQ(waterfall.ScaleVal[174].Index, 128); // -6 dB
    // With no ADC reference and RefVal -1, every entry maps to index 0.
    waterfall.AdcRef = false;
    form.RefVal = -1; // no reference chosen yet
    Draw();
    for (const TScaleEntry& e : waterfall.ScaleVal)
        ASSERT_EQ(e.Index, 0) << e.dB;
}

// The line drawn before the palette change keeps the colours of table 0 after it scrolls to row 1.
TEST_F(Waterfall, ANewPaletteColoursNewLinesOnly) {
    Draw();
    waterfall.LoadWaterfallPalette(4);
    Draw();
    for (int j = 0; j < W; ++j) {
        ASSERT_EQ(Pixel(j, 1), WaterfallPaletteTable(0)[WaterfallIndex(j)]) << j;
        ASSERT_EQ(Pixel(j, 0), WaterfallPaletteTable(4)[WaterfallIndex(j)]) << j;
    }
}

// TickSeconds has reached the interval of 5, so this line gets a tick and the counter goes back to
// 0.
TEST_F(Waterfall, ShortTicksInLayoutV) {
    form.TickInterval = 5;
    TickSeconds = 5;
    form.Ticks = 0;
    form.ShowSeconds = true;
    form.LineTime = {14, 5, 9};
    Draw();
    EXPECT_EQ(TickSeconds, 0);
    for (int y : {1, 2}) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Pixel(x, y), Red()) << x << "," << y;
        EXPECT_NE(Pixel(8, y), Red()) << "the end point is left out";
    }
    // Two rows of 8 red pixels each, 16 in all.
    EXPECT_EQ(CountRed(0, 0, W, H), 16);
    EXPECT_GT(CountColour(ColorToQRgb(clYellow), 0, 2, 80, 20), 10) << "the label below the marks";
    // TickSeconds is now 0, below the interval, so there is no mark.
    Draw();
    EXPECT_EQ(CountRed(0, 0, W, 1), 0) << "no tick on the next line";
}

// Ticks = 1 selects long ticks, and interval 0 puts a tick on every line.
TEST_F(Waterfall, LongTicksInLayoutVAreADottedGreyLine) {
    form.TickInterval = 0;
    form.Ticks = 1;
    Draw();
    // The colour of long ticks.
    const QRgb grey = ColorToQRgb(12632256);
    const int dots = CountColour(grey, 0, 1, W, 2);
    EXPECT_GT(dots, W / 3);
    EXPECT_LT(dots, W - 2) << "gaps show the line below";
    EXPECT_GT(CountColour(grey, W - 20, 1, W - 1, 2), 0) << "the line runs across";
    EXPECT_NE(Pixel(W - 1, 1), grey) << "the end point is left out";
    EXPECT_EQ(CountColour(grey, 0, 2, W, 3), 0);
}

// TickPos 1 puts the marks at the bottom: 14 rows in each of the two last columns, 28 red pixels.
TEST_F(Waterfall, ShortTicksInLayoutHAtTheBottomAndAtTheTop) {
    form.HVStyle = 'H';
    form.Ticks = 0;
    form.TickInterval = 0; // every line
    form.TickPos = 1;
    Draw();
    for (int x : {W - 1, W - 2}) {
        for (int y = H - 14; y < H; ++y)
            EXPECT_EQ(Pixel(x, y), Red()) << x << "," << y;
        EXPECT_NE(Pixel(x, H - 15), Red()) << x;
    }
    EXPECT_EQ(CountRed(0, 0, W, H), 28);
    EXPECT_GT(CountColour(ColorToQRgb(clYellow), W - 15, H - 70, W, H), 10)
        << "the label reads upwards from the bottom edge";

    form.TickPos = 0;
    // Remade so that the marks drawn at the bottom are cleared before the top position is tested.
    waterfall.MakeBuffers(form, Pictures(), W, H);
    Draw();
    for (int x : {W - 1, W - 2}) {
        for (int y = 1; y <= 15; ++y)
            EXPECT_EQ(Pixel(x, y), Red()) << x << "," << y;
        EXPECT_NE(Pixel(x, 0), Red());
        EXPECT_NE(Pixel(x, 16), Red());
    }
    EXPECT_GT(CountColour(ColorToQRgb(clYellow), W - 15, 0, W, 46), 10);
}

TEST_F(Waterfall, LongTicksInLayoutHRunTheFullHeight) {
    form.HVStyle = 'H';
    form.Ticks = 1;
    form.TickInterval = 0;
    Draw();
    const QRgb grey = ColorToQRgb(12632256);
    EXPECT_GT(CountColour(grey, W - 1, 0, W, H), H / 3);
    EXPECT_EQ(CountColour(grey, W - 2, 0, W - 1, H), 0) << "one line only";
}

// 4 s is below the interval of 5, so no tick and the counter is unchanged; at full replay speed
// even 10 s gives no tick and leaves the counter as it is.
TEST_F(Waterfall, NoTickAtFullReplaySpeedOrBeforeTheIntervalHasPassed) {
    form.Ticks = 0;
    form.TickInterval = 5;
    TickSeconds = 4;
    Draw();
    EXPECT_EQ(CountRed(0, 0, W, H), 0);
    EXPECT_EQ(TickSeconds, 4);
    TickSeconds = 10;
    form.FullSpeedReplay = 1;
    Draw();
    EXPECT_EQ(CountRed(0, 0, W, H), 0);
    EXPECT_EQ(TickSeconds, 10);
    form.FullSpeedReplay = 0;
    Draw();
    EXPECT_EQ(CountRed(0, 0, W, H), 16);
    EXPECT_EQ(TickSeconds, 0);
}

// Drawing a tick must put back the pen, brush and font the canvas had.
TEST_F(Waterfall, TheCanvasKeepsItsPenBrushAndFontAfterATick) {
    gram.Canvas->Pen->Color = clLime;
    gram.Canvas->Brush->Color = clNavy;
    gram.Canvas->Font->Name = "Tahoma";
    form.TickInterval = 0;
    Draw();
    EXPECT_EQ(gram.Canvas->Pen->Color, clLime);
    EXPECT_EQ(gram.Canvas->Brush->Color, clNavy);
    EXPECT_EQ(gram.Canvas->Brush->Style, bsSolid);
    EXPECT_EQ(gram.Canvas->Font->Name, "Tahoma");
}

// Five lines in layout H make the normal picture that is compared after the switch back.
TEST_F(Waterfall, ALayoutChangeBringsBackThePictureOfTheOtherLayout) {
    form.HVStyle = 'H';
    for (int i = 0; i < 5; ++i) {
        salt = i;
        Draw();
    }
    const QImage normal = gram.Image().copy();

    // Band view: the saved (empty) band-view picture comes back, then lines are drawn on it.
    form.HVStyle = 'V';
    // The restore flag brings back the saved band-view picture (still empty) and is cleared by the
    // draw.
    waterfall.RestoreGramV = true;
    Draw();
    Draw();
    EXPECT_FALSE(waterfall.RestoreGramV);
    EXPECT_EQ(Pixel(0, 2), PaletteRgb(0, 0, 0)) << "the normal picture is gone from view";
    const QImage band = gram.Image().copy();

    form.HVStyle = 'H';
    // The normal picture comes back shifted one column left, with the new line in the last column.
    waterfall.RestoreGramH = true;
    salt = 9;
    Draw();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x + 1 < W; ++x)
            ASSERT_EQ(Pixel(x, y), normal.pixel(x + 1, y)) << x << "," << y;
    EXPECT_EQ(Pixel(W - 1, H - 1), ColourH(WaterfallIndex(0, 9)));

    form.HVStyle = 'V';
    waterfall.RestoreGramV = true;
    Draw();
    for (int y = 0; y + 1 < H; ++y)
        ASSERT_EQ(Pixel(7, y + 1), band.pixel(7, y)) << y;

    // SavePicture is called with GramLock held, as the drawing path holds it.
    std::lock_guard lock(form.GramLock);
    waterfall.SavePicture(Pictures());
    EXPECT_EQ(copyV.Image(), gram.Image());
}

// In CW (mode 4) the line reads the clock: Clock.Hour, Hour12 and LineTime follow clockNow, and
// the label uses the 12-hour form.
TEST_F(Waterfall, ACwLineReadsTheClockAndEveryLabelUsesItsLinesOwnHour) {
    form.QRSMode = 4;
    form.Clock.Hour = 14;
    clockNow = {2026, 12, 0, 13, 15, 59, 59, 0};
    Draw();
    EXPECT_EQ(form.Clock.Hour, 15);
    EXPECT_EQ(form.Clock.Hour12, 3);
    EXPECT_EQ(form.LineTime.Hour, 15);
    EXPECT_STREQ(waterfall.LineLabelsV[0].data(), "03:59:59 PM");

    // Other modes: the line time was latched before the clock moved to the next hour.
    form.QRSMode = 5;
    form.Clock.Hour = 16;
    form.LineTime = {15, 59, 59};
    form.Utime = true;
    form.TickInterval = 0;
    Draw();
    EXPECT_STREQ(waterfall.LineLabelsV[0].data(), "15:59:59 Z ");

    // CW in band view does not read the clock, so Clock.Hour stays at 16.
    form.QRSMode = 4;
    form.BandView = true; // CW in band view keeps the latched time
    Draw();
    EXPECT_EQ(form.Clock.Hour, 16);
}

// The lock is tried from another thread, since the drawing thread itself holds it while the
// present step runs.
TEST_F(Waterfall, ThePresentStepRunsWithThePictureLocked) {
    bool lockedMeanwhile = false;
    int calls = 0;
    waterfall.DrawWaterfallLine(form, Pictures(), [&] {
        ++calls;
        lockedMeanwhile = !std::async(std::launch::async, [&] {
                               const bool got = form.GramLock.try_lock();
                               if (got) form.GramLock.unlock();
                               return got;
                           }).get();
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(lockedMeanwhile);
}

// A bitmap that MakeBuffers did not size, or no picture at all, ends the draw before the spectrum
// step.
TEST_F(Waterfall, WithoutItsPicturesNoLineIsDrawnAndNoSpectrumTaken) {
    TBitmap small;
    waterfall.DrawWaterfallLine(form, {&small, &copyH, &copyV});
    waterfall.DrawWaterfallLine(form, {nullptr, &copyH, &copyV});
    EXPECT_EQ(spectrumCalls, 0);
    Draw();
    EXPECT_EQ(spectrumCalls, 1);
}

// PowerH starts with 5 ones to show that it is refilled with zeros at the new size.
TEST_F(Waterfall, MakeBuffersSizesEverythingToTheWaterfall) {
    form.PowerH.assign(5, 1);
    waterfall.MakeBuffers(form, Pictures(), 640, 480);
    EXPECT_EQ(form.GramWidth, 640);
    EXPECT_EQ(form.GramHeight, 480);
    EXPECT_EQ(form.PowerH, std::vector<double>(640 * 480, 0.0));
    EXPECT_EQ(form.PowerV.size(), 640u * 480);
    EXPECT_EQ(waterfall.LineLabelsH.size(), 640u);
    EXPECT_EQ(waterfall.LineLabelsV.size(), 480u);
    for (const TBitmap* b : {&gram, &copyH, &copyV}) {
        EXPECT_EQ(b->Image().size(), QSize(640, 480));
        EXPECT_EQ(b->Image().pixel(320, 240), PaletteRgb(0, 0, 0));
    }
}

// The builder thread holds SpectrumLock as a line builder would; the resize must still be waiting
// after 100 ms and must finish once the lock is released.
TEST_F(Waterfall, MakeBuffersRemakesThePowerArraysOnlyWhenNoLineBuilderReadsThem) {
    std::promise<void> held, release;
    std::thread builder([&] {
        std::lock_guard lock(form.SpectrumLock);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    auto resize =
        std::async(std::launch::async, [&] { waterfall.MakeBuffers(form, Pictures(), 64, 32); });
    EXPECT_EQ(resize.wait_for(100ms), std::future_status::timeout) << "waits for the reader";
    release.set_value();
    EXPECT_EQ(resize.wait_for(10s), std::future_status::ready);
    builder.join();
    EXPECT_EQ(form.PowerV.size(), 64u * 32);
}

// A new TWaterfall starts with the factors of the form's default positions; position 40 changes
// the contrast factor and the exponent together.
TEST(WaterfallGauges, PositionsSetTheFactors) {
    TWaterfall waterfall;
    EXPECT_FLOAT_EQ(waterfall.SensitivityFactor, 0.66f) << "the form's 33";
    EXPECT_FLOAT_EQ(waterfall.ColourExponent, 2.75f) << "the form's 90";
    waterfall.SetSensitivityPosition(40);
    waterfall.SetContrastPosition(40);
    EXPECT_FLOAT_EQ(waterfall.SensitivityFactor, 0.8f);
    EXPECT_FLOAT_EQ(waterfall.ContrastFactor, 0.25f);
    EXPECT_FLOAT_EQ(waterfall.ColourExponent, 1.25f);
    // A position past the left edge is clamped to a contrast factor of 0.01 and an exponent of
    // 0.05.
    waterfall.SetContrastPosition(-30); // dragged past the left edge
    EXPECT_FLOAT_EQ(waterfall.ContrastFactor, 0.01f);
    EXPECT_FLOAT_EQ(waterfall.ColourExponent, 0.05f);
}

// A tone through the FFT step: it lands on its column, in the colour its level maps to, and
// the peak read-out names its frequency.
class WaterfallWithFft : public ::testing::Test {
protected:
    // With no setup pause, the first draw plans the transform without waiting; the buffers are
    // freed and allocated again so that each test gets an empty FFT ring.
    void SetUp() override {
        SetSpectrumSetupPause(0ms);
        SetUdpLineQueuer(nullptr);
        FreeBuffers();
        SpecSize = 2048;
        Decim1 = 4;
        ShiftFreq = 0;
        AverageFactor = 1;
        AvgBoth = false;
        Exiting = false;
        ModeChanging = false;
        NewFFTData = false;
        TickSeconds = 0;
        // 12000 Hz over a 2048-point FFT gives bins of 5.859375 Hz.
        form.ProcessedRate = 12000;
        form.QRSMode = 5;
        form.Priv = 0;
        form.HVStyle = 'V';
        form.DisplayStart = 0;
        form.Gain = 1;
        form.FullScaleRef = 2048 * 32767 / 2.0;
        form.TickInterval = 1 << 30;
        ASSERT_TRUE(AllocBuffers());
        waterfall.MakeBuffers(form, {&gram, &copyH, &copyV}, 600, 100);
        // FFTRestart together with one draw plans the 2048-point transform that PlannedSize
        // reports.
        FFTRestart = true;
        waterfall.DrawWaterfallLine(form, {&gram, &copyH, &copyV}); // sets the transform up
        ASSERT_EQ(PlannedSize, 2048);
    }
    void TearDown() override {
        FreeBuffers();
        SetSpectrumSetupPause(100ms);
    }

    // A tone of amplitude 0.01 at a bin, fractions allowed, fills the FFT ring.
    void PutTone(double bin) {
        std::vector<float> tone(2048);
        for (int i = 0; i < 2048; ++i)
            tone[i] = float(0.01 * std::sin(2 * M_PI * bin * i / 2048));
        std::lock_guard lock(form.FFTRingLock);
        // Four blocks of 512 samples, put under FFTRingLock; NewFFTData is set only after all four
        // are in.
        for (int i = 0; i < 2048; i += 512)
            ASSERT_TRUE(FftRing->Put(tone.data() + i, 512));
        NewFFTData = true;
    }

    TRecordingMainForm form;
    TWaterfall waterfall;
    TBitmap gram, copyH, copyV;
};

// 600 rows for the frequencies and 100 columns for time; the newest line is column 99.
TEST_F(WaterfallWithFft, InTheNormalLayoutAToneLandsOnTheRowOfItsFrequency) {
    form.HVStyle = 'H';
    waterfall.MakeBuffers(form, {&gram, &copyH, &copyV}, 100, 600);
    const int bin = 290;
    PutTone(bin);
    waterfall.DoProcess(form, {&gram, &copyH, &copyV}, 0, 2.5);
    const QRgb top = waterfall.CurrentPalette()[255];
    // Bin 290 lands on row 599 - 290 = 309 in the top colour, with rows 3 away and the column
    // before it in other colours.
    EXPECT_EQ(gram.Image().pixel(99, 599 - bin), top);
    EXPECT_NE(gram.Image().pixel(99, 599 - bin - 3), top);
    EXPECT_NE(gram.Image().pixel(99, 599 - bin + 3), top);
    EXPECT_NE(gram.Image().pixel(98, 599 - bin), top) << "one column only";
    // 290 x 12000 / 2048 = 1699.21875 Hz, plus the bias of 2.5 given to DoProcess, gives
    // 1701.71875.
    EXPECT_NEAR(PeakFreq, bin * 12000.0 / 2048 + 2.5, 1e-6) << "a whole bin, plus VRulerBias";
}

// A tone a quarter of a bin above bin 137, so the peak is near that bin but not at its centre.
TEST_F(WaterfallWithFft, AToneLandsOnItsColumnInTheColourOfItsLevel) {
    const int bin = 137;
    PutTone(bin + 0.25);
    waterfall.DoProcess(form, {&gram, &copyH, &copyV}, 0, 0);

    const double binWidth = 12000.0 / 2048;
    EXPECT_DOUBLE_EQ(form.BinWidth, binWidth);
    // The last entry of PointOrder is the strongest point.
    EXPECT_EQ(waterfall.PointOrder[599], bin) << "the strongest point";
    EXPECT_NEAR(PeakFreq, (bin + 0.25) * binWidth, binWidth);
    // The automatic gain of a 2048-point line: the mean of the line is its floor.
    double sum = 0;
    for (int k = 0; k < 600; ++k)
        sum += form.WaterfallPoints[k];
    // 0.001 keeps the divisor above zero for a silent line; the gain is the two factors over the
    // line's mean.
    const double gain =
        waterfall.SensitivityFactor * waterfall.ContrastFactor / ((0.001 + sum) / 600);
    // The expected colour of each point is recomputed with the same mapping, for the tone's bin,
    // its two neighbours and two points far from it.
    for (int j : {bin - 1, bin, bin + 1, 20, 400}) {
        TColourMapping m;
        const unsigned index =
            LevelToColorIndex(m, false, waterfall.ColourExponent, gain, form.WaterfallPoints[j]);
        EXPECT_EQ(gram.Image().pixel(j, 0), waterfall.CurrentPalette()[index]) << j;
    }
    EXPECT_EQ(gram.Image().pixel(bin, 0), waterfall.CurrentPalette()[255])
        << "a tone far above the floor";
    EXPECT_NE(gram.Image().pixel(20, 0), waterfall.CurrentPalette()[255]);
    EXPECT_NE(form.PeakText.find("Peak at     80"), std::string::npos) << form.PeakText;
}

} // namespace
