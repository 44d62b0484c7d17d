#pragma once
// Helpers for tests that check drawings pixel by pixel.

#include "Graphics.h"

#include <QImage>

#include <set>
#include <string>

// The bounding box of the pixels that differ from `background`; empty when none do.
inline TRect InkBox(const QImage& img, TColor background, TRect area = {}) {
    if (area.IsEmpty()) area = Rect(0, 0, img.width(), img.height());
    const QRgb bg = ColorToQRgb(background);
    TRect box{area.Right, area.Bottom, area.Left, area.Top};
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (img.pixel(x, y) != bg) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box.IsEmpty() ? TRect{} : box;
}

// The distinct colours of an area.
inline std::set<TColor> ColoursIn(const QImage& img, TRect area = {}) {
    if (area.IsEmpty()) area = Rect(0, 0, img.width(), img.height());
    std::set<TColor> colours;
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            colours.insert(QRgbToColor(img.pixel(x, y)));
    return colours;
}

inline TColor PixelAt(const QImage& img, int x, int y) {
    return QRgbToColor(img.pixel(x, y));
}

// Writes a picture where a failing test can be looked at (TOVI_TEST_IMAGES=folder).
inline void SaveForInspection(const QImage& img, const std::string& name) {
    if (const char* dir = std::getenv("TOVI_TEST_IMAGES"))
        img.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}
