#include "DeciPointFont.h"

#include <cmath>
#include <cstdlib>

std::unique_ptr<TFont> MakeDeciPointFont(const std::string& face, int height, int width,
                                         int attributes, bool rotate) {
    const int pixelsPerInch = TFont::PixelsPerInch;
    const int y = int(std::trunc(double(height) * pixelsPerInch / 72)); // tenths of a pixel
    auto font = std::make_unique<TFont>();
    font->Name = face;
    font->Height = -int(std::trunc(std::abs(y) / 10.0 + 0.5));
    font->Orientation = rotate ? 900 : 0;
    TFontStyles style;
    if (attributes & DeciBold) style << fsBold;
    if (attributes & DeciItalic) style << fsItalic;
    if (attributes & DeciUnderline) style << fsUnderline;
    if (attributes & DeciStrikeOut) style << fsStrikeOut;
    font->Style = style;
    (void)width; // the labels ask for their face's own width (width equal to height)
    return font;
}
