// The spectrum window, offscreen, on the real main window: the trace, the dB grid and its
// labels, the peak and cursor read-outs, pause, the size and span, the GIF picture (read back by
// giflib) and the label font.

#include "DeciPointFont.h"
#include "support/GridLabels.h"
#include "support/MainWindowFixture.h"
#include "support/SpecialFiles.h"

#include <gif_lib.h>

#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Opaque ARGB values compared with pixels of the drawing: the tests expect the trace in white, the
// grid dots in silver and the cursor read-out in yellow.
constexpr QRgb White = 0xFFFFFFFF, Silver = 0xFFC0C0C0, Yellow = 0xFFFFFF00;

// Every test starts from the same spectrum window: running, 1024 wide for a span of 0 to 1000,
// with its cursor taken from the mouse field, no grid and no frequency shift.
class SpectrumWindow : public MainWindowFixture {
protected:
    void SetUp() override {
        // The base set-up runs first, and MainWindow() is read only after Make().
        MainWindowFixture::SetUp();
        Make();
        main = MainWindow();
        // Pause is clicked only when the window is already paused, so each test begins with a
        // window that takes updates, whatever state it was in before.
        if (FSpectrum->Paused()) FSpectrum->BPause->Click();
        // The width of 1024 and the 550 rows are the numbers that the pixel counts and positions
        // in the tests assume.
        FSpectrum->ResizeSpectrum(1024, 0, 1000);
        // The window asks this lambda for the cursor; mouse starts at (-1, -1), which the cursor
        // test shows draws no read-out.
        FSpectrum->CursorSource = [this] { return mouse; };
        NoGrid();
        // ShiftFreq is global and moves the kHz read-out (10e6 turns 1.2345678 into 10001.2346),
        // so each test starts it at zero.
        ShiftFreq = 0;
    }
    void TearDown() override {
        // The lambda captures this, so it is cleared before the fixture goes away; ShiftFreq is
        // reset so that it cannot carry into the next test.
        FSpectrum->CursorSource = nullptr;
        ShiftFreq = 0;
        MainWindowFixture::TearDown();
    }

    // Every level below 2: no grid line.
    void NoGrid() {
        // The dB values still run from -180 to -1, so the level alone keeps the grid out.
        for (int a = 0; a < 180; ++a)
            main->Waterfall.ScaleVal[a] = {a - 180, 1};
    }
    // dB(a) = a - 180 and level(a) = 3a (at most 255).
    void RampGrid() {
        // For example, a = 5 gives level 15 at -175 dB, and from a = 85 the level is clipped to
        // 255.
        for (int a = 0; a < 180; ++a)
            main->Waterfall.ScaleVal[a] = {a - 180, std::min(3 * a, 255)};
    }
    // Writes only the first n entries of SpectrumLevels, each one taken from its index.
    void Levels(int n, const std::function<int(int)>& level) {
        for (int i = 0; i < n; ++i)
            main->Waterfall.SpectrumLevels[i] = level(i);
    }
    // Reads the window's drawing, not the screen, so it works offscreen.
    QRgb Pixel(int x, int y) const { return FSpectrum->Drawing()->Image().pixel(x, y); }
    // Counts over the half-open box [x0, x1) by [y0, y1); a single row is y to y + 1, as the grid
    // checks use.
    int Count(int x0, int y0, int x1, int y1, QRgb colour) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Pixel(x, y) == colour;
        return n;
    }

    TMainForm* main = nullptr;
    TPoint mouse{-1, -1};
};

TEST_F(SpectrumWindow, TheTraceFollowsTheLevelsByItsFormula) {
    // Each row is a level, a height and the row expected; level 0 maps to y = height, one past the
    // last row, which is why the loop below checks only points with y < 550.
    const std::tuple<int, int, int> rows[] = {
        {255, 550, 13}, {128, 550, 299}, {0, 550, 550}, {64, 550, 433}, {255, 400, 10}};
    for (const auto& [level, height, y] : rows)
        EXPECT_EQ(TFSpectrum::TraceY(level, height), y) << level << " at " << height;

    // Each point i gets the level (7i) mod 256; for example, i = 37 gives 259 mod 256 = 3.
    Levels(300, [](int i) { return (i * 7) % 256; });
    // As the other tests show, the arguments are the point count, the span start and stop, and the
    // peak frequency.
    FSpectrum->UpdateSpectrum(300, 0, 1000, 1000);
    for (int i = 0; i + 1 < 300; ++i) {
        const int y = TFSpectrum::TraceY((i * 7) % 256, 550);
        if (y < 550) {
            EXPECT_EQ(Pixel(i, y), White) << "point " << i;
        }
    }
    EXPECT_EQ(Count(300, 0, 1024, 550, White), 0) << "nothing right of the last point";
}

