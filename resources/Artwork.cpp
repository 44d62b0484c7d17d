/*
 * Paints the program's pictures pixel by pixel into 32-bit RGB images, except the hand cursor,
 * which is a QPainter path on a transparent ARGB image. The two key pictures share key(), a framed
 * vertical gradient, and the colour blends throughout go through mix(). Slider thumbs are
 * described once in the static Thumbs() table. ThumbPicture and ThumbMask both ask inShape() for
 * each pixel, so a picture and its mask agree on which pixels belong to the thumb.
 */
#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace artwork {

namespace {

QRgb rgb(int r, int g, int b) {
    return qRgb(r, g, b);
}

// Linear blend per channel, where t = 0 gives a and t = 1 gives b, rounded to the nearest value;
// halfway between black and white gives lround(127.5) = 128.
QColor mix(QColor a, QColor b, double t) {
    return QColor::fromRgb(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                           int(std::lround(a.green() + (b.green() - a.green()) * t)),
                           int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

// A key face inside a one-pixel frame: the frame colour fills the rectangle and the corner
// pixels next to it, so the face looks rounded.
QImage key(int width, int height, QRgb frame, QColor top, QColor bottom, QColor shine) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(frame);
    for (int y = 1; y < height - 1; ++y) {
        // t runs from 0 at row 1 to 1 at row height − 2, which for height 22 is (y − 1) / 19.
        // Heights of 3 or less would divide by zero, so they use the top colour instead.
        const double t = height > 3 ? double(y - 1) / (height - 3) : 0.0;
        const QRgb c = (y == 1 ? shine : mix(top, bottom, t)).rgb();
        for (int x = 1; x < width - 1; ++x)
            img.setPixel(x, y, c);
    }
    // Round the four corners of the face.
    for (auto [x, y] : {std::pair{1, 1}, {width - 2, 1}, {1, height - 2}, {width - 2, height - 2}})
        img.setPixel(x, y, frame);
    return img;
}

} // namespace

QImage BlueKey(int width, bool down) {
    if (down)
        return key(width, 22, rgb(0, 0, 55), QColor(120, 180, 245), QColor(60, 125, 215),
                   QColor(190, 225, 255));
    return key(width, 22, rgb(0, 0, 55), QColor(40, 75, 150), QColor(12, 35, 95),
               QColor(90, 125, 190));
}

QImage GreyKey() {
    return key(135, 17, rgb(64, 64, 64), QColor(200, 200, 200), QColor(150, 150, 150),
               QColor(235, 235, 235));
}

QImage Backdrop(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    const QColor top(8, 24, 60), bottom(20, 64, 116);
    for (int y = 0; y < height; ++y) {
        const QRgb c = mix(top, bottom, height > 1 ? double(y) / (height - 1) : 0.0).rgb();
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = c;
    }
    // Three slow-Morse traces along the bottom edge, under whatever the form writes above.
    const int rows[3] = {height - 34, height - 22, height - 10};
    const char* patterns[3] = {"1110111010100", "1010111011100", "1110101110100"};
    for (int t = 0; t < 3; ++t) {
        const int len = int(std::strlen(patterns[t]));
        for (int x = 0; x < width; ++x) {
            // Each pattern character covers a 9-pixel run of x, and the pattern repeats along the
            // width. At x = 20 the run is 2, and a column is lit only where its character is '1'.
            if (patterns[t][(x / 9) % len] != '1') continue;
            for (int dy = -1; dy <= 1; ++dy) {
                // Odd runs sit one pixel lower, so the trace steps up and down. Each lit column is
                // three pixels thick, and rows outside the image are skipped.
                const int y = rows[t] + dy + (x / 9) % 2;
                if (y < 0 || y >= height) continue;
                // The centre line moves 55% of the way toward yellow and its two neighbours 25%,
                // so the trace blends with the gradient beneath rather than covering it.
                const QColor c = mix(QColor(img.pixel(x, y)), QColor(255, 230, 90), dy == 0 ? 0.55 : 0.25);
                img.setPixel(x, y, c.rgb());
            }
        }
    }
    return img;
}

QImage Led() {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(rgb(192, 192, 192));
    // A centre of 7.5 makes the disc symmetric over pixels 0..15. Radius 6.6 reaches pixels 1..14,
    // leaving pixels 0 and 15 free for the ring.
    const double c = 7.5;
    auto inside = [&](int x, int y) { return std::hypot(x - c, y - c) <= 6.6; };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (inside(x, y)) {
                img.setPixel(x, y, rgb(0, 255, 0));
            } else if ((x > 0 && inside(x - 1, y)) || (x < 15 && inside(x + 1, y)) ||
                       (y > 0 && inside(x, y - 1)) || (y < 15 && inside(x, y + 1))) {
                // Every disc pixel's four neighbours are disc or ring: the ring closes the disc
                // for a surface fill.
                img.setPixel(x, y, rgb(0, 0, 0));
            }
        }
    // The highlight: an arc on the upper left, inside the disc, clear of the ring.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = x - c, dy = y - c;
            const double r = std::hypot(dx, dy);
            // The angle is measured anticlockwise from +x with y flipped up, so 120° to 215° runs
            // from upper left round to lower left. Radius 4.0 to 5.1 keeps the arc well inside the
            // disc edge at 6.6.
            const double angle = std::atan2(-dy, dx) * 180.0 / M_PI; // anticlockwise, y up
            if (r >= 4.0 && r <= 5.1 && angle >= 120.0 && angle <= 215.0)
                img.setPixel(x, y, rgb(255, 255, 255));
        }
    return img;
}

