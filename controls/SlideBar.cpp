/*
 * Draws the slider's groove and, when Ticks is on, tick marks on both sides of it at each position
 * that is a multiple of the frequency. The arrow, page, home and end keys move the thumb by line
 * or page steps or to an end. A mouse press takes the focus before the base class handles it.
 * Erasing copies the stored background bitmap over the thumb's place.
 */
#include "SlideBar.h"

#include <cmath>

TSlideBar::TSlideBar(TComponent* AOwner) : TBitmapSlider(AOwner, "TSlideBar") {
    TabStop = true;
}

void TSlideBar::SetTicks(bool Value) {
    if (Value == FTicks) return;
    FTicks = Value;
    Repaint();
}

void TSlideBar::SetTicksColor(TColor Value) {
    if (Value == FTicksColor) return;
    FTicksColor = Value;
    // The pen takes the colour at once as well, so lines drawn before the next DrawScale already
    // use it.
    Canvas->Pen->Color = Value;
    Repaint();
}

void TSlideBar::DrawScale() {
    DrawGroove();
    // A spacing below 1 would divide by zero: such a slider shows no ticks.
    if (!FTicks || FMax <= FMin || FFrequency < 1) return;
    const TRect g = GrooveRect();
    // The thumb's travel: the control's size along the axis less the thumb bitmap's size.
    const int span = Vertical() ? Height - ThumbBmp->Height : Width - ThumbBmp->Width;
    // Pixels per position, e.g. a span of 100 with FMin 0 and FMax 10 gives 10, so position 5
    // lands 50 pixels in.
    const float c = static_cast<float>(span) / static_cast<float>(FMax - FMin);
    Canvas->Pen->Color = FTicksColor;
    for (int i = FMin; i <= FMax; ++i) {
        // Multiples are counted from zero, not from FMin: with FMin 3 and frequency 5 the ticks
        // are at 5 and 10, and none at 3.
        if (i % FFrequency != 0) continue;
        const int offset = static_cast<int>(std::trunc(double(i - FMin) * c));
        if (Vertical()) {
            // The tick at FMax is pinned to the groove's far end instead of its computed offset.
            const int y = i == FMax ? g.Top : g.Bottom - offset - 1;
            Canvas->MoveTo(g.Left - 3, y);
            Canvas->LineTo(g.Left - 7, y);
            Canvas->MoveTo(g.Left + FThickness + 3, y);
            Canvas->LineTo(g.Left + FThickness + 7, y);
        } else {
            const int x = i == FMax ? g.Right - 1 : g.Left + offset;
            Canvas->MoveTo(x, g.Top - 3);
            Canvas->LineTo(x, g.Top - 7);
            Canvas->MoveTo(x, g.Top + FThickness + 3);
            Canvas->LineTo(x, g.Top + FThickness + 7);
        }
    }
}

void TSlideBar::EraseThumb() {
    Canvas->CopyMode = cmSrcCopy;
    Canvas->Draw(ThumbRect.Left, ThumbRect.Top, BkgdBmp.get());
}

void TSlideBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Focus first, so the keys that follow reach this slider's KeyDown.
    SetFocus();
    TBitmapSlider::MouseDown(Button, Shift, X, Y);
}

void TSlideBar::KeyDown(WORD& Key, TShiftState /*Shift*/) {
    switch (Key) {
    case VK_PRIOR:
        MoveUp(FStepPage);
        break;
    case VK_NEXT:
        MoveDown(FStepPage);
        break;
    case VK_END:
        SetPosition(FMax);
        break;
    case VK_HOME:
        SetPosition(FMin);
        break;
    // Left and down both call MoveDown, up and right both call MoveUp, by the line step.
    case VK_LEFT:
    case VK_DOWN:
        MoveDown(FStepLine);
        break;
    case VK_UP:
    case VK_RIGHT:
        MoveUp(FStepLine);
        break;
    default:
        break;
    }
}
