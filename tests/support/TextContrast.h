#pragma once
// How well a text stands out from its ground: WCAG 2's relative luminance of a colour and the
// contrast ratio of two colours (1 to 21; normal text wants at least 4.5).

#include <QRgb>

#include <algorithm>
#include <cmath>

inline double RelativeLuminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) +
           0.0722 * linear(qBlue(colour));
}

inline double ContrastRatio(QRgb a, QRgb b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double ReadableContrast = 4.5;
