#pragma once
// Fonts sized in tenths of a point, as the waterfall labels are made.

#include "Graphics.h"

#include <memory>
#include <string>

// Attribute bits of MakeDeciPointFont.
constexpr int DeciBold = 1, DeciItalic = 2, DeciUnderline = 4, DeciStrikeOut = 8;

// A font of the face, `height` tenths of a point high (at the screen's pixels per inch; 80 is
// 11 pixels at 96), rotated by 90 degrees when `rotate` is set. The characters always keep the
// face's own proportions: `width` is taken and ignored (the program asks only for a width equal
// to the height, or 0, which mean just that).
std::unique_ptr<TFont> MakeDeciPointFont(const std::string& face, int height, int width,
                                         int attributes, bool rotate);
