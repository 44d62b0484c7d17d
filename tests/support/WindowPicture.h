#pragma once
// A picture like a grab of the main window, for the picture-file tests and benchmarks: grey bars
// with anti-aliased marks (as the menu bar's text has), a waterfall of noise and carriers drawn
// through a 256-colour palette, a ruler and coloured read-outs. It has more than 256 colours, as
// a real grab does, and is the same on every call. Needs no application object (no fonts).

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>

inline QImage WindowLikePicture(int width = 1100, int height = 700) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));

    // The waterfall palette: black, blue, cyan, yellow, red, white.
    QRgb palette[256];
    const int stops[6][3] = {{0, 0, 0},     {0, 0, 200},  {0, 200, 255},
                             {255, 255, 0}, {255, 40, 0}, {255, 255, 255}};
    for (int i = 0; i < 256; ++i) {
        const int seg = std::min(i * 5 / 256, 4);
        const int t = i * 5 - seg * 256; // 0 ... 255 within the segment
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = stops[seg][k] + (stops[seg + 1][k] - stops[seg][k]) * t / 256;
        palette[i] = qRgb(c[0], c[1], c[2]);
    }

    // Waterfall: low noise, a few steady carriers and a slanted keyed signal.
    const int left = 5, top = 60, right = width - 5, bottom = height * 3 / 4;
    std::uint32_t seed = 12345;
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = left; x < right; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Averaged spectra: noise a few palette steps either side of the floor.
            int level = 40 + int((seed >> 28) + ((seed >> 20) & 15));
            if (x % 173 == 31 || x % 251 == 7) level = 200 + int((seed >> 16) % 40);
            if (((x - y / 3) & 63) < 3 && (y / 20) % 2 == 0) level = 170;
            row[x] = palette[std::min(level, 255)];
        }
    }

    QPainter p(&image);
    // Menu bar and top bar: anti-aliased dark marks on grey, like text.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(0, 0, width, 20, QColor(246, 246, 246));
    p.setPen(QPen(QColor(20, 20, 20), 1.3));
    for (int x = 8; x + 10 < width; x += 13) {
        p.drawEllipse(QRectF(x + 0.3, 5.4, 6.5, 9.2));
        p.drawLine(QPointF(x + 8.5, 4.2), QPointF(x + 10.7, 15.1));
    }
    // The top bar shaded as the widget style shades bars and buttons.
    QLinearGradient shade(0, 20, 0, 55);
    shade.setColorAt(0, QColor(252, 252, 252));
    shade.setColorAt(1, QColor(212, 216, 224));
    p.fillRect(0, 20, width, 35, shade);
    p.setPen(QPen(QColor(60, 120, 200), 1.7));
    for (int x = 20; x + 60 < width; x += 140)
        p.drawRoundedRect(QRectF(x + 0.5, 26.5, 60, 22), 5, 5);
    // Smooth marks over the waterfall (as a grid or cursor drawn by a style would be), blending
    // with its colours.
    p.setPen(QPen(QColor(255, 255, 255), 1.2));
    for (int x = left; x < right; x += 97)
        p.drawLine(QPointF(x + 0.3, top + 0.5), QPointF(x + 60.7, bottom - 0.5));
    // Ruler under the waterfall, pixel-exact as the program draws it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(left, bottom, right - left, 30, QColor(255, 255, 255));
    p.setPen(QColor(0, 0, 0));
    for (int x = left; x < right; x += 10)
        p.drawLine(x, bottom, x, bottom + (x % 50 == 5 ? 12 : 6));
    // Read-outs: anti-aliased coloured marks on dark blue.
    p.fillRect(0, bottom + 40, width, height - bottom - 40, QColor(20, 64, 116));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 0), 1.4));
    for (int x = 10; x + 12 < width; x += 15)
        p.drawEllipse(QRectF(x + 0.4, bottom + 60.3, 8.3, 11.6));
    return image;
}
