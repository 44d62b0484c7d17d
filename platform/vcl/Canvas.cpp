/*
 * Draws on a canvas's 32-bit image with GDI-like pixel rules. Each operation asks Resolve for a
 * Target (image, origin, clip), draws, then reports the clip area through TouchAll. One-pixel
 * lines, rectangles, fills, flood fills, pixels and blits write words directly through
 * SurfacePixels, applying pen or copy raster modes themselves. Wide pens, ellipses, polygons,
 * rounded corners and text go through an aliased QPainter whose composition mode comes from the
 * pen mode. All coordinates given by callers are canvas coordinates and are shifted by the
 * target's origin, then clipped.
 */
#include "Graphics.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Rgb = std::uint32_t;
// Logical results are ORed with this so that inverting or masking never leaves a pixel with a
// cleared alpha byte.
constexpr Rgb kOpaque = 0xFF000000u;

// Combines one pen pixel with the destination pixel per pen mode. Worked for pmXor: dst 0xFF00FF00
// and pen 0xFFFFFFFF give 0x00FF00FF, and OR kOpaque gives 0xFFFF00FF.
Rgb combinePen(TPenMode mode, Rgb dst, Rgb pen) {
    switch (mode) {
    case pmBlack:
        return kOpaque;
    case pmWhite:
        return 0xFFFFFFFFu;
    case pmNop:
        return dst;
    case pmNot:
        return kOpaque | ~dst;
    case pmCopy:
        return pen;
    case pmNotCopy:
        return kOpaque | ~pen;
    case pmMask:
        return kOpaque | (dst & pen);
    case pmMerge:
        return kOpaque | dst | pen;
    case pmXor:
        return kOpaque | (dst ^ pen);
    case pmNotXor:
        return kOpaque | ~(dst ^ pen);
    }
    // Reached only for a value outside the listed modes; it is drawn as a plain copy.
    return pen;
}

// The raster operation of a blit, with the source already made opaque. SRCERASE keeps source bits
// where the destination's bits are clear.
Rgb combineRop(TCopyMode rop, Rgb dst, Rgb src) {
    switch (rop) {
    case SRCCOPY:
        return src;
    case SRCPAINT:
        return kOpaque | dst | src;
    case SRCAND:
        return kOpaque | (dst & src);
    case SRCINVERT:
        return kOpaque | (dst ^ src);
    case SRCERASE:
        return kOpaque | (src & ~dst);
    case NOTSRCCOPY:
        return kOpaque | ~src;
    case DSTINVERT:
        return kOpaque | ~dst;
    case BLACKNESS:
        return kOpaque;
    case WHITENESS:
        return 0xFFFFFFFFu;
    default:
        return src;
    }
}

// Modes with no Qt raster-op here, including pmCopy, pmBlack, pmWhite and pmNop, draw on the
// QPainter paths with plain source-over in the pen colour.
QPainter::CompositionMode compositionFor(TPenMode mode) {
    switch (mode) {
    case pmXor:
        return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case pmNot:
        return QPainter::RasterOp_NotDestination;
    case pmMask:
        return QPainter::RasterOp_SourceAndDestination;
    case pmMerge:
        return QPainter::RasterOp_SourceOrDestination;
    case pmNotCopy:
        return QPainter::RasterOp_NotSource;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Windows' cosmetic pen patterns (on, off, ... in pixels).
const std::vector<int>& dashPattern(TPenStyle style) {
    // An empty pattern means no dashing: every pixel is on.
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash:
        return dash;
    case psDot:
        return dot;
    case psDashDot:
        return dashDot;
    case psDashDotDot:
        return dashDotDot;
    default:
        return solid;
    }
}

} // namespace

// A QPainter on the canvas's target: clipped, translated to the canvas's origin, aliased.
class TCanvas::Painter : public QPainter {
public:
    // The clip is set before the translation, so it is in image pixels, while everything drawn
    // afterwards is in canvas coordinates.
    explicit Painter(const Target& t) : QPainter(t.image) {
        // Aliased drawing keeps every edge on whole pixels, consistent with the direct pixel
        // writes.
        setRenderHint(QPainter::Antialiasing, false);
        setRenderHint(QPainter::TextAntialiasing, false);
        setRenderHint(QPainter::SmoothPixmapTransform, false);
        setClipRect(
            QRect(t.clipLeft, t.clipTop, t.clipRight - t.clipLeft, t.clipBottom - t.clipTop));
        translate(t.originX, t.originY);
    }
};