TEST_F(SpectrumWindow, TheGridIsDrawnBy5DbLowAnd2DbHighWithLabels) {
    RampGrid();
    // The 37 lines are -175, -170 and -165 in 5 dB steps, then -163 to -97 in 2 dB steps, which is
    // 34 lines: 3 + 34 = 37.
    const auto lines = TFSpectrum::GridLines(main->Waterfall.ScaleVal, 550);
    // The first level of 2 or more on a 5 step is a = 5 (15); 5 dB apart below H / 1.2, then 2.
    ASSERT_EQ(lines.size(), 37u);
    const std::pair<int, int> first[] = {
        {518, -175}, {485, -170}, {453, -165}, {440, -163}, {427, -161}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(lines[k].y, first[k].first);
        EXPECT_EQ(lines[k].dB, first[k].second);
    }
    EXPECT_EQ(lines.back().y, 13);
    EXPECT_EQ(lines.back().dB, -97) << "the last level below 255 (a = 83)";

    // With every level at 0 the trace sits at y = 550, outside the picture, so only grid dots and
    // labels are left in the rows counted.
    Levels(10, [](int) { return 0; });
    FSpectrum->UpdateSpectrum(10, 0, 1000, 0);
    for (const auto& line : lines) {
        SCOPED_TRACE(line.dB);
        // A dotted line: every other pixel or so, across the width.
        const int dots = Count(0, line.y, 1024, line.y + 1, Silver);
        // Between a quarter and three quarters of the width is silver, so the line is neither
        // missing nor solid.
        EXPECT_GT(dots, 1024 / 4);
        EXPECT_LT(dots, 1024 * 3 / 4);
    }
    // The label above each line.
    const QRgb background = Pixel(1000, 540);
    int labelled = 0;
    // Looks at the 15 rows above the first line and its left 60 columns; any pixel that is neither
    // background nor dot is label text.
    for (int y = lines[0].y - 15; y < lines[0].y; ++y)
        for (int x = 0; x < 60; ++x)
            labelled += Pixel(x, y) != background && Pixel(x, y) != Silver;
    EXPECT_GT(labelled, 20) << "the text \"-175 dB\"";

    // Clearing the grid has to remove both the computed lines and the dots already drawn.
    NoGrid();
    FSpectrum->UpdateSpectrum(10, 0, 1000, 0);
    EXPECT_TRUE(TFSpectrum::GridLines(main->Waterfall.ScaleVal, 550).empty());
    EXPECT_EQ(Count(0, 0, 1024, 550, Silver), 0) << "no grid, the trace only";
}