const std::vector<Thumb>& Thumbs() {
    // Built once, on the first call. Each entry gives the picture width, picture height, mask
    // height and shape.
    static const std::vector<Thumb> thumbs{
        {"Bar1", 5, 10, 10, ThumbShape::Bar},
        {"Bar2", 6, 12, 12, ThumbShape::Bar},
        {"Bar3", 10, 5, 5, ThumbShape::Bar},
        {"Bar4", 12, 6, 6, ThumbShape::Bar},
        {"Circle1", 8, 8, 8, ThumbShape::Disc},
        {"Square1", 8, 8, 8, ThumbShape::Square},
        {"Diamond1", 8, 8, 8, ThumbShape::Diamond},
        {"Diamond2", 12, 12, 12, ThumbShape::Diamond},
        {"Diamond3", 9, 9, 9, ThumbShape::Diamond},
        {"Diamond4", 11, 11, 11, ThumbShape::Diamond},
        {"StdDown", 13, 26, 27, ThumbShape::PointDown},
        {"StdUp", 13, 26, 26, ThumbShape::PointUp},
        {"StdVBar", 13, 26, 26, ThumbShape::Block},
        {"StdUpDown", 13, 26, 26, ThumbShape::PointUpDown},
        {"StdLeft", 26, 12, 12, ThumbShape::PointLeft},
        {"StdRight", 26, 12, 12, ThumbShape::PointRight},
        {"StdHBar", 26, 13, 13, ThumbShape::Block},
        {"StdLeftRight", 26, 12, 12, ThumbShape::PointLeftRight},
    };
    return thumbs;
}