TCanvas::TCanvas()
    : Pen(new TPen), Brush(new TBrush), Font(new TFont), pen_(Pen), brush_(Brush), font_(Font) {}

TCanvas::~TCanvas() = default;

// With no image, or a null one, the target is not usable; every caller then draws nothing.
bool TCanvas::Resolve(Target& t) {
    if (!image_ || image_->isNull()) return false;
    t.image = image_;
    t.originX = t.originY = 0;
    t.clipLeft = t.clipTop = 0;
    t.clipRight = image_->width();
    t.clipBottom = image_->height();
    return true;
}

// Reports the whole clip area, not only the pixels that changed, then runs OnChange if it is set.
void TCanvas::TouchAll(const Target& t) {
    Touched(t.clipLeft, t.clipTop, t.clipRight, t.clipBottom);
    if (OnChange) OnChange(this);
}

namespace {

// Pixel writes on a target, clipped.
struct SurfacePixels {
    // Holds a reference, so it must not outlive the Target it was made from.
    const TCanvas::Target& t;
    bool inside(int ix, int iy) const {
        return ix >= t.clipLeft && ix < t.clipRight && iy >= t.clipTop && iy < t.clipBottom;
    }
    // No bounds check and 4 bytes per pixel; callers clip before calling.
    Rgb* at(int ix, int iy) const { return reinterpret_cast<Rgb*>(t.image->scanLine(iy)) + ix; }
    // (x, y) in canvas coordinates.
    void put(int x, int y, Rgb rgb, TPenMode mode = pmCopy) const {
        // Clipping is done in image coordinates, after the origin shift.
        const int ix = x + t.originX, iy = y + t.originY;
        if (!inside(ix, iy)) return;
        Rgb* p = at(ix, iy);
        *p = combinePen(mode, *p, rgb);
    }
    // Fills the half-open box [l, r) x [tp, b) with no raster mode, clipped. Worked: with origin 0
    // and clip 0..100, fill(-5, 0, 10, 2) writes columns 0..9 of rows 0 and 1. An empty or
    // inverted box writes nothing, because of the max(0, ...) and the row loop.
    void fill(int l, int tp, int r, int b, Rgb rgb) const {
        l = std::max(l + t.originX, t.clipLeft);
        r = std::min(r + t.originX, t.clipRight);
        tp = std::max(tp + t.originY, t.clipTop);
        b = std::min(b + t.originY, t.clipBottom);
        for (int y = tp; y < b; ++y)
            std::fill(at(l, y), at(l, y) + std::max(0, r - l), rgb);
    }
};

} // namespace

