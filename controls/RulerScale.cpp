/*
 * Turns a scale, a value range laid over a ruler's length in pixels, into ticks and labels, then
 * paints them along one edge of a canvas. RulerStep picks a power-of-ten step at least 3 pixels
 * long. RulerTicks places ticks at the step's multiples and labels every tick, every fifth or
 * every tenth. PaintRuler draws the ticks; PaintCentimetres builds millimetre ticks for it
 * instead. TRulerControl keeps start below stop and builds a scale from its size and settings at
 * each paint.
 */
#include "RulerScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool nearWhole(double x) {
    return std::fabs(x - std::round(x)) < 0.0001;
}

// Trailing zeros are cut only after a decimal point or comma, so "1.500" becomes "1.5" and "2.000"
// becomes "2", while "100" stays as it is.
std::string trimZeros(std::string s) {
    const auto dot = s.find_first_of(".,");
    if (dot == std::string::npos) return s;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && (s.back() == '.' || s.back() == ',')) s.pop_back();
    return s;
}

} // namespace

// Gives %g-like output with digits significant figures and a bare "E" exponent. For example,
// 1234.5 with 3 digits is "1.23e+03" in scientific form; its exponent 3 is at least 3, so the
// result is "1.23E3".
std::string FormatGeneral(double v, int digits) {
    if (v == 0 || !std::isfinite(v))
        return v == 0 ? "0" : (std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF"));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    const std::string sci = buf;
    const auto e = sci.find('e');
    const int exponent = std::stoi(sci.substr(e + 1));
    if (exponent < -4 || exponent >= digits) {
        const std::string mantissa = trimZeros(sci.substr(0, e));
        return mantissa + "E" + std::to_string(exponent);
    }
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exponent), v);
    std::string plain = trimZeros(buf);
    if (plain == "-0") plain = "0";
    return plain;
}

std::string FormatFixed3(double v) {
    if (!std::isfinite(v)) return FormatGeneral(v, 8);
    char buf[64];
    int exponent = 0;
    if (v != 0) {
        std::snprintf(buf, sizeof buf, "%.7e", v);
        exponent = std::stoi(std::string(buf).substr(std::string(buf).find('e') + 1));
    }
    if (exponent >= 8) return FormatGeneral(v, 8);
    // Eight or more whole digits go to the general form. Below that, the decimals shrink to keep
    // eight significant figures: 123456.78 has exponent 5 and gets 2 decimals, "123456.78", which
    // the loop pads to "123456.780".
    const int decimals = std::min(3, 7 - exponent);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    for (int i = decimals; i < 3; ++i)
        s += '0';
    // A value that rounds to nothing is written without a sign.
    if (s[0] == '-' && s.find_first_not_of("-0.,") == std::string::npos) s.erase(0, 1);
    return s;
}

double RulerStep(const RulerScale& s) {
    double u = (s.stop - s.start) / s.length;
    if (u == 0) u = s.zeroUnits;
    // Example: 0 to 1000 over 200 pixels is 5 units a pixel. A step of 10 would span only 2
    // pixels, so the step becomes 100, which is 20 pixels.
    double step = 0.001;
    // Bounded: a finite positive scale reaches 3 pixels long before 400 decades.
    for (int i = 0; i < 400 && step / u < 3; ++i)
        step *= 10;
    return step;
}