namespace {

// Whether (x, y) lies in the thumb's shape.
bool inShape(const Thumb& t, int x, int y) {
    const int w = t.width, h = t.height;
    // Out-of-range points count as outside, which lets ThumbPicture probe neighbours beyond the
    // image edge.
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    auto corner = [&] { return (x == 0 || x == w - 1) && (y == 0 || y == h - 1); };
    // Distance into a pointed end: how far the point narrows the block at this row or column.
    auto pointed = [](int along, int length, int across, int breadth) {
        // Example: PointDown 13 × 26 gives tip 7. Rows 0..18 are full width, and row 19 (depth 0,
        // half 6) still keeps all 13 columns. Each later row loses one column per side, until row
        // 25 keeps only column 6.
        const int tip = breadth / 2 + 1; // the point is as long as half the breadth
        if (along < length - tip) return true;
        const int depth = along - (length - tip);   // 0 at the base of the point
        const int half = (breadth - 1) / 2 - depth; // half width left at this depth
        const int centre = (breadth - 1) / 2;
        // With an even breadth, the second test also admits the column just past the centre, so
        // the point narrows from two middle pixels.
        return std::abs(across - centre) <= half ||
               (breadth % 2 == 0 && std::abs(across - centre - 1) <= half);
    };
    switch (t.shape) {
    case ThumbShape::Bar:
    case ThumbShape::Block:
        return !corner();
    case ThumbShape::Square:
        return true;
    case ThumbShape::Disc:
        return std::hypot(x - (w - 1) / 2.0, y - (h - 1) / 2.0) <= w / 2.0 - 0.2;
    case ThumbShape::Diamond:
        // A normalised diamond: the horizontal and vertical distances from the centre, each taken
        // as a fraction of its half size, must sum to at most 1.
        return std::abs(x - (w - 1) / 2.0) / (w / 2.0) + std::abs(y - (h - 1) / 2.0) / (h / 2.0) <=
               1.0;
    case ThumbShape::PointDown:
        return pointed(y, h, x, w);
    case ThumbShape::PointUp:
        return pointed(h - 1 - y, h, x, w);
    case ThumbShape::PointUpDown:
        // Each half must pass two tests: the point toward its own end, and the opposite point's
        // test with the coordinate shifted by half the length.
        return y < h / 2 ? pointed(h - 1 - y, h, x, w) && pointed(y + h / 2, h, x, w)
                         : pointed(y, h, x, w) && pointed(h - 1 - y + h / 2, h, x, w);
    case ThumbShape::PointRight:
        return pointed(x, w, y, h);
    case ThumbShape::PointLeft:
        return pointed(w - 1 - x, w, y, h);
    case ThumbShape::PointLeftRight:
        return x < w / 2 ? pointed(w - 1 - x, w, y, h) && pointed(x + w / 2, w, y, h)
                         : pointed(x, w, y, h) && pointed(w - 1 - x + w / 2, w, y, h);
    }
    return false;
}

} // namespace

QImage ThumbPicture(const Thumb& t) {
    QImage img(t.width, t.height, QImage::Format_RGB32);
    img.fill(rgb(0, 0, 0));
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            if (!inShape(t, x, y)) continue;
            QRgb c = rgb(192, 192, 192);
            // The tests run in this order, so a pixel on both a lower-right and an upper-left edge
            // gets black rather than white; the top-right pixel of a square is one such pixel. The
            // grey line sits one pixel inside the black one.
            if (!inShape(t, x + 1, y) || !inShape(t, x, y + 1))
                c = rgb(0, 0, 0);
            else if (!inShape(t, x - 1, y) || !inShape(t, x, y - 1))
                c = rgb(255, 255, 255);
            else if (!inShape(t, x + 2, y) || !inShape(t, x, y + 2))
                c = rgb(128, 128, 128);
            img.setPixel(x, y, c);
        }
    return img;
}

QImage ThumbMask(const Thumb& t) {
    // Rows from height up to maskHeight are never in the shape, so they stay white.
    QImage img(t.width, t.maskHeight, QImage::Format_RGB32);
    img.fill(rgb(255, 255, 255));
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if (inShape(t, x, y)) img.setPixel(x, y, rgb(0, 0, 0));
    return img;
}

QImage HandPointer() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // With antialiasing off the outline lands on whole pixels, so pixels hold only the black pen,
    // the white fill or transparency.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath hand;
    // Index finger up from the palm, three folded fingers, the thumb on the left.
    hand.moveTo(5, 2);
    hand.lineTo(5, 1);
    hand.lineTo(8, 1);
    hand.lineTo(8, 10);
    hand.lineTo(10, 10);
    hand.lineTo(11, 9);
    hand.lineTo(12, 10);
    hand.lineTo(14, 10);
    hand.lineTo(15, 11);
    hand.lineTo(16, 11);
    hand.lineTo(18, 12);
    hand.lineTo(18, 20);
    hand.lineTo(16, 24);
    hand.lineTo(7, 24);
    hand.lineTo(3, 18);
    hand.lineTo(1, 14);
    hand.lineTo(2, 13);
    hand.lineTo(5, 15);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    return img;
}

} // namespace artwork