// Bresenham line from (x0, y0) up to but not including (x1, y1), as GDI's LineTo leaves the last
// pixel. The dash pattern restarts on each call and advances one pixel per step. Gap pixels take
// the brush colour unless the brush is bsClear.
void TCanvas::PlotLine(const Target& t, int x0, int y0, int x1, int y1) {
    const SurfacePixels px{t};
    const Rgb color = ColorToQRgb(Pen->Color);
    const auto& pattern = dashPattern(Pen->Style);
    const bool opaqueGaps = Brush->Style != bsClear;
    const Rgb gapColor = ColorToQRgb(Brush->Color);
    // patLeft counts the pixels left in the current on or off segment. An even patIndex means on.
    int patIndex = 0, patLeft = pattern.empty() ? 0 : pattern[0];
    // dy is kept negative so that one error term covers all octants.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Worked for (0,0) to (3,1): dx 3, dy -1, err 2. It plots (0,0), then (1,0), then (2,1), and
    // stops when x and y reach (3,1).
    int err = dx + dy;
    int x = x0, y = y0;
    // A zero-length line plots nothing.
    while (x != x1 || y != y1) {
        bool on = true;
        if (!pattern.empty()) {
            // With the dash pattern {18, 6}, pixels 0-17 are on, 18-23 are off, and the cycle
            // repeats.
            on = (patIndex % 2) == 0;
            if (--patLeft == 0) {
                patIndex = (patIndex + 1) % int(pattern.size());
                patLeft = pattern[size_t(patIndex)];
            }
        }
        // Only on pixels use the pen mode; gap pixels are a plain copy.
        if (on)
            px.put(x, y, color, Pen->Mode);
        else if (opaqueGaps)
            px.put(x, y, gapColor);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// One-pixel pens follow PlotLine's pattern, mode and half-open end. Wider pens draw a solid line
// through QPainter, with round caps that reach the end point. PenPos moves even when nothing is
// drawn, for psClear or no image.
void TCanvas::LineTo(int x, int y) {
    Target t;
    if (Pen->Style != psClear && Resolve(t)) {
        if (Pen->Width <= 1) {
            PlotLine(t, PenPos.x, PenPos.y, x, y);
        } else {
            Painter p(t);
            QPen pen(QColor::fromRgb(ColorToQRgb(Pen->Color)), Pen->Width, Qt::SolidLine,
                     Qt::RoundCap, Qt::RoundJoin);
            p.setCompositionMode(compositionFor(Pen->Mode));
            p.setPen(pen);
            p.drawLine(PenPos.x, PenPos.y, x, y);
        }
        TouchAll(t);
    }
    PenPos = {x, y};
}

// Each segment leaves out its end point, so every inner vertex is drawn once, by the following
// segment. PenPos is restored afterwards, so it does not move, unlike with LineTo.
void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    const TPoint keep = PenPos;
    MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].x, points[i].y);
    PenPos = keep;
}