// Lines closer than a label is high: every line is drawn, and each label shown is whole; the
// labels that would overwrite the one below them, or run off the top, are left out.
TEST_F(SpectrumWindow, CrowdedGridLinesKeepTheirLabelsApart) {
    struct Case {
        const char* name;
        double levelStep; // palette levels per scale pair
        bool crowded;
    };
    for (const Case& c : {Case{"a few pixels apart", 0.55, true}, Case{"wide apart", 9, false}}) {
        SCOPED_TRACE(c.name);
        // The level starts at 2, so the grid begins at the first pair; with a step of 9 the level
        // reaches 254 at a = 28 and is clipped from a = 29, while 0.55 spreads the lines only a
        // few pixels apart.
        for (int a = 0; a < 180; ++a)
            main->Waterfall.ScaleVal[a] = {a - 180, std::min(255, int(2 + a * c.levelStep))};
        const auto lines = TFSpectrum::GridLines(main->Waterfall.ScaleVal, 550);
        ASSERT_GT(lines.size(), 3u);
        Levels(10, [](int) { return 0; });
        FSpectrum->UpdateSpectrum(10, 0, 1000, 0);
        for (const auto& line : lines)
            EXPECT_GT(Count(0, line.y, 1024, line.y + 1, Silver), 1024 / 4)
                << "the line of " << line.dB << " dB is drawn";
        const TGridLabelsSeen seen =
            SeeGridLabels(FSpectrum->Drawing()->Image(), lines, *FSpectrum->Drawing()->Canvas->Font,
                          ColorToQRgb(TColor(12713983)));
        // Only a line at y of 15 or more has room for a whole label above it; the labels of the
        // others would run off the top.
        const auto inside = std::count_if(lines.begin(), lines.end(),
                                          [](const auto& line) { return line.y >= 15; });
        if (c.crowded) {
            // Crowded lines must still show some labels, though fewer than the lines that have
            // room for one.
            EXPECT_GT(seen.whole, 1);
            EXPECT_LT(seen.whole, inside) << "crowded lines leave labels out";
        } else {
            EXPECT_EQ(seen.whole, inside) << "every label that fits below the top";
        }
        EXPECT_EQ(seen.stray, 0) << "no label shows in part, under or over another";
    }
    NoGrid();
}

TEST_F(SpectrumWindow, ThePeakReadoutsAndTheCaption) {
    main->BinSizeText = "FFT bin 0.366 Hz";
    // AverageFactor is global, and the caption prints it as 2.5.
    AverageFactor = 2.5f;
    Levels(10, [](int) { return 100; });
    FSpectrum->UpdateSpectrum(10, 0, 1000, 1234.5678);
    // The peak number takes a fixed width after "Peak", with three decimals: 1234.5678 shows as
    // 1234.568.
    EXPECT_EQ(FSpectrum->PK->Text(), "Peak   1234.568 Hz");
    // Both kHz read-outs are 12 characters wide with nine significant digits: 1.2345678 keeps its
    // digits, and 10001.2345678 rounds to 10001.2346.
    EXPECT_EQ(FSpectrum->RPK->Text(), "(   1.2345678 kHz)") << "base band: Hz / 1000";
    EXPECT_EQ(FSpectrum->Caption(),
              "Tovi Spectrum    FFT bin 0.366 Hz      Averaging factor = 2.5");
    // After an update the waiting text is hidden, and the pause and grab buttons are shown.
    EXPECT_FALSE(FSpectrum->Wait->Visible());
    EXPECT_TRUE(FSpectrum->BPause->Visible());
    EXPECT_TRUE(FSpectrum->BGrab->Visible());

    ShiftFreq = 10e6;
    FSpectrum->UpdateSpectrum(10, 0, 1000, 1234.5678);
    EXPECT_EQ(FSpectrum->RPK->Text(), "(  10001.2346 kHz)");
    EXPECT_EQ(FSpectrum->Caption(), "Tovi Spectrum    FFT bin 0.366 Hz      Averaging factor = 2.5")
        << "the caption kept at the first update, not the last one";

    // The scroll bar takes its start and stop from the update, here 150 and 650.5.
    FSpectrum->UpdateSpectrum(10, 150, 650.5f, 1);
    EXPECT_FLOAT_EQ(FSpectrum->HSC->StartVal(), 150);
    EXPECT_FLOAT_EQ(FSpectrum->HSC->StopVal(), 650.5f);
}