std::vector<RulerTick> RulerTicks(const RulerScale& s) {
    std::vector<RulerTick> ticks;
    if (s.length <= 0) return ticks;
    double u = (s.stop - s.start) / s.length;
    if (u == 0) u = s.zeroUnits;
    if (!(u > 0) || !std::isfinite(u)) return ticks;
    const double step = RulerStep(s);
    const double p = step / u;
    // Labels go on every tick if one step is at least labelSpacing pixels, else on multiples of
    // five steps if five steps are, else on multiples of ten. With 20-pixel steps and labelSpacing
    // 30, every fifth tick is labelled.
    enum {
        every,
        fives,
        tens
    } rhythm = p >= s.labelSpacing       ? every
               : 5 * p >= s.labelSpacing ? fives
                                         : tens;
    // The first tick's step count is kept whole in double precision rather than in 32 bits:
    // a start read from a settings file can lie beyond 2^31 steps, and a count cut there
    // would put the first tick far before the edge and the loop through all the ticks between.
    const double k0 = std::ceil(s.start / step - 0.0001);
    // k0 is the first whole step count at or after start, with 0.0001 allowed for rounding. Start
    // 130 and step 100 give ceil(1.2999) = 2, so a = 200 and b = 70 / 5 = 14 pixels.
    const double a = k0 * step;
    const double b = (a - s.start) / u;
    // The first tick lies within a step of the start edge, unless the values are so large that
    // a step is lost in their rounding (or they overflowed): no tick can be placed then. Nor
    // can more ticks lie on the ruler than it has pixels, whatever rounding does to the steps.
    if (!(b > -p && b <= p)) return ticks;
    for (long i = 0; i <= s.length; ++i) {
        const double d = b + double(i) * p;
        if (!(d < s.length)) break; // also ends a scale that overflowed to NaN
        double v = a + double(i) * step;
        const bool m5 = nearWhole(v / (5 * step));
        const bool m10 = nearWhole(v / (10 * step));
        const int length = 4 + (m5 ? 2 : 0) + (m10 ? 2 : 0);
        if (std::fabs(v) < 0.0001) v = 0;
        const double shown = s.reverse ? -v : v;
        const bool labelled = rhythm == every || (rhythm == fives && m5) || (rhythm == tens && m10);
        std::string label;
        // With a factor of 1, the label is the shown value plus bias in general form; otherwise it
        // is the value divided by the factor, plus bias, with three decimals.
        if (labelled)
            label = s.factor == 1 ? FormatGeneral(shown + s.bias, s.generalDigits)
                                  : FormatFixed3(shown / s.factor + s.bias);
        ticks.push_back({d, v, length, labelled, label});
    }
    return ticks;
}

void PaintRuler(TCanvas& c, int W, int H, TColor color, RulerEdge edge,
                const std::vector<RulerTick>& ticks) {
    c.Brush->Color = color;
    c.FillRect(Rect(0, 0, W, H));
    c.Rectangle(0, 0, W, H);
    for (const auto& t : ticks) {
        const bool upright = edge == RulerEdge::Left || edge == RulerEdge::Right;
        // Upright rulers count from the bottom, so values grow upward. Ticks run from the chosen
        // edge inward, and labels sit at fixed offsets from that edge.
        const int at = static_cast<int>(std::nearbyint(upright ? H - t.offset : t.offset));
        const int len = t.length;
        int lx = 0, ly = 0;
        switch (edge) {
        case RulerEdge::Top:
            c.MoveTo(at, 1);
            c.LineTo(at, len);
            lx = at - 3;
            ly = 8;
            break;
        case RulerEdge::Bottom:
            c.MoveTo(at, H);
            c.LineTo(at, H - len);
            lx = at - 3;
            ly = H - 20;
            break;
        case RulerEdge::Left:
            c.MoveTo(1, at);
            c.LineTo(len, at);
            lx = 8;
            ly = at - 10;
            break;
        case RulerEdge::Right:
            c.MoveTo(W, at);
            c.LineTo(W - len, at);
            lx = W - 31;
            ly = at - 10;
            break;
        }
        // A label that the ruler's ends would cut is left out, its tick kept: cut short, "1500"
        // would read as "150".
        if (t.labelled && lx >= 0 && ly >= 0 && lx + c.TextWidth(t.label) <= W &&
            ly + c.TextHeight(t.label) <= H) {
            c.Brush->Color = color;
            c.TextOut(lx, ly, t.label);
        }
    }
}