// Covers [x1, x2) x [y1, y2) after ordering the corners. A one-pixel outline lies on the inner
// edge of that box and the brush fills the inside.
void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    Target t;
    if (!Resolve(t)) return;
    const SurfacePixels px{t};
    const bool fill = Brush->Style != bsClear;
    const Rgb fillColor = ColorToQRgb(Brush->Color);
    if (Pen->Style == psClear) {
        // Without a pen the rectangle is one pixel smaller each way, as Windows draws it.
        if (fill) px.fill(x1, y1, x2 - 1, y2 - 1, fillColor);
    } else if (Pen->Width <= 1) {
        // The fill stays inside the outline's ring, so no pixel is written by both.
        if (fill) px.fill(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fillColor);
        // At one pixel wide or high the four sides would overlap. A block written once per pixel
        // keeps modes like pmXor from cancelling themselves.
        if (x2 - x1 == 1 || y2 - y1 == 1) {
            for (int y = y1; y < y2; ++y)
                for (int x = x1; x < x2; ++x)
                    px.put(x, y, ColorToQRgb(Pen->Color), Pen->Mode);
        } else if (x2 > x1 && y2 > y1) {
            // Each side stops short of its end point, so each corner is written exactly once, by
            // the side that starts there.
            PlotLine(t, x1, y1, x2 - 1, y1);
            PlotLine(t, x2 - 1, y1, x2 - 1, y2 - 1);
            PlotLine(t, x2 - 1, y2 - 1, x1, y2 - 1);
            PlotLine(t, x1, y2 - 1, x1, y1);
        }
    } else {
        Painter p(t);
        p.setCompositionMode(compositionFor(Pen->Mode));
        p.setPen(QPen(QColor::fromRgb(ColorToQRgb(Pen->Color)), Pen->Width, Qt::SolidLine,
                      Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(fill ? QBrush(QColor::fromRgb(fillColor)) : QBrush(Qt::NoBrush));
        // QRect with width w-1 over a stroke centred on the path; a wide pen spreads to both sides
        // of the box's edge.
        p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }
    TouchAll(t);
}

// Half-open, uses the brush only, and draws nothing for bsClear.
void TCanvas::FillRect(const TRect& r) {
    Target t;
    if (Brush->Style == bsClear || !Resolve(t)) return;
    SurfacePixels{t}.fill(r.Left, r.Top, r.Right, r.Bottom, ColorToQRgb(Brush->Color));
    TouchAll(t);
}

// A one-pixel border inside r in the brush colour. The pen is not used and the brush style is not
// checked.
void TCanvas::FrameRect(const TRect& r) {
    Target t;
    if (r.IsEmpty() || !Resolve(t)) return;
    const SurfacePixels px{t};
    const Rgb c = ColorToQRgb(Brush->Color);
    px.fill(r.Left, r.Top, r.Right, r.Top + 1, c);
    px.fill(r.Left, r.Bottom - 1, r.Right, r.Bottom, c);
    px.fill(r.Left, r.Top, r.Left + 1, r.Bottom, c);
    px.fill(r.Right - 1, r.Top, r.Right, r.Bottom, c);
    TouchAll(t);
}

namespace {

// Qt measures dash lengths in pen widths, so the pixel pattern is divided by the width. Worked:
// width 3 turns {18, 6} into {6, 2} widths, which is still 18 and 6 pixels.
void setupShape(QPainter& p, const TPen& pen, const TBrush& brush) {
    if (pen.GetStyle() == psClear) {
        p.setPen(Qt::NoPen);
    } else {
        QPen qp(QColor::fromRgb(ColorToQRgb(pen.GetColor())), std::max(1, pen.GetWidth()));
        const auto& pattern = dashPattern(pen.GetStyle());
        if (!pattern.empty()) {
            QList<qreal> dashes;
            for (int v : pattern)
                dashes << qreal(v) / std::max(1, pen.GetWidth());
            qp.setDashPattern(dashes);
        }
        p.setPen(qp);
    }
    // The composition mode also applies to the brush fill.
    p.setCompositionMode(compositionFor(pen.GetMode()));
    p.setBrush(brush.GetStyle() == bsClear
                   ? QBrush(Qt::NoBrush)
                   : QBrush(QColor::fromRgb(ColorToQRgb(brush.GetColor()))));
}

} // namespace

// The painter is scoped so that it finishes drawing before TouchAll notifies listeners.
void TCanvas::DrawShape(const std::function<void(QPainter&)>& draw) {
    Target t;
    if (!Resolve(t)) return;
    {
        Painter p(t);
        setupShape(p, *Pen, *Brush);
        draw(p);
    }
    TouchAll(t);
}

// The shape's box, right and bottom edges left out, as Qt's aliased shapes cover it.
static QRect shapeBox(int x1, int y1, int x2, int y2) {
    // Worked: (0, 0, 10, 6) gives QRect(0, 0, 9, 5), which Qt's aliased one-pixel outline covers
    // as columns 0..9 and rows 0..5. The corners may come in either order.
    return QRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) - 1, std::abs(y2 - y1) - 1);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (Pen->Style == psClear && Brush->Style != bsClear) {
        // Without a pen GDI fills one pixel less each way. Qt's bare fill would round its top
        // and left edges differently from the others; an outline in the brush colour keeps
        // the shape symmetric.
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        // Below 2 pixels each way nothing is left once the box shrinks by one.
        if (x2 - x1 < 2 || y2 - y1 < 2) return;
        DrawShape([&](QPainter& p) {
            p.setPen(QPen(QColor::fromRgb(ColorToQRgb(Brush->Color)), 1));
            // The box is passed shrunk by one, and shapeBox drops one more, so pixels x1..x2-2 are
            // covered.
            p.drawEllipse(shapeBox(x1, y1, x2 - 1, y2 - 1));
        });
        return;
    }
    DrawShape([&](QPainter& p) { p.drawEllipse(shapeBox(x1, y1, x2, y2)); });
}