TEST_F(SpectrumWindow, TheCursorReadoutShowsFromTheSecondColumnAndStaysWholeInside) {
    Levels(10, [](int) { return 0; });
    struct Case {
        TPoint at;
        bool shown;
    };
    // x = 0, 1024 and -1, and y = 550, lie outside the columns 1 to 1023 and the rows 0 to 549
    // where the read-out is drawn.
    const Case cases[] = {
        {{0, 200}, false},   {{1, 200}, true},     {{500, 200}, true},  {{1020, 5}, true},
        {{1023, 549}, true}, {{1024, 200}, false}, {{500, 550}, false}, {{-1, 200}, false},
    };
    // The read-out is (x * 0.5 + 100) / 1000 kHz; for example, x = 500 gives 0.35.
    main->BinWidth = 0.5;
    main->DisplayStart = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        mouse = c.at;
        FSpectrum->UpdateSpectrum(10, 0, 1000, 0);
        const int all = Count(0, 0, 1024, 550, Yellow);
        if (!c.shown) {
            EXPECT_EQ(all, 0);
            continue;
        }
        // The text alone, as the window writes it (11 points).
        const std::string text = SPrintf("%12.9g kHz", (c.at.x * 0.5 + 100) / 1000);
        // Draws the same text alone on black with the window's font at size 11, so its yellow
        // pixels give the count a whole read-out must have.
        TBitmap alone;
        alone.Canvas->Font->Assign(*FSpectrum->Drawing()->Canvas->Font);
        alone.Canvas->Font->Size = 11;
        const int w = alone.Canvas->TextWidth(text), h = alone.Canvas->TextHeight(text);
        alone.SetSize(w, h);
        alone.Canvas->Brush->Color = clBlack;
        alone.Canvas->FillRect(Rect(0, 0, w, h));
        alone.Canvas->Font->Color = clYellow;
        alone.Canvas->TextOut(0, 0, text);
        int glyphs = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                glyphs += alone.Image().pixel(x, y) == Yellow;
        // Comparing counts, not only positions, shows that no glyph is clipped or left out.
        EXPECT_EQ(all, glyphs) << "the whole text, nothing cut";
        // 10 right of the mouse and 25 above it, kept inside the picture.
        const int left = std::min(c.at.x + 10, 1024 - w),
                  top = std::min(std::max(0, c.at.y - 25), 550 - h);
        EXPECT_EQ(Count(left, top, left + w, top + h, Yellow), all);
    }
}

TEST_F(SpectrumWindow, APauseFreezesTheWindow) {
    Levels(10, [](int) { return 200; });
    FSpectrum->UpdateSpectrum(10, 0, 1000, 700);
    // copy() takes a deep copy, so later drawing into the window's image cannot change the
    // snapshot.
    const QImage before = FSpectrum->Drawing()->Image().copy();
    const std::string caption = FSpectrum->Caption();

    FSpectrum->BPause->Click();
    EXPECT_EQ(FSpectrum->BPause->Caption(), "Resume");
    Levels(10, [](int) { return 20; });
    main->BinSizeText = "other";
    // Two updates while paused, with new levels, span, caption text and peak; none of them may
    // change anything.
    FSpectrum->UpdateSpectrum(10, 300, 400, 900);
    FSpectrum->UpdateSpectrum(10, 300, 400, 900);
    EXPECT_EQ(FSpectrum->PK->Text(), "Peak        700 Hz");
    EXPECT_EQ(FSpectrum->Caption(), caption);
    // The scroll bar keeps its start of 0 although the updates passed 300.
    EXPECT_FLOAT_EQ(FSpectrum->HSC->StartVal(), 0);
    EXPECT_EQ(FSpectrum->Drawing()->Image(), before);

    FSpectrum->BPause->Click();
    EXPECT_EQ(FSpectrum->BPause->Caption(), "Pause");
    // After resuming, the next update shows its peak again.
    FSpectrum->UpdateSpectrum(10, 300, 400, 900);
    EXPECT_EQ(FSpectrum->PK->Text(), "Peak        900 Hz");
}

