#pragma once
// Drawing of the program's pictures. Sizes, frame and face colours follow what the controls
// expect of them; the rest is our own design.

#include <QImage>

#include <string>
#include <vector>

namespace artwork {

// A blue key, `width` × 22: a one-pixel navy (0, 0, 55) frame that also fills the corners
// (the buttons draw that colour transparent), around a rounded face, light blue when down.
QImage BlueKey(int width, bool down);
// The grey key, 135 × 17, framed in its own dark grey, which also fills the corners.
QImage GreyKey();
// The LED, 16 × 16: a lime disc in a one-pixel black ring with a white highlight arc on its
// left, on silver (192, 192, 192) corners.
QImage Led();
// A dark-blue backdrop for the About box and the message form: a night-sky gradient crossed by
// faint slow traces, as a waterfall shows them.
QImage Backdrop(int width, int height);

enum class ThumbShape {
    Bar,
    Disc,
    Square,
    Diamond,
    PointDown,
    PointUp,
    Block,
    PointUpDown,
    PointLeft,
    PointRight,
    PointLeftRight
};

struct Thumb {
    std::string name;
    int width;
    int height;
    int maskHeight; // the mask may be taller than the picture
    ThumbShape shape;
};

// The 18 slider thumbs in the order of the slider's thumb styles.
const std::vector<Thumb>& Thumbs();
// A thumb in the look of the desktop's buttons (silver face, white highlight, grey and black
// shadow), black outside its shape.
QImage ThumbPicture(const Thumb& t);
// Black where the thumb is opaque, white elsewhere.
QImage ThumbMask(const Thumb& t);

// A pointing hand, 32 × 32 ARGB, hot spot at its finger tip (6, 1).
QImage HandPointer();

} // namespace artwork