// The corner ellipse is clamped to the rectangle. The direct pixel path is used only for a solid
// one-pixel pmCopy pen with corners of at least 2 x 2. Everything else goes to Qt with radii of
// half ew and eh.
void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int ew, int eh) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int w = x2 - x1, h = y2 - y1;
    ew = std::min(std::abs(ew), w);
    eh = std::min(std::abs(eh), h);
    Target t;
    const bool plainPen = Pen->Style == psSolid && Pen->Width <= 1 && Pen->Mode == pmCopy;
    if (!plainPen || ew < 2 || eh < 2) {
        DrawShape(
            [&](QPainter& p) { p.drawRoundedRect(shapeBox(x1, y1, x2, y2), ew / 2.0, eh / 2.0); });
        return;
    }
    if (!Resolve(t)) return;
    // As GDI builds it: the four quarters of the corner ellipse, straight edges between them
    // and the inside filled, so that the corners mirror each other exactly (Qt's own rounded
    // rectangle rounds its right and bottom arcs differently from its left and top ones).
    QImage corner(ew, eh, QImage::Format_ARGB32);
    corner.fill(Qt::transparent);
    {
        QPainter p(&corner);
        setupShape(p, *Pen, *Brush);
        p.drawEllipse(shapeBox(0, 0, ew, eh));
    }
    const SurfacePixels px{t};
    const bool fill = Brush->Style != bsClear;
    const Rgb penColor = ColorToQRgb(Pen->Color), fillColor = ColorToQRgb(Brush->Color);
    // Worked: ew 7 gives cw 3. Columns x1..x1+2 and x2-3..x2-1 come from the corner image, and the
    // columns between get straight edges.
    const int cw = ew / 2, ch = eh / 2;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const bool left = x < x1 + cw, right = x >= x2 - cw;
            const bool top = y < y1 + ch, bottom = y >= y2 - ch;
            if ((left || right) && (top || bottom)) {
                // Right and bottom quarters read the far side of the image: x = x2-1 gives cx =
                // ew-1, so the corners mirror each other.
                const int cx = left ? x - x1 : ew - (x2 - x);
                const int cy = top ? y - y1 : eh - (y2 - y);
                const QRgb c = corner.pixel(cx, cy);
                // Transparent pixels outside the ellipse leave the destination as it was.
                if (qAlpha(c) == 255) px.put(x, y, kOpaque | c);
            } else if (x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1) {
                px.put(x, y, penColor);
            } else if (fill) {
                px.put(x, y, fillColor);
            }
        }
    TouchAll(t);
}

// Qt closes the polygon, and overlaps are filled by the odd-even rule. No points draws nothing.
void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    DrawShape([&](QPainter& p) {
        QPolygon poly;
        for (const auto& pt : points)
            poly << QPoint(pt.x, pt.y);
        p.drawPolygon(poly, Qt::OddEvenFill);
    });
}

// Scanline flood fill with an explicit stack. fsSurface fills the connected pixels equal to color;
// the other style fills the connected pixels that differ from it, bounded by it. Pixel words are
// compared exactly, and the brush colour is written with no style or mode.
void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
    Target t;
    if (!Resolve(t)) return;
    const SurfacePixels px{t};
    const int w = t.clipRight - t.clipLeft, h = t.clipBottom - t.clipTop;
    const int sx = x + t.originX, sy = y + t.originY;
    // A start point outside the clip fills nothing.
    if (!px.inside(sx, sy) || w <= 0 || h <= 0) return;
    const Rgb key = ColorToQRgb(color);
    const Rgb fill = ColorToQRgb(Brush->Color);
    auto matches = [&](int ix, int iy) {
        const bool same = *px.at(ix, iy) == key;
        return style == fsSurface ? same : !same;
    };
    // The seen map is what ends the fill when the fill colour itself matches, such as fsSurface
    // filling with the key colour.
    if (!matches(sx, sy)) return;
    // One byte per clip pixel, indexed from the clip's top-left.
    std::vector<std::uint8_t> seen(size_t(w) * size_t(h), 0);
    auto mark = [&](int ix, int iy) -> std::uint8_t& {
        return seen[size_t(iy - t.clipTop) * size_t(w) + size_t(ix - t.clipLeft)];
    };
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        stack.pop_back();
        // A pixel can be pushed several times before it is filled; later copies are dropped here.
        if (mark(cx, cy) || !matches(cx, cy)) continue;
        int l = cx, r = cx;
        while (l - 1 >= t.clipLeft && !mark(l - 1, cy) && matches(l - 1, cy))
            --l;
        while (r + 1 < t.clipRight && !mark(r + 1, cy) && matches(r + 1, cy))
            ++r;
        for (int ix = l; ix <= r; ++ix) {
            mark(ix, cy) = 1;
            *px.at(ix, cy) = fill;
        }
        // Every matching unfilled pixel above and below the run is pushed, so each new run is
        // found from whichever pixel pops first.
        for (int ny : {cy - 1, cy + 1}) {
            if (ny < t.clipTop || ny >= t.clipBottom) continue;
            for (int ix = l; ix <= r; ++ix)
                if (!mark(ix, ny) && matches(ix, ny)) stack.emplace_back(ix, ny);
        }
    }
    TouchAll(t);
}

