#pragma once
// Fonts sized in tenths of a point, as the waterfall labels are made.

#include "Graphics.h"

#include <memory>
#include <string>

// Attribute bits of MakeDeciPointFont.
constexpr int DeciBold = 1, DeciItalic = 2, DeciUnderline = 4, DeciStrikeOut = 8;

// A font of the face, `height` tenths of a point high (at the screen's pixels per inch; 80 is
// 11 pixels at 96), rotated by 90 degrees when `rotate` is set. A `width` of 0 or equal to the
// height keeps the face's own proportions; another width stretches the characters in the
// ratio of width to height.
std::unique_ptr<TFont> MakeDeciPointFont(const std::string& face, int height, int width,
                                         int attributes, bool rotate);