TEST_F(SpectrumWindow, ResizeSetsTheWidthAndSpanAndTheGridKeepsItsFirstHeight) {
    FSpectrum->ResizeSpectrum(1500, 200, 900);
    EXPECT_EQ(FSpectrum->ClientWidth(), 1500);
    EXPECT_EQ(FSpectrum->WF->Width(), 1500);
    EXPECT_EQ(FSpectrum->HSC->Width(), 1500);
    EXPECT_FLOAT_EQ(FSpectrum->HSC->StartVal(), 200);
    EXPECT_FLOAT_EQ(FSpectrum->HSC->StopVal(), 900);
    EXPECT_EQ(FSpectrum->Drawing()->Width(), 1500);
    // Level 255 at every point maps to row 13 at a height of 550, so the point at 1400 shows that
    // the trace now reaches past the old width.
    Levels(1500, [](int) { return 255; });
    FSpectrum->UpdateSpectrum(1500, 200, 900, 0);
    EXPECT_EQ(Pixel(1400, 13), White);
    const int grid = FSpectrum->GridHeight();
    ASSERT_GT(grid, 0);

    // A lower picture: the trace follows it, the grid does not.
    RampGrid();
    // Only the picture gets lower; the grid lines are still computed from the height recorded
    // first, and those at y < 400 must show dots.
    FSpectrum->WF->Height = 400;
    FSpectrum->ResizeSpectrum(1024, 0, 1000);
    FSpectrum->UpdateSpectrum(1024, 0, 1000, 0);
    EXPECT_EQ(FSpectrum->GridHeight(), grid);
    EXPECT_EQ(Pixel(500, TFSpectrum::TraceY(255, 400)), White);
    const auto lines = TFSpectrum::GridLines(main->Waterfall.ScaleVal, grid);
    for (const auto& line : lines)
        if (line.y < 400) {
            EXPECT_GT(Count(0, line.y, 1024, line.y + 1, Silver), 0) << line.y;
        }
    // Puts back the 550 rows that the other tests' numbers assume.
    FSpectrum->WF->Height = 550;
    FSpectrum->ResizeSpectrum(1024, 0, 1000);
}

TEST_F(SpectrumWindow, TheWaitingTextStaysWholeInANarrowWindow) {
    for (const int width : {1500, 1024, 467, 300}) {
        SCOPED_TRACE(width);
        FSpectrum->ResizeSpectrum(width, 0, 1000);
        const int left = FSpectrum->Wait->Left, right = left + FSpectrum->Wait->Width;
        EXPECT_EQ(FSpectrum->Wait->Top(), 154);
        // The text keeps its place at left 408 while it fits there; in a narrower window it is
        // moved and centred to within one pixel.
        if (width >= 408 + FSpectrum->Wait->Width()) {
            EXPECT_EQ(left, 408) << "its own place while it fits there";
        } else {
            EXPECT_GE(left, 0);
            EXPECT_LE(right, width) << "inside the window";
            EXPECT_NEAR(left, width - right, 1) << "centred";
        }
    }
    // Puts back the width of 1024 that the other tests assume.
    FSpectrum->ResizeSpectrum(1024, 0, 1000);
}

// The window system restores a window (a click on it in the task bar), not the program.
void RestoreAsTheWindowSystemDoes(TForm& form) {
    // Sets the state on the Qt window itself rather than through WindowState, then lets the events
    // run so that the form sees the change.
    form.Widget()->windowHandle()->setWindowState(Qt::WindowNoState);
    Application->ProcessMessages();
}

TEST_F(SpectrumWindow, ARestoredWindowShowsTheLinesDrawnWhileItWasMinimised) {
    FSpectrum->WindowState = wsMinimized;
    Application->ProcessMessages();
    PeakFreq = 640.5;
    RestoreAsTheWindowSystemDoes(*FSpectrum);
    ASSERT_EQ(FSpectrum->WindowState(), wsNormal);
    // No line was drawn while the window was minimised, so the restore must not show PeakFreq as
    // though one had been.
    EXPECT_NE(FSpectrum->PK->Text(), "Peak      640.5 Hz") << "no line was missed";

    FSpectrum->WindowState = wsMinimized;
    Application->ProcessMessages();
    PeakFreq = 812.5;
    main->DrawWaterfallLine(); // the first line sets the transform up
    // The newest spectrum: a noise floor with one strong point at the start.
    std::fill(main->WaterfallPoints.begin(), main->WaterfallPoints.end(), 1000.0f);
    main->WaterfallPoints[0] = 1e6f;
    // Both arrays get the same spectrum, so the line drawn uses these values whichever array it
    // reads.
    main->SpectrumPoints = main->WaterfallPoints;
    main->DrawWaterfallLine();
    RestoreAsTheWindowSystemDoes(*FSpectrum);
    ASSERT_EQ(FSpectrum->WindowState(), wsNormal);
    EXPECT_EQ(FSpectrum->PK->Text(), "Peak      812.5 Hz") << "the newest line is shown";
    EXPECT_FALSE(FSpectrum->Wait->Visible());
    EXPECT_TRUE(FSpectrum->BPause->Visible());
    // The level comes from the main window's own conversion of the points, not from a value set by
    // the test.
    const int y = TFSpectrum::TraceY(main->Waterfall.SpectrumLevels[0], 550);
    ASSERT_LT(y, 550);
    EXPECT_EQ(Pixel(0, y), White) << "the trace of the newest line";
}

