#pragma once
// The waterfall's colour tables: 256 colours each, dark at 0 to white or near white at 255.
// Entries are 0xAARRGGBB with alpha 255 (Qt's QRgb layout), so a line is written into an RGB32
// picture by table look-up alone.

#include <array>
#include <cstdint>

using TPaletteTable = std::array<std::uint32_t, 256>;

// The tables by their index: 0 "Standard", 1 "Darker", 2 the rainbow ramp no menu item selects,
// 3 "Lighter", 4 "Sunrise".
constexpr unsigned PaletteCount = 5;
constexpr unsigned StandardPalette = 0;

// The table of an index below PaletteCount (the Standard one for any other).
const TPaletteTable& WaterfallPaletteTable(unsigned index);

constexpr std::uint32_t PaletteRgb(int r, int g, int b) {
    return 0xFF000000u | (std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) |
           std::uint32_t(b & 0xFF);
}
constexpr int PaletteRed(std::uint32_t c) {
    return int((c >> 16) & 0xFF);
}
constexpr int PaletteGreen(std::uint32_t c) {
    return int((c >> 8) & 0xFF);
}
constexpr int PaletteBlue(std::uint32_t c) {
    return int(c & 0xFF);
}