// ---- text ----------------------------------------------------------------------------------

void TCanvas::DrawTextLine(const Target&, QPainter& p, int x, int y, const QString& s,
                           bool opaque) {
    const QFont f = Font->ToQFont();
    const QFontMetrics fm(f);
    p.save();
    p.translate(x, y);
    // Orientation is in tenths of a degree, counter-clockwise. With y pointing down that is a
    // negative Qt angle: 900 rotates by -90, so the text runs upward.
    if (Font->Orientation != 0) p.rotate(-Font->Orientation / 10.0);
    // The background box is one line high and as wide as the text, and it turns with the text.
    if (opaque)
        p.fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()),
                   QColor::fromRgb(ColorToQRgb(Brush->Color)));
    p.setFont(f);
    p.setPen(QColor::fromRgb(ColorToQRgb(Font->Color)));
    // y is the top of the line's cell; the baseline lies at the ascent below it.
    p.drawText(0, fm.ascent(), s);
    p.restore();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    Target t;
    if (Resolve(t)) {
        {
            Painter p(t);
            DrawTextLine(t, p, x, y, QString::fromStdString(text), Brush->Style != bsClear);
        }
        TouchAll(t);
    }
    // PenPos advances by the text width even when nothing was drawn.
    PenPos = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    Target t;
    if (!Resolve(t)) return;
    {
        Painter p(t);
        // Text and background are clipped to r. The brush fills all of r, so the line itself is
        // drawn without its own background.
        p.setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
        if (Brush->Style != bsClear)
            p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                       QColor::fromRgb(ColorToQRgb(Brush->Color)));
        DrawTextLine(t, p, x, y, QString::fromStdString(text), false);
    }
    TouchAll(t);
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(Font->ToQFont()).horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string& text) const {
    (void)text;
    // One line height for the font, whatever the text.
    return QFontMetrics(Font->ToQFont()).height();
}

int TCanvas::AverageCharWidth() const {
    return QFontMetrics(Font->ToQFont()).averageCharWidth();
}

namespace {

// Worked: "Save && &Exit&" becomes "Save & Exit". A trailing lone "&" is dropped and no underline
// is drawn.
QString stripPrefixes(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size())
            ++i; // "&&" is one "&", "&x" is x underlined
        else if (s[i] == '&')
            continue;
        out += s[i];
    }
    return out;
}