void PaintCentimetres(TCanvas& c, int W, int H, TColor color, RulerEdge edge) {
    // Millimetres are measured at the font's pixels per inch: 96 gives about 3.78 pixels a
    // millimetre. Every tenth tick is 8 long and labelled with its centimetre count, and every
    // fifth is 6 long.
    const double pixelsPerMm = TFont::PixelsPerInch / 25.4;
    const bool upright = edge == RulerEdge::Left || edge == RulerEdge::Right;
    const int length = upright ? H : W;
    std::vector<RulerTick> ticks;
    for (int mm = 0; mm * pixelsPerMm < length; ++mm) {
        const bool cm = mm % 10 == 0;
        ticks.push_back({mm * pixelsPerMm, double(mm),
                         cm            ? 8
                         : mm % 5 == 0 ? 6
                                       : 4,
                         cm, std::to_string(mm / 10)});
    }
    PaintRuler(c, W, H, color, edge, ticks);
}

// ---- TRulerControl -------------------------------------------------------------------------

TRulerControl::TRulerControl(TComponent* AOwner, const Traits& traits, double stop)
    : TGraphicControl(AOwner), fStop(stop), traits_(traits) {
    SetBounds(GetLeft(), GetTop(), traits.upright ? 33 : 200, traits.upright ? 200 : 33);
    SetColor(clYellow);
}

void TRulerControl::StoreStart(double Value) {
    fStart = Held(Value);
    // Start is kept below stop: a start at or past stop pushes stop to Held(start + gap).
    // StoreStop pushes start down the same way.
    if (fStart >= fStop) fStop = Held(fStart + traits_.gap);
    if (traits_.redrawOnRange) Refresh();
}

void TRulerControl::StoreStop(double Value) {
    fStop = Held(Value);
    if (fStop <= fStart) fStart = Held(fStop - traits_.gap);
    if (traits_.redrawOnRange) Refresh();
}

void TRulerControl::StoreBias(double Value) {
    if (Value == fBias) return;
    fBias = Value;
    Refresh();
}

void TRulerControl::StorePosition(int Value) {
    if (Value == fPosition) return;
    fPosition = Value;
    Invalidate();
}

void TRulerControl::StoreAlign(TAlign Value, TAlign first, TAlign second) {
    // Only alNone and the two aligns the caller allows are taken; any other value is ignored.
    if (Value != alNone && Value != first && Value != second) return;
    fRulerAlign = Value;
    SetAlign(Value);
}

void TRulerControl::SetUnitOfMeasure(TUnitOfMeasure Value) {
    if (Value == fUnitOfMeasure) return;
    fUnitOfMeasure = Value;
    Invalidate();
}

void TRulerControl::SetReverse(bool Value) {
    fReverse = Value;
    Refresh();
}

void TRulerControl::Refresh() {
    // Paints straight away rather than invalidating, and only while the control is visible.
    if (GetVisible()) Paint();
}

RulerScale TRulerControl::Scale() const {
    RulerScale s;
    s.start = fStart;
    s.stop = fStop;
    s.length = traits_.upright ? GetHeight() : GetWidth();
    s.zeroUnits = traits_.zeroUnits;
    s.labelSpacing = traits_.labelSpacing;
    s.factor = fFactor;
    s.bias = fBias;
    s.generalDigits = traits_.generalDigits;
    s.reverse = fReverse;
    return s;
}

void TRulerControl::Paint() {
    // fPosition 1 puts the ticks on the left or top edge; any other value puts them on the right
    // or bottom.
    const RulerEdge edge = traits_.upright ? (fPosition == 1 ? RulerEdge::Left : RulerEdge::Right)
                                           : (fPosition == 1 ? RulerEdge::Top : RulerEdge::Bottom);
    if (fUnitOfMeasure == umCentimetres)
        PaintCentimetres(*Canvas, GetWidth(), GetHeight(), GetColor(), edge);
    else
        PaintRuler(*Canvas, GetWidth(), GetHeight(), GetColor(), edge, RulerTicks(Scale()));
}