struct GifPicture {
    QImage image;
    std::string error;
};

// Reads the whole file with giflib and accepts exactly one frame, using the frame's colour map or
// else the global one; each raster byte indexes the map, and pixel i goes to (i % w, i / w), so
// with w = 1000, i = 2500 lands at (500, 2).
GifPicture ReadGif(const std::string& path) {
    GifPicture out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // When the open fails there is no handle to close, so giflib's error code is turned into text
    // and returned at once.
    if (!gif) return {{}, GifErrorString(error)};
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& frame = gif->SavedImages[0];
        const ColorMapObject* map =
            frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        const int w = frame.ImageDesc.Width, h = frame.ImageDesc.Height;
        out.image = QImage(w, h, QImage::Format_RGB32);
        for (int i = 0; i < w * h; ++i) {
            const GifColorType c = map->Colors[frame.RasterBits[i]];
            out.image.setPixel(i % w, i / w, qRgb(c.Red, c.Green, c.Blue));
        }
    } else {
        out.error = "not one frame";
    }
    // Runs on both branches, so a file that opened but failed to read is still closed.
    DGifCloseFile(gif, &error);
    return out;
}

TEST_F(SpectrumWindow, TheGifPictureIsTheWindowAsGrabbed) {
    TempFolder folder{"tovi-spectrum"};
    RampGrid();
    // With the levels (3i) mod 256, the point at x = 100 has the level 300 mod 256 = 44, which the
    // last check uses.
    Levels(1024, [](int i) { return (i * 3) % 256; });
    // The mouse is inside the picture, so the cursor read-out is part of the grab too.
    mouse = {300, 200};
    FSpectrum->UpdateSpectrum(1024, 0, 1000, 1234.5);
    // Lets pending events run before the grab.
    Application->ProcessMessages();

    DialogScript dialogs;
    // The name is accepted with a .png extension, to show that the picture is saved as spec.gif.
    dialogs.Accept(folder / "spec.png");
    FSpectrum->BGrab->Click();
    const auto asked = dialogs.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, TDialogKind::SaveFile);
    EXPECT_EQ(asked[0].caption, "Specify Filename");
    EXPECT_EQ(asked[0].value, "Spectrum");
    EXPECT_EQ(asked[0].defaultExt, "gif");
    EXPECT_EQ(asked[0].filter, "GIF files|*.gif");
    EXPECT_TRUE(asked[0].options.Contains(ofOverwritePrompt));

    // Saved with ".gif" in place of the chosen extension, and nothing else left in the folder.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path()))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names, std::vector<std::string>{"spec.gif"});

    const GifPicture gif = ReadGif(folder / "spec.gif");
    ASSERT_TRUE(gif.error.empty()) << gif.error;
    // The picture has the outer size of the window, frame included, not the client size.
    const int w = FSpectrum->OuterWidth(), h = FSpectrum->OuterHeight();
    ASSERT_EQ(gif.image.size(), QSize(w, h));

    // The client area 30 rows down; the title bar and the frame, not drawn offscreen, black.
    const QImage window = FSpectrum->Picture();
    long exact = 0, close = 0, total = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb got = gif.image.pixel(x, y);
            const int cy = y - 30;
            // Outside the grabbed area (the last 12 columns and the last 10 rows), above the
            // client area or past its edges, every pixel must be opaque black.
            const bool grabbed = x < w - 12 && y < h - 10;
            if (!grabbed || cy < 0 || x >= FSpectrum->ClientWidth() ||
                cy >= FSpectrum->ClientHeight()) {
                ASSERT_EQ(got, 0xFF000000u) << x << "," << y;
                continue;
            }
            const QRgb want = window.pixel(x, cy);
            ++total;
            exact += got == want;
            const int dr = qRed(got) - qRed(want), dg = qGreen(got) - qGreen(want),
                      db = qBlue(got) - qBlue(want);
            // The squared colour distance may be up to 3 × 24², that is 24 in each channel; for
            // example, a pixel off by 24 in red, green and blue gives exactly 1728.
            close += dr * dr + dg * dg + db * db <= 3 * 24 * 24;
        }
    }
    // More than 500000 pixels compared means most of the client area was checked.
    ASSERT_GT(total, 1000L * 500);
    EXPECT_GE(exact, total * 98 / 100) << "the few colours of the trace and grid stay exact";
    EXPECT_GE(close, total * 999 / 1000);
    // The trace is in the picture where the window has it.
    EXPECT_EQ(gif.image.pixel(100, 30 + TFSpectrum::TraceY(300 % 256, 550)), White);
}