// Tab stops fall every 8 characters of the output. Worked: "ab\tc" becomes "ab", six spaces, then
// "c". The do loop always adds at least one space.
QString expandTabs(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (c == '\t') {
            do
                out += ' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// Greedy wrapping by whole words. A word that would overflow starts the next line with its leading
// spaces removed. A single word wider than width stays unbroken on its own line, and an empty
// input gives one empty line.
QStringList wrapLine(const QString& line, const QFontMetrics& fm, int width) {
    QStringList lines;
    QString current;
    int pos = 0;
    while (pos < line.size()) {
        // A word with the spaces before it.
        int end = pos;
        while (end < line.size() && line[end] == ' ')
            ++end;
        while (end < line.size() && line[end] != ' ')
            ++end;
        const QString piece = line.mid(pos, end - pos);
        if (!current.isEmpty() && fm.horizontalAdvance(current + piece) > width) {
            lines << current;
            current = piece.trimmed();
        } else {
            current += piece;
        }
        pos = end;
    }
    lines << current;
    return lines;
}

} // namespace

// Returns the text height, line count times line height. With DT_CALCRECT it only sets r's right
// and bottom to the measured size. Unless DT_NOPREFIX is given, "&" prefixes are removed first.
int TCanvas::DrawText(const std::string& text, TRect& r, unsigned format) {
    const QFont f = Font->ToQFont();
    const QFontMetrics fm(f);
    QString s = QString::fromStdString(text);
    if (!(format & DT_NOPREFIX)) s = stripPrefixes(s);
    if (format & DT_EXPANDTABS) s = expandTabs(s);
    QStringList lines;
    if (format & DT_SINGLELINE) {
        // On a single line, line breaks become spaces.
        s.replace('\r', ' ').replace('\n', ' ');
        lines << s;
    } else {
        for (QString line : s.split('\n')) {
            // Drops the "\r" of "\r\n" line ends.
            if (line.endsWith('\r')) line.chop(1);
            if (format & DT_WORDBREAK)
                lines << wrapLine(line, fm, r.Width());
            else
                lines << line;
        }
    }
    const int lineHeight = fm.height();
    const int total = lineHeight * int(lines.size());
    int widest = 0;
    for (const auto& l : lines)
        widest = std::max(widest, fm.horizontalAdvance(l));
    if (format & DT_CALCRECT) {
        r.Right = r.Left + widest;
        r.Bottom = r.Top + total;
        return total;
    }
    int y = r.Top;
    // Vertical placement applies to DT_SINGLELINE only; several lines start at r.Top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = r.Top + (r.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = r.Bottom - lineHeight;
    }
    Target t;
    // Without an image the height is still returned.
    if (!Resolve(t)) return total;
    {
        Painter p(t);
        if (!(format & DT_NOCLIP))
            p.setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
        for (const auto& l : lines) {
            const int w = fm.horizontalAdvance(l);
            int x = r.Left;
            // Worked: r from 0 to 100 and a 30-pixel line give x = 35.
            if (format & DT_CENTER)
                x = (r.Left + r.Right - w) / 2;
            else if (format & DT_RIGHT)
                x = r.Right - w;
            // When the brush is not bsClear, each line gets its own background, only as wide as
            // the line.
            DrawTextLine(t, p, x, y, l, Brush->Style != bsClear);
            y += lineHeight;
        }
    }
    TouchAll(t);
    return total;
}

// ---- pixels and copies ---------------------------------------------------------------------

TColor TCanvas::GetPixel(int x, int y) {
    Target t;
    // CLR_INVALID for no image or a point outside the clip.
    if (!Resolve(t)) return CLR_INVALID;
    const SurfacePixels px{t};
    const int ix = x + t.originX, iy = y + t.originY;
    if (!px.inside(ix, iy)) return CLR_INVALID;
    return QRgbToColor(*px.at(ix, iy));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    Target t;
    if (!Resolve(t)) return;
    SurfacePixels{t}.put(x, y, ColorToQRgb(color));
    // The single pixel is reported as touched even when put clipped it away.
    Touched(x + t.originX, y + t.originY, x + t.originX + 1, y + t.originY + 1);
    if (OnChange) OnChange(this);
}

