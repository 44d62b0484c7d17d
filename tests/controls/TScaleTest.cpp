/*
 * Tests the ruler controls at two levels. The first level is the pure functions RulerStep and
 * RulerTicks, which turn a value range, a pixel length and a label spacing into a step and a list
 * of ticks. The second is the drawn THScale, TVScale and VexHScale controls, placed on a form and
 * checked pixel by pixel after Repaint. Scale builds the RulerScale fed to the pure tests, and
 * Labels and TickAt pick results out of a tick list by order or by value. FormatGeneral and
 * FormatFixed3 are checked directly against expected text.
 */
#include "TScale.h"
#include "FormFixture.h"
#include "VexScale.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include <unistd.h>

namespace {

// zeroUnits is fixed at 0.01 for every case; the equal-ends test depends on that value. spacing
// defaults to 60 pixels, which the horizontal cases use, while the upright cases pass 20.
RulerScale Scale(double start, double stop, int length, int spacing = 60) {
    RulerScale s;
    s.start = start;
    s.stop = stop;
    s.length = length;
    s.zeroUnits = 0.01;
    s.labelSpacing = spacing;
    return s;
}

// Keeps the texts of at most count labelled ticks, in tick order. Unlabelled ticks are skipped and
// not counted, so a test can compare just the first few labels.
std::vector<std::string> Labels(const std::vector<RulerTick>& ticks, size_t count) {
    std::vector<std::string> labels;
    for (const auto& t : ticks)
        if (t.labelled && labels.size() < count) labels.push_back(t.label);
    return labels;
}

// Matches within 1e-9 rather than by exact equality, because tick values come from arithmetic and
// can carry rounding. It returns null when nothing matches, so every value a test looks up must be
// a tick.
const RulerTick* TickAt(const std::vector<RulerTick>& ticks, double value) {
    for (const auto& t : ticks)
        if (std::abs(t.value - value) < 1e-9) return &t;
    return nullptr;
}

// 3000 units over 1090 pixels should give a step of 10, hence 300 ticks from 0 to 2990. Labels
// fall every 100 and get 8-pixel ticks, odd fifties get 6 and the rest get 4. The tick at 100 sits
// at 100 × 1090 / 3000 ≈ 36.33 pixels.
TEST(RulerScale, ThreeThousandOverTenNinetyPixelsLabelsEveryHundred) {
    const auto s = Scale(0, 3000, 1090);
    EXPECT_DOUBLE_EQ(RulerStep(s), 10);
    const auto ticks = RulerTicks(s);
    EXPECT_EQ(Labels(ticks, 4), (std::vector<std::string>{"0", "100", "200", "300"}));
    EXPECT_EQ(TickAt(ticks, 100)->length, 8);
    EXPECT_EQ(TickAt(ticks, 50)->length, 6);
    EXPECT_FALSE(TickAt(ticks, 50)->labelled);
    EXPECT_EQ(TickAt(ticks, 10)->length, 4);
    EXPECT_NEAR(TickAt(ticks, 100)->offset, 36.33, 0.01);
    EXPECT_LT(ticks.back().offset, 1090);
    EXPECT_EQ(ticks.size(), 300u);
}

// 109 units over 467 pixels with 20-pixel spacing labels every 5 from 695. On an upright ruler
// offset 0 is the bottom edge, so offsets grow upward.
TEST(RulerScale, UprightRulerLabelsEveryFiveWithItsTwentyPixelSpacing) {
    const auto ticks = RulerTicks(Scale(695, 804, 467, 20));
    EXPECT_EQ(Labels(ticks, 4), (std::vector<std::string>{"695", "700", "705", "710"}));
    EXPECT_DOUBLE_EQ(ticks.front().offset, 0) << "695 at the bottom edge";
    EXPECT_FALSE(TickAt(ticks, 696)->labelled);
}

// 0.9 units over 1090 pixels gives hundredth steps with labels every 0.05, written without
// trailing zeros ("14.2", not "14.20").
TEST(RulerScale, FineRangeGetsHundredthSteps) {
    const auto s = Scale(14.2, 15.1, 1090);
    EXPECT_DOUBLE_EQ(RulerStep(s), 0.01);
    EXPECT_EQ(Labels(RulerTicks(s), 3), (std::vector<std::string>{"14.2", "14.25", "14.3"}));
}

TEST(RulerScale, FirstTickNearAMultipleOfTheStep) {
    struct Case {
        double start;
        double first;
    };
    // 100 units over 300 pixels: a step of 1.
    for (auto c :
         {Case{999.9, 1000}, Case{1000.00005, 1000}, Case{1000.0002, 1001}, Case{-2.5, -2}}) {
        // The first tick is the first step multiple at or above start, but a start past a multiple
        // by less than a small tolerance snaps back to it. So 1000.00005 gives 1000, 1000.0002
        // gives 1001 and -2.5 gives -2.
        const auto ticks = RulerTicks(Scale(c.start, c.start + 100, 300));
        ASSERT_FALSE(ticks.empty());
        EXPECT_DOUBLE_EQ(ticks.front().value, c.first) << c.start;
    }
    // The snapped tick lies at (1000 - 1000.00005) × 300 / 100 = -0.00015 pixels: before the edge,
    // but rounding to 0.
    const auto ticks = RulerTicks(Scale(1000.00005, 1100.00005, 300));
    EXPECT_LT(ticks.front().offset, 0) << "a twenty-thousandth of a step before the edge";
    EXPECT_EQ(std::nearbyint(ticks.front().offset), 0);
}

TEST(RulerScale, StartsBeyondThirtyTwoBitStepCountsStillStartAtTheEdge) {
    // Starts read from a settings file can be far beyond the program's own ranges: the first
    // tick must still lie at the edge, and the ruler draws one ruler's worth of ticks.
    struct Case {
        double start, span;
        int length;
    };
    // Each case pairs a large start with a small span. The checks cap the tick count at one per
    // three pixels plus one. They also keep the first tick between 0.0001 step below start and one
    // step above it, with an offset above -0.01.
    for (auto c : {Case{2147483.7, 0.3, 1000}, Case{2.2e6, 0.3, 1000}, Case{1e10, 1, 1000}}) {
        const auto s = Scale(c.start, c.start + c.span, c.length);
        const double step = RulerStep(s);
        const auto ticks = RulerTicks(s);
        ASSERT_FALSE(ticks.empty()) << c.start;
        EXPECT_LE(ticks.size(), size_t(c.length / 3 + 1)) << c.start;
        EXPECT_GE(ticks.front().value, c.start - 0.0001 * step) << c.start;
        EXPECT_LT(ticks.front().value, c.start + step) << c.start;
        EXPECT_GT(ticks.front().offset, -0.01) << c.start;
    }
}

// Values that no control of the program reaches, such as a damaged settings file could hold:
// so large that a step is lost in their rounding, or overflowing. Whatever they are, the ruler
// ends, with at most one tick per pixel, each on the ruler. Run in a child process of its own,
// which a ruler that never ends would keep busy until the alarm ends it.
TEST(RulerScale, ValuesBeyondAStepsPrecisionStillEnd) {
    const double huge = std::numeric_limits<double>::max();
    for (const double start : {-1e307, -9e307, 1e307, 1e308, -1e300, 1e20, huge, -huge}) {
        for (const double span : {0.0, 1600.0, 1e300}) {
            SCOPED_TRACE(std::to_string(start) + " + " + std::to_string(span));
            const auto s = Scale(start, start + span, 1090);
            // EXPECT_EXIT runs the block in a child process, and alarm(5) ends it if RulerTicks
            // never returns, which fails the exit-code check. The child exits with 0 only when at
            // most 1091 ticks come back and every offset lies strictly within ±1090. A span of 0
            // gives equal ends.
            EXPECT_EXIT(
                {
                    ::alarm(5);
                    const auto ticks = RulerTicks(s);
                    bool onTheRuler = ticks.size() <= 1091;
                    for (const auto& t : ticks)
                        onTheRuler = onTheRuler && t.offset > -1090 && t.offset < 1090;
                    std::_Exit(onTheRuler ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

// 40 units over 1200 pixels gives a step of 0.1, which has no exact binary form. Tick 300 must
// read "30", which three hundred additions of 0.1 would miss.
TEST(RulerScale, TickValuesComeFromTheIndexNotARunningSum) {
    const auto ticks = RulerTicks(Scale(0, 40, 1200));
    ASSERT_GT(ticks.size(), 300u);
    EXPECT_EQ(ticks[300].label, "30");
    EXPECT_EQ(ticks[0].label, "0");
}

// bias shifts only the label text (700 reads "702.5") and leaves offsets and tick count alone.
// factor 1000 divides the label, printed with three decimals ("1.500"). reverse negates the label
// but keeps 0 as "0", not "-0".
TEST(RulerScale, BiasFactorAndReverseChangeLabelsNotPlaces) {
    auto s = Scale(695, 804, 467, 20);
    const auto plain = RulerTicks(s);
    s.bias = 2.5;
    const auto biased = RulerTicks(s);
    ASSERT_EQ(plain.size(), biased.size());
    EXPECT_EQ(TickAt(biased, 700)->label, "702.5");
    EXPECT_DOUBLE_EQ(TickAt(biased, 700)->offset, TickAt(plain, 700)->offset);
    auto k = Scale(0, 3000, 1090);
    k.factor = 1000;
    EXPECT_EQ(TickAt(RulerTicks(k), 1500)->label, "1.500");
    auto r = Scale(0, 3000, 1090);
    r.reverse = true;
    EXPECT_EQ(TickAt(RulerTicks(r), 100)->label, "-100");
    EXPECT_EQ(TickAt(RulerTicks(r), 0)->label, "0");
}

// A zero-pixel ruler yields no ticks, while equal ends still give a step of 0.1 and a non-empty
// tick list.
TEST(RulerScale, ZeroLengthOrEqualEndsStillBehave) {
    EXPECT_TRUE(RulerTicks(Scale(0, 10, 0)).empty());
    const auto s = Scale(5, 5, 100);
    EXPECT_DOUBLE_EQ(RulerStep(s), 0.1) << "0.01 units per pixel";
    EXPECT_FALSE(RulerTicks(s).empty());
}

TEST(LabelFormats, GeneralAndFixed) {
    struct Case {
        double v;
        int digits;
        const char* text;
    };
    // FormatGeneral keeps at most digits significant figures and drops trailing zeros. Small or
    // wide values switch to an uppercase E with no plus sign or padding. 99999999.6 at 8 digits
    // rounds up to "1E8".
    for (auto c : {Case{0, 12, "0"}, Case{100, 12, "100"}, Case{1500.25, 12, "1500.25"},
                   Case{-3.5, 12, "-3.5"}, Case{0.001, 12, "0.001"},
                   Case{0.30000000000000004, 12, "0.3"}, Case{1.5e-5, 12, "1.5E-5"},
                   Case{123456789.5, 8, "1.2345679E8"}, Case{99999999.6, 8, "1E8"}})
        EXPECT_EQ(FormatGeneral(c.v, c.digits), c.text) << c.v;
    struct Fixed {
        double v;
        const char* text;
    };
    // FormatFixed3 prints three decimals and shows a tiny negative as "0.000" without a sign.
    // 123456789 switches to the E form, while 123456.789 stays fixed.
    for (auto c : {Fixed{1.5, "1.500"}, Fixed{-0.25, "-0.250"}, Fixed{14.225, "14.225"},
                   Fixed{123456.789, "123456.790"}, Fixed{0, "0.000"}, Fixed{-1e-9, "0.000"},
                   Fixed{123456789.0, "1.2345679E8"}})
        EXPECT_EQ(FormatFixed3(c.v), c.text) << c.v;
}

// Setting one end past the other moves the other end. THScale and TVScale keep a 0.1 gap (1000
// gives 1000.1, 50 gives 49.9); VexHScale keeps a gap of 1, compared as float.
TEST(RulerSetters, KeepTheEndAboveTheStart) {
    TForm form(nullptr);
    auto* h = new THScale(&form);
    h->StartVal = 1000;
    EXPECT_DOUBLE_EQ(h->StopVal, 1000.1);
    auto* v = new TVScale(&form);
    v->StartVal = 100;
    v->StopVal = 50;
    EXPECT_DOUBLE_EQ(v->StartVal, 50 - 0.1);
    auto* x = new VexHScale(&form);
    x->StartVal = 1000;
    EXPECT_FLOAT_EQ(x->StopVal, 1001);
    x->StopVal = 500;
    EXPECT_FLOAT_EQ(x->StartVal, 499);
}

// An alignment across the ruler's axis (left for a horizontal ruler, top for an upright one)
// leaves AlignHRuler or AlignVRuler at alNone. An accepted value also sets Align.
TEST(RulerSetters, AlignmentsOutsideTheRulersAxisAreIgnored) {
    TForm form(nullptr);
    auto* h = new THScale(&form);
    h->Parent = &form;
    h->AlignHRuler = alLeft;
    EXPECT_EQ(h->AlignHRuler, alNone);
    h->AlignHRuler = alBottom;
    EXPECT_EQ(h->Align, alBottom);
    auto* v = new TVScale(&form);
    v->AlignVRuler = alTop;
    EXPECT_EQ(v->AlignVRuler, alNone);
}

// Places a horizontal ruler of 0 to 3000 over 1090 pixels and an upright one of 695 to 804 over
// 467 pixels, the same ranges as the pure-scale tests. It paints once, so each test reads pixels
// of the result.
class MainRulers : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        form->Color = clBtnFace;
        hfreq = Place<THScale>(10, 16, 1090, 29);
        hfreq->Color = clWhite;
        hfreq->StartVal = 0;
        hfreq->StopVal = 3000;
        vfreq = Place<TVScale>(1100, 45, 77, 467);
        vfreq->Position = posLeft;
        vfreq->Color = clWhite;
        vfreq->StartVal = 695;
        vfreq->StopVal = 804;
        form->Repaint();
    }
    THScale* hfreq = nullptr;
    TVScale* vfreq = nullptr;
};

TEST_F(MainRulers, TicksGrowFromTheirEdgeWithoutTheirEndPixel) {
    // HFreq, posBottom, 29 high: the 6-pixel tick at 50 (x = 18) runs from row 29 (outside)
    // up to row 23, which it does not cover.
    const int x = 10 + 18;
    EXPECT_EQ(At(x, 16 + 24), clBlack);
    EXPECT_EQ(At(x, 16 + 23), clWhite);
    // One column to the right holds no ink at that row, so the tick is one pixel wide.
    EXPECT_EQ(At(10 + 19, 16 + 24), clWhite);
    // The frame and the background.
    EXPECT_EQ(At(10, 16 + 5), clBlack);
    EXPECT_EQ(At(10 + 1089, 16 + 5), clBlack);
    EXPECT_EQ(At(10 + 500, 16 + 2), clWhite);
    // VFreq, posLeft: the 6-pixel tick at 705 lies at y = 467 - 10 × 467 / 109, x = 1 to 5.
    const int y = 45 + int(std::nearbyint(467 - 10 * 467.0 / 109));
    EXPECT_EQ(At(1100 + 1, y), clBlack);
    EXPECT_EQ(At(1100 + 5, y), clBlack);
    EXPECT_EQ(At(1100 + 6, y), clWhite);
    EXPECT_EQ(At(1100 + 6, y - 1), clWhite);
}

TEST_F(MainRulers, LabelsAreWrittenNextToTheirTicks) {
    // The "100" label of HFreq starts 3 pixels left of its tick at x = 36, at y = 29 - 20.
    const TRect label = Rect(10 + 33, 16 + 9, 10 + 33 + 30, 16 + 22);
    // The label box must hold some non-white ink starting no further left than the box. It must
    // contain only black and white, so the text is plain black on white.
    const TRect ink = InkBox(Surface(), clWhite, label);
    EXPECT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, 10 + 33);
    EXPECT_EQ(ColoursIn(Surface(), label), (std::set<TColor>{clWhite, clBlack}));
    // Between labels (around 150 = 54.5 px) the label row is empty.
    EXPECT_TRUE(InkBox(Surface(), clWhite, Rect(10 + 62, 16 + 9, 10 + 66, 16 + 20)).IsEmpty());
}

// New StartVal and StopVal on THScale leave the picture unchanged until Refresh. A new Bias on
// TVScale repaints at once, and assigning the same Bias again changes nothing.
TEST_F(MainRulers, NewRangeShowsOnlyAfterRefreshButBiasRedrawsAtOnce) {
    const QImage before = Surface().copy();
    hfreq->StartVal = 1000;
    hfreq->StopVal = 1100;
    EXPECT_EQ(Surface(), before) << "THScale waits for Refresh";
    hfreq->Refresh();
    EXPECT_NE(Surface(), before);
    const QImage afterRange = Surface().copy();
    vfreq->Bias = 2.5;
    EXPECT_NE(Surface(), afterRange) << "Bias redraws at once";
    const QImage afterBias = Surface().copy();
    vfreq->Bias = 2.5;
    EXPECT_EQ(Surface(), afterBias);
}

TEST_F(FormFixture, EverySideHasItsTickLineAndLabelCorner) {
    // 0 to 200 over 200 pixels: a step of 10, 10 pixels apart. Horizontal rulers label every
    // 100 (60-pixel spacing), the upright one every 50 (20 pixels).
    struct Case {
        const char* side;
        bool upright;
        int position;
        TPoint tickFirst, tickLast, tickBeyond; // the unlabelled 4-pixel tick at 10 (at 190 up)
        TPoint labelCorner;                     // of the label "100"
    };
    const Case cases[] = {
        {"top", false, posTop, {10, 1}, {10, 3}, {10, 4}, {97, 8}},
        {"bottom", false, posBottom, {10, 32}, {10, 30}, {10, 29}, {97, 13}},
        {"left", true, posLeft, {1, 190}, {3, 190}, {4, 190}, {8, 90}},
        {"right", true, posRight, {32, 190}, {30, 190}, {29, 190}, {2, 90}},
    };
    for (const auto& c : cases) {
        // Runs SetUp again at the start of each case so each side draws on a fresh form.
        SetUp();
        TRulerControl* r = nullptr;
        if (c.upright) {
            auto* v = Place<TVScale>(10, 10, 33, 200);
            v->Position = TVTPosition(c.position);
            v->StopVal = 200;
            r = v;
        } else {
            auto* h = Place<THScale>(10, 10, 200, 33);
            h->Position = THZPosition(c.position);
            h->StopVal = 200;
            r = h;
        }
        form->Repaint();
        // Each ruler sits at (10, 10), so at turns a point in the ruler's own coordinates into a
        // form pixel.
        auto at = [&](TPoint p) { return At(10 + p.x, 10 + p.y); };
        EXPECT_EQ(at(c.tickFirst), clBlack) << c.side;
        EXPECT_EQ(at(c.tickLast), clBlack) << c.side;
        EXPECT_EQ(at(c.tickBeyond), clYellow) << c.side << ": a line leaves out its end";
        // The label "100" exactly as the ruler's font writes it from that corner.
        TBitmap label;
        // Renders "100" into a bitmap with the ruler's own font on the same yellow ground. It is
        // then compared pixel for pixel with the form at the expected corner, so both the position
        // and the font must match.
        label.SetSize(r->Canvas->TextWidth("100"), r->Canvas->TextHeight("100"));
        label.Canvas->Font->Assign(*r->Canvas->Font);
        label.Canvas->Brush->Color = clYellow;
        label.Canvas->TextOut(0, 0, "100");
        const TPoint corner{10 + c.labelCorner.x, 10 + c.labelCorner.y};
        EXPECT_EQ(Surface().copy(corner.x, corner.y, label.Width, label.Height), label.Image())
            << c.side;
    }
}

// A label that would reach past the ruler's end is left out, so that no figure is cut; its
// tick stays. 0 to 210 over 212 pixels: ticks 10.1 pixels apart.
TEST_F(FormFixture, ALabelTheEndsWouldCutIsLeftOutAndItsTickKept) {
    struct Label {
        const char* text;
        double value;
        bool shown;
    };
    struct Case {
        const char* side;
        bool upright;
        double stop;
        std::vector<Label> labels;
    };
    const Case cases[] = {
        {"bottom", false, 210, {{"0", 0, false}, {"100", 100, true}, {"200", 200, false}}},
        {"left",
         true,
         205,
         {{"0", 0, false}, {"50", 50, true}, {"150", 150, true}, {"200", 200, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        SetUp();
        TRulerControl* r = nullptr;
        int W = 0, H = 0;
        if (c.upright) {
            auto* v = Place<TVScale>(10, 10, W = 40, H = 212);
            v->Position = posLeft;
            v->StopVal = c.stop;
            r = v;
        } else {
            auto* h = Place<THScale>(10, 10, W = 212, H = 33);
            h->Position = posBottom;
            h->StopVal = c.stop;
            r = h;
        }
        form->Repaint();
        // The bottom ruler has 212 / 210 ≈ 1.0095 pixels per unit and the left one 212 / 205 ≈
        // 1.034. An upright ruler counts from the bottom, hence H minus the value. For example,
        // 100 on the bottom ruler rounds from 100.95 to 101.
        const double pixelsPerUnit = (c.upright ? H : W) / c.stop;
        for (const Label& label : c.labels) {
            SCOPED_TRACE(label.text);
            const int tick = int(std::nearbyint(c.upright ? H - label.value * pixelsPerUnit
                                                          : label.value * pixelsPerUnit));
            const int width = r->Canvas->TextWidth(label.text);
            const int height = r->Canvas->TextHeight(label.text);
            // Where its figures go (within the ruler), without its tick and the frame.
            const TRect cell = c.upright
                                   ? Rect(8, tick - 10, 8 + width, tick - 10 + height)
                                   : Rect(tick - 3, H - 20, tick - 3 + width, H - 20 + height);
            int figures = 0;
            // Clipping to the inside of the one-pixel frame and skipping the tick's own row or
            // column leaves only figure pixels. A shown label needs more than 5 black pixels, and
            // a hidden one needs none.
            for (int y = std::max(1, cell.Top); y < std::min(H - 1, cell.Bottom); ++y)
                for (int x = std::max(1, cell.Left); x < std::min(W - 1, cell.Right); ++x)
                    if ((c.upright ? y != tick : x != tick) && At(10 + x, 10 + y) == clBlack)
                        ++figures;
            if (label.shown)
                EXPECT_GT(figures, 5);
            else
                EXPECT_EQ(figures, 0) << "no part of it";
            // Its tick, from the ruler's edge.
            if (tick > 0 && tick < (c.upright ? H : W)) {
                // Ticks at 0 or at the full length fall on the frame or beyond and are not
                // checked. Every other tick must be black 3 pixels in from the ruler's edge.
                EXPECT_EQ(c.upright ? At(10 + 3, 10 + tick) : At(10 + tick, 10 + H - 3), clBlack);
            }
        }
    }
}

TEST_F(FormFixture, TheSpectrumRulerRedrawsAtEverySet) {
    // Unlike THScale, VexHScale repaints on each StartVal or StopVal assignment without Refresh.
    auto* hsc = Place<VexHScale>(0, 550, 1024, 33);
    hsc->Position = posTop;
    hsc->Color = clGradientActiveCaption;
    form->Repaint();
    const QImage before = Surface().copy();
    hsc->StartVal = 0;
    hsc->StopVal = 3000;
    EXPECT_NE(Surface(), before);
    // posTop: ticks from y = 1 down, the 8-pixel one at 0 covers rows 1 to 7.
    EXPECT_EQ(At(0, 550 + 7), clBlack);
    // round(100 × 1024 / 3000) = round(34.13) = 34. Its 8-pixel tick ends at row 7, leaving row 8
    // in the ruler's colour.
    const int x100 = int(std::nearbyint(100 * 1024 / 3000.0));
    EXPECT_EQ(At(x100, 550 + 7), clBlack);
    EXPECT_EQ(At(x100, 550 + 8), ColorToRGB(clGradientActiveCaption));
}

TEST_F(FormFixture, RulerMouseInputGoesUnchangedToTheOwner) {
    // Calling MouseDown directly must fire OnMouseDown with the ruler as sender and the button and
    // coordinates as passed.
    auto* h = Place<THScale>(10, 16, 1090, 29);
    std::vector<int> got;
    h->OnMouseDown = [&](TObject* s, TMouseButton b, TShiftState, int x, int y) {
        EXPECT_EQ(s, h);
        got = {int(b), x, y};
    };
    h->MouseDown(mbRight, TShiftState(), 40, 5);
    EXPECT_EQ(got, (std::vector<int>{int(mbRight), 40, 5}));
}

} // namespace