TEST_F(SpectrumWindow, AGifThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    TempFolder folder{"tovi-spectrum"};
    DialogScript dialogs;
    // The subfolder does not exist, so writing fails; the box must name the path, and nothing may
    // be left in the folder.
    dialogs.Accept(folder / "missing/spec.gif");
    FSpectrum->BGrab->Click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("missing/spec.gif"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(folder.path()));

    // A cancelled dialog writes nothing either.
    dialogs.Cancel();
    FSpectrum->BGrab->Click();
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// The name chosen is a link to a named pipe or a device node: the picture is not written in its
// place, and the box says what is there.
TEST_F(SpectrumWindow, AGifNamedAfterAPipeOrDeviceLeavesItAsItIs) {
    TempFolder folder{"tovi-spectrum"};
    const std::string node = folder / "node.gif";
    // A kind that cannot be made here is reported with the error text and skipped, and the test
    // goes on with the other kinds.
    for (const TSpecialFile& special : SpecialFiles) {
        SCOPED_TRACE(special.Name);
        if (!special.Make(node)) {
            std::printf("%s not tried: %s\n", special.Name, std::strerror(errno));
            continue;
        }
        // The link target is relative, so it resolves to node.gif in the same folder.
        fs::create_symlink("node.gif", folder / "spec.gif");
        const TNodeAt before(node);
        // Counted before the grab, so exactly one new box is expected.
        const std::size_t shown = boxes.Shown().size();
        DialogScript dialogs;
        dialogs.Accept(folder / "spec.gif");
        FSpectrum->BGrab->Click();
        ASSERT_EQ(boxes.Shown().size(), shown + 1);
        const std::string text = boxes.Shown().back().text;
        EXPECT_NE(text.find(std::string(special.Name) + ", not a regular file"), std::string::npos)
            << text;
        EXPECT_TRUE(TNodeAt(node) == before) << "replaced by the picture";
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        // Only the node and the link remain, so no picture or other file is left beside them.
        EXPECT_EQ(names, (std::vector<std::string>{"node.gif", "spec.gif"}));
        // Both are removed so that the next kind can use the same names.
        fs::remove(node);
        fs::remove(folder / "spec.gif");
    }
}

TEST(DeciPointFont, EightPointsAreElevenPixelsHigh) {
    // 80 deci-points scale to about 10.7 pixels, which rounds to 11; the same rule gives 13.3 for
    // 100, which rounds to 13.
    const auto font = MakeDeciPointFont("Arial", 80, 80, 0, false);
    EXPECT_EQ(font->Height(), -11);
    EXPECT_EQ(font->Orientation, 0);
    const auto rotated = MakeDeciPointFont("Arial", 80, 80, DeciBold | DeciItalic, true);
    EXPECT_EQ(rotated->Height(), -11);
    // The last argument turns the font to 900, while the height and the style flags are kept.
    EXPECT_EQ(rotated->Orientation, 900);
    EXPECT_TRUE(rotated->Style().Contains(fsBold));
    EXPECT_TRUE(rotated->Style().Contains(fsItalic));
    EXPECT_EQ(MakeDeciPointFont("Arial", 100, 0, 0, false)->Height(), -13) << "133.3 / 10";
}

} // namespace
