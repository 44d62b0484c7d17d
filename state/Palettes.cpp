/*
 * Builds the five waterfall colour tables once, on the first request, and hands them out by index.
 * Rainbow, Lighter and Sunrise are straight-line ramps between fixed colours, made by
 * Interpolated. Standard and Darker are computed entry by entry from formulas that keep blue
 * highest, red lowest and green just above red. Every entry is packed by PaletteRgb with full
 * alpha.
 */
#include "Palettes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

struct TKnot {
    int index;
    int r, g, b;
};

// Straight lines between the given entries (the first at index 0, the last at 255).
TPaletteTable Interpolated(std::initializer_list<TKnot> knots) {
    // Entries that no pair of knots covers stay 0; with the first knot at 0 and the last at 255,
    // every entry is written. A knot shared by two spans is written twice with the same colour.
    TPaletteTable table{};
    const TKnot* k = knots.begin();
    for (const TKnot* next = k + 1; next != knots.end(); k = next++) {
        const int span = next->index - k->index;
        for (int i = k->index; i <= next->index; ++i) {
            // t runs from 0 at one knot to 1 at the next: in Rainbow, entry 18 between knots 0 and
            // 36 gives t = 0.5 and blue lround(127.5) = 128.
            const double t = double(i - k->index) / span;
            auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
            table[i] = PaletteRgb(mix(k->r, next->r), mix(k->g, next->g), mix(k->b, next->b));
        }
    }
    return table;
}

// Blue rises logarithmically, red follows blue scaled by the index, green lies a tenth of the
// way from red to blue: a dark blue that whitens towards the top.
TPaletteTable Standard() {
    TPaletteTable table{};
    for (int i = 0; i < 256; ++i) {
        // Entry 128: 256 log10(1 + 4.518) = 189.9, so blue is 190, red 128 x 190 / 255 = 95.4 (95)
        // and green 95.4 + 9.5 = 104.8 (104). At entry 255 the log gives 256, which is capped to
        // 255.
        const double b = std::min(255.0, std::nearbyint(256 * std::log10(1 + 9.0 * i / 255)));
        const double red = i * b / 255;
        table[i] = PaletteRgb(int(red), int(red + (b - red) / 10), int(b));
    }
    return table;
}

// The same shape with blue rising linearly: darker in the lower half.
TPaletteTable Darker() {
    TPaletteTable table{};
    for (int i = 0; i < 256; ++i) {
        // Entry 128 gives red 64, green 64 + 6.4 = 70 and blue 128; entry 255 gives 254, 254, 255.
        const double red = i * i / 256.0;
        table[i] =
            PaletteRgb(int(std::nearbyint(red)), int(std::nearbyint(red + (i - red) / 10)), i);
    }
    return table;
}

TPaletteTable Rainbow() {
    return Interpolated({{0, 0, 0, 0},
                         {36, 0, 0, 255},
                         {73, 0, 255, 255},
                         {109, 0, 255, 0},
                         {146, 255, 255, 0},
                         {182, 255, 0, 0},
                         {219, 255, 0, 255},
                         {255, 255, 255, 255}});
}

TPaletteTable Lighter() {
    return Interpolated({{0, 0, 12, 80},
                         {10, 0, 13, 110},
                         {76, 9, 26, 191},
                         {157, 98, 110, 228},
                         {249, 242, 242, 252},
                         {255, 255, 255, 255}});
}

TPaletteTable Sunrise() {
    return Interpolated({{0, 4, 4, 4},
                         {46, 3, 3, 102},
                         {55, 9, 3, 106},
                         {99, 93, 3, 110},
                         {113, 119, 8, 101},
                         {172, 232, 135, 13},
                         {188, 255, 166, 4},
                         {228, 255, 228, 1},
                         {239, 255, 239, 81},
                         {251, 255, 251, 244},
                         {255, 255, 254, 255}});
}

} // namespace

const TPaletteTable& WaterfallPaletteTable(unsigned index) {
    // Built on the first call; the language runs this initialisation once, even when several
    // threads make that first call together.
    static const std::array<TPaletteTable, PaletteCount> tables = {Standard(), Darker(), Rainbow(),
                                                                   Lighter(), Sunrise()};
    return tables[index < PaletteCount ? index : StandardPalette];
}