namespace {

// Copies src (its rectangle sx, sy, sw, sh) onto the target's (x, y, w, h), nearest pixel,
// combining with rop; pixels equal to `key` are skipped when `keyed`.
void blit(const TCanvas::Target& t, int x, int y, int w, int h, const QImage& src, int sx, int sy,
          int sw, int sh, TCopyMode rop, bool keyed, Rgb key) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    const SurfacePixels px{t};
    // A 1:1 SRCCOPY without a key copies whole rows with memcpy.
    const bool plain = rop == SRCCOPY && !keyed && w == sw && h == sh;
    const bool copy = rop == SRCCOPY;
    // The source column of every destination column, worked out once.
    std::vector<int> columns;
    if (!plain) {
        columns.resize(size_t(w));
        for (int dx = 0; dx < w; ++dx)
            columns[size_t(dx)] = sx + int((2LL * dx + 1) * sw / (2LL * w));
    }
    for (int dy = 0; dy < h; ++dy) {
        const int iy = y + dy + t.originY;
        if (iy < t.clipTop || iy >= t.clipBottom) continue;
        const int srcY = sy + int((2LL * dy + 1) * sh / (2LL * h));
        if (srcY < 0 || srcY >= src.height()) continue;
        const Rgb* srow = reinterpret_cast<const Rgb*>(src.constScanLine(srcY));
        const int ixFirst = std::max(x + t.originX, t.clipLeft);
        const int ixEnd = std::min(x + w + t.originX, t.clipRight);
        if (plain) {
            // The common case, a 1:1 copy: whole rows.
            int from = ixFirst, to = ixEnd;
            // The source column is ix + off; from and to keep that column inside the source row.
            const int off = sx - (x + t.originX);
            from = std::max(from, -off);
            to = std::min(to, src.width() - off);
            // 4 bytes per pixel.
            if (to > from) std::memcpy(px.at(from, iy), srow + from + off, size_t(to - from) * 4);
            continue;
        }
        // Indexed by image column, so ix is used directly.
        Rgb* drow = px.at(0, iy);
        for (int ix = ixFirst; ix < ixEnd; ++ix) {
            // The table is indexed by the offset from the destination's left edge.
            const int srcX = columns[size_t(ix - t.originX - x)];
            if (srcX < 0 || srcX >= src.width()) continue;
            // The source is read as opaque before the key test and the combination.
            const Rgb s = srow[srcX] | kOpaque;
            if (keyed && s == key) continue;
            drow[ix] = copy ? s : combineRop(rop, drow[ix], s);
        }
    }
}

} // namespace

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    // An unscaled draw at the graphic's own size.
    StretchDraw(Bounds(x, y, graphic->GetWidth(), graphic->GetHeight()), graphic);
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic* graphic) {
    Target t;
    if (!graphic || graphic->Empty() || !Resolve(t)) return;
    // Converted so that each pixel is one 32-bit word, as blit reads it.
    const QImage img = graphic->ToImage().convertToFormat(QImage::Format_RGB32);
    const bool keyed = graphic->Transparent;
    const Rgb key = keyed ? ColorToQRgb(graphic->GetTransparentColor()) : 0;
    blit(t, r.Left, r.Top, r.Width(), r.Height(), img, 0, 0, img.width(), img.height(),
         keyed ? SRCCOPY : CopyMode, keyed, key);
    TouchAll(t);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
    StretchBlt(this, dest.Left, dest.Top, dest.Width(), dest.Height(), source, src.Left, src.Top,
               src.Width(), src.Height(), CopyMode);
}

void TCanvas::StretchBlt(TCanvas* dst, int x, int y, int w, int h, TCanvas* src, int sx, int sy,
                         int sw, int sh, TCopyMode rop) {
    Target dt;
    if (!dst || !dst->Resolve(dt)) return;
    // BLACKNESS, WHITENESS and DSTINVERT, and any call with no source, combine each clipped
    // destination pixel with a source of 0.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || !src) {
        const SurfacePixels px{dt};
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) {
                const int ix = xx + dt.originX, iy = yy + dt.originY;
                if (!px.inside(ix, iy)) continue;
                Rgb* d = px.at(ix, iy);
                *d = combineRop(rop, *d, 0);
            }
        dst->TouchAll(dt);
        return;
    }
    Target st;
    if (!src->Resolve(st)) return;
    // Only the part of the source the source canvas may reach, in the source image's terms.
    const int l = std::max(sx + st.originX, st.clipLeft),
              tp = std::max(sy + st.originY, st.clipTop);
    const int r = std::min(sx + sw + st.originX, st.clipRight);
    const int b = std::min(sy + sh + st.originY, st.clipBottom);
    // Nothing of the source is reachable, so nothing is drawn and nothing is reported.
    if (r <= l || b <= tp) return;
    // A copy first: source and destination may be the same image.
    const QImage part = st.image->copy(l, tp, r - l, b - tp);
    // Keep the mapping of the full source rectangle while reading only its visible part.
    blit(dt, x, y, w, h, part, sx + st.originX - l, sy + st.originY - tp, sw, sh, rop, false, 0);
    dst->TouchAll(dt);
}
