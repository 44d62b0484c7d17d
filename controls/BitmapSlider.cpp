/*
 * Implements the shared slider: thumb pictures and their masks come from resources named after the
 * thumb style, a position maps linearly onto the path of the thumb's centre, and PositionFromPoint
 * maps a pointer back. Paint draws the scale and then PlaceThumb, which saves the pixels under the
 * thumb before compositing it. SetPosition asks the subclass to erase the thumb, places it again
 * and fires OnChange. Dragging and DragVal, set by the mouse handlers, make PlaceThumb follow the
 * pointer instead of the position.
 */
#include "BitmapSlider.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kThumbNames[] = {
    "Bar1",     "Bar2",      "Bar3",     "Bar4",     "Circle1", "Square1",
    "Diamond1", "Diamond2",  "Diamond3", "Diamond4", "StdDown", "StdUp",
    "StdVBar",  "StdUpDown", "StdLeft",  "StdRight", "StdHBar", "StdLeftRight",
};
// Each thumb style indexes its resource name here, and "Mask" is appended for its mask, so the
// list must follow the enum's order.
static_assert(std::size(kThumbNames) == stStdLeftRight + 1);

constexpr TColor kGrooveDark = RGB(44, 44, 44);

// The cursor "HandPointer" as the sliders register it among the screen's cursors.
constexpr TCursor crSliderHandPointer = 7001;

// Rounded to the nearest integer, ties to even.
int roundEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// The scale factor along the axis, in single precision.
float scale(int span, int range) {
    // An empty or reversed range gives 0, which pins the thumb at the Min end instead of dividing
    // by zero.
    return range > 0 ? static_cast<float>(span) / static_cast<float>(range) : 0.0f;
}

} // namespace

TColor SliderFlashColor(int Position, int Min, int Max) {
    // The range is split into 768 steps starting at t = 256; with Min 0 and Max 99 the step is
    // 7.68, so position 0 gives t 256 (band 1, cyan), position 50 gives t 640 (band 2, o 128,
    // RGB(128, 255, 0)) and position 99 gives t 1016 (band 3, RGB(255, 7, 0)).
    const double span = double(Max) - Min + 1;
    const double step = span > 0 ? 768.0 / span : 0.0;
    const int t = std::clamp(256 + static_cast<int>(std::trunc(step * (Position - Min))), 0, 1535);
    const int o = t % 256;
    switch (t / 256) {
    case 0:
        return RGB(0, o, 255);
    case 1:
        return RGB(0, 255, 255 - o);
    case 2:
        return RGB(o, 255, 0);
    case 3:
        return RGB(255, 255 - o, 0);
    case 4:
        return RGB(255, 0, o);
    default:
        return RGB(255 - o, 0, 255);
    }
}

TBitmapSlider::TBitmapSlider(TComponent* AOwner, const char* className)
    : TCustomControl(AOwner), FLabels(std::make_unique<TStringList>()),
      ThumbBmp(std::make_unique<TBitmap>()), MaskBmp(std::make_unique<TBitmap>()),
      BkgdBmp(std::make_unique<TBitmap>()), FClassName(className) {
    HandPointer = LoadCursor(HInstance, "HandPointer");
    // The loaded cursor is registered under its own number so SetHandCursor can select it like any
    // other cursor.
    RegisterCursor(crSliderHandPointer, HandPointer);
    LoadThumb(tsBar3);
    SetBounds(Left, Top, 15, 100);
}

TBitmapSlider::~TBitmapSlider() = default;

void TBitmapSlider::LoadThumb(TThumbStyle Value) {
    if (Value < tsBar1 || Value > stStdLeftRight)
        throw Exception(std::string(FClassName) + ".SetThumbStyle: Bad value");
    FThumbStyle = Value;
    ThumbBmp->LoadFromResourceName(HInstance, kThumbNames[Value]);
    MaskBmp->LoadFromResourceName(HInstance, std::string(kThumbNames[Value]) + "Mask");
    // These are integer halves: an 11-pixel thumb gives 5, which the groove ends and
    // PositionFromPoint use as the centre offset.
    HalfTH = ThumbBmp->Height / 2;
    HalfTW = ThumbBmp->Width / 2;
}

void TBitmapSlider::SetThumbStyle(TThumbStyle Value) {
    if (Value == FThumbStyle) return;
    LoadThumb(Value);
    Repaint();
}

void TBitmapSlider::SetHandCursor(bool Value) {
    FHandCursor = Value;
    // FOwnCursor remembers the ordinary cursor, so turning HandCursor off gives it back.
    TCustomControl::SetCursor(Value ? crSliderHandPointer : FOwnCursor);
}

void TBitmapSlider::SetCursor(TCursor c) {
    FOwnCursor = c;
    if (!FHandCursor) TCustomControl::SetCursor(c);
}

void TBitmapSlider::SetLabels(TStrings* Value) {
    if (Value) FLabels->Assign(*Value);
}

void TBitmapSlider::SetMax(int Value) {
    FMax = Value;
    // The page step becomes a tenth of the range, at least 1, so Min 0 and Max 100 give 10.
    // SetStepPage turns the value down when the range is 0 or negative, which keeps the old page.
    SetStepPage(std::max(1, (FMax - FMin) / 10));
    Repaint();
}

void TBitmapSlider::SetMin(int Value) {
    FMin = Value;
    SetStepPage(std::max(1, (FMax - FMin) / 10));
    Repaint();
}

void TBitmapSlider::SetStepLine(int Value) {
    // Accepted only between 1 and the range; the page step is raised to keep page ≥ line, and
    // SetStepPage likewise lowers the line step.
    if (Value == FStepLine || Value <= 0 || Value > FMax - FMin) return;
    FStepLine = Value;
    if (FStepPage < FStepLine) FStepPage = FStepLine;
}

void TBitmapSlider::SetStepPage(int Value) {
    if (Value == FStepPage || Value <= 0 || Value > FMax - FMin) return;
    FStepPage = Value;
    if (FStepLine > FStepPage) FStepLine = FStepPage;
}

void TBitmapSlider::SetOrientation(TOrientation Value) {
    const int W = Width;
    const int H = Height;
    // Width and height swap only when the shape contradicts the requested orientation: a 15 × 100
    // slider set horizontal becomes 100 × 15 and a Bar3 thumb becomes Bar1. A square slider keeps
    // its size either way.
    if (Value == orHorizontal && W < H) {
        SetBounds(Left, Top, H, W);
        switch (FThumbStyle) {
        case tsBar4:
            LoadThumb(tsBar2);
            break;
        case tsBar3:
            LoadThumb(tsBar1);
            break;
        case tsStdHBar:
            LoadThumb(tsStdVBar);
            break;
        case tsStdRight:
            LoadThumb(tsStdDown);
            break;
        default:
            break;
        }
    } else if (Value == orVertical && H < W) {
        SetBounds(Left, Top, H, W);
        switch (FThumbStyle) {
        case tsBar2:
            LoadThumb(tsBar4);
            break;
        case tsBar1:
            LoadThumb(tsBar3);
            break;
        case tsStdVBar:
            LoadThumb(tsStdHBar);
            break;
        case tsStdDown:
            LoadThumb(tsStdRight);
            break;
        default:
            break;
        }
    }
    FOrientation = Value;
    Repaint();
}

void TBitmapSlider::Resize() {
    // The shape decides the orientation; it already fits, so nothing is exchanged.
    SetOrientation(Width >= Height ? orHorizontal : orVertical);
    TCustomControl::Resize();
}

void TBitmapSlider::EraseBackground(TCanvas& canvas, const TRect& r) {
    canvas.Brush->Style = bsSolid;
    canvas.Brush->Color = Parent() ? Parent()->Color() : Color();
    canvas.FillRect(r);
}

void TBitmapSlider::SetStyle(TBarStyle Value) {
    FStyle = Value;
    Repaint();
}

void TBitmapSlider::SetThickness(int Value) {
    if (Value < 1 || Value > 12) return;
    FThickness = Value;
    Repaint();
}

void TBitmapSlider::SetFrequency(int Value) {
    if (Value == FFrequency) return;
    FFrequency = Value;
    Repaint();
}

void TBitmapSlider::SetFlashColor(bool Value) {
    if (Value == FFlashColor) return;
    FFlashColor = Value;
    FFocusColor = Value ? RGB(0, 255, 248) : clSilver;
    Repaint();
}

void TBitmapSlider::MoveUp(int iDist) {
    if (iDist == 0) return;
    if (iDist < 0) return MoveDown(-iDist);
    SetPosition(std::min(FPosition + iDist, FMax));
}

void TBitmapSlider::MoveDown(int iDist) {
    if (iDist == 0) return;
    if (iDist < 0) return MoveUp(-iDist);
    SetPosition(std::max(FPosition - iDist, FMin));
}

std::string TBitmapSlider::CurrentLabel() const {
    if (FPosition >= FMin && FLabels->Count() > FPosition - FMin)
        return (*FLabels)[FPosition - FMin];
    return "<Un-Defined>";
}

TRect TBitmapSlider::GrooveRect() const {
    const int W = Width;
    const int H = Height;
    const int TW = ThumbBmp->Width;
    const int TH = ThumbBmp->Height;
    TRect r;
    if (Vertical()) {
        // The groove is centred across the slider and follows the path of the thumb's centre. With
        // a vertical W 15, thickness 2, H 100 and thumb height 11, it has Left 5, Right 8, Top 5
        // and Bottom 94.
        r.Left = W / 2 - FThickness / 2 - 1;
        r.Right = r.Left + FThickness + 1;
        r.Top = HalfTH;
        r.Bottom = H - TH + HalfTH;
    } else {
        r.Top = H / 2 - FThickness / 2 - 1;
        r.Bottom = r.Top + FThickness + 1;
        r.Left = HalfTW;
        r.Right = W - TW + HalfTW;
    }
    return r;
}

void TBitmapSlider::DrawGroove() {
    const TRect g = GrooveRect();
    Canvas->Pen->Style = psSolid;
    Canvas->Pen->Width = 1;
    Canvas->Pen->Color = FStyle == bsLowered ? kGrooveDark : clWhite;
    Canvas->MoveTo(g.Right, g.Top);
    Canvas->LineTo(g.Left, g.Top);
    Canvas->LineTo(g.Left, g.Bottom);
    Canvas->Pen->Color = FStyle == bsLowered ? clWhite : kGrooveDark;
    Canvas->LineTo(g.Right, g.Bottom);
    // LineTo stops short of its end, so the right edge runs to Top - 1 to close the frame's
    // corner.
    Canvas->LineTo(g.Right, g.Top - 1);
    Canvas->Brush->Style = bsSolid;
    Canvas->Brush->Color = FFocusColor;
    Canvas->FillRect(Rect(g.Left + 1, g.Top + 1, g.Right, g.Bottom));
}

void TBitmapSlider::DrawScale() {
    DrawGroove();
}

void TBitmapSlider::PlaceThumb() {
    const int W = Width;
    const int H = Height;
    const int TW = ThumbBmp->Width;
    const int TH = ThumbBmp->Height;
    int left = 0;
    int top = 0;
    if (Vertical()) {
        const float c = scale(H - TH, FMax - FMin);
        // Min sits at the bottom: with H 100, thumb height 11 and range 0..100, c is about 0.89,
        // so position 0 gives top 89 and position 100 gives top 0.
        top = Dragging ? DragVal - HalfTH : H - roundEven(double(FPosition - FMin) * c) - TH;
        top = std::clamp(top, 0, std::max(0, H - TH));
        left = (W - TW) / 2;
    } else {
        const float c = scale(W - TW, FMax - FMin);
        left = Dragging ? DragVal - HalfTW : roundEven(double(FPosition - FMin) * c);
        left = std::clamp(left, 0, std::max(0, W - TW));
        top = (H - TH) / 2;
    }
    ThumbRect = Rect(left, top, left + TW, top + TH);
    SaveUnderThumb();
    DrawThumb();
}

void TBitmapSlider::SaveUnderThumb() {
    BkgdBmp->SetSize(ThumbRect.Width(), ThumbRect.Height());
    BkgdBmp->Canvas->CopyMode = cmSrcCopy;
    BkgdBmp->Canvas->CopyRect(Rect(0, 0, ThumbRect.Width(), ThumbRect.Height()), Canvas, ThumbRect);
}

void TBitmapSlider::DrawThumb() {
    const int TW = ThumbBmp->Width;
    const int TH = ThumbBmp->Height;
    const TRect all = Rect(0, 0, TW, TH);
    TBitmap work;
    work.SetSize(TW, TH);
    TCanvas* wc = work.Canvas;
    wc->CopyMode = cmSrcCopy;
    // Copying the background, then ANDing the mask, then ORing the thumb needs a mask that is
    // black under the thumb's shape and white elsewhere, and a thumb that is black outside its
    // shape.
    wc->CopyRect(all, BkgdBmp->Canvas, all);
    wc->CopyMode = cmSrcAnd;
    wc->CopyRect(all, MaskBmp->Canvas, all);
    wc->CopyMode = cmSrcPaint;
    wc->CopyRect(all, ThumbBmp->Canvas, all);
    Canvas->CopyMode = cmSrcCopy;
    Canvas->Draw(ThumbRect.Left, ThumbRect.Top, &work);
}

void TBitmapSlider::Paint() {
    // The groove goes first, since PlaceThumb saves what lies under the thumb.
    DrawScale();
    PlaceThumb();
}

void TBitmapSlider::SetPosition(int Value) {
    if (FFlashColor) {
        // The flash colour is taken from the position held on entry, and the whole control is
        // repainted to show it.
        FFocusColor = SliderFlashColor(FPosition, FMin, FMax);
        Repaint();
    }
    EraseThumb();
    // An out-of-range value leaves the position unchanged, yet the thumb is still redrawn and
    // OnChange still fires.
    if (Value >= FMin && Value <= FMax) FPosition = Value;
    PlaceThumb();
    if (OnChange) OnChange(this);
}

int TBitmapSlider::PositionFromPoint(int x, int y) const {
    const double range = double(FMax) - FMin;
    const int length = Vertical() ? Height - HalfTH : Width - HalfTW;
    if (length <= 0) return FMin; // a slider smaller than half its thumb has no scale
    const double along = Vertical() ? Height - HalfTH - y : x;
    // Vertical counts up from the bottom: with H 100, HalfTH 5 and range 0..100, y 5 gives 100, y
    // 95 gives 0, and y 50 gives 45 / 95 × 100 ≈ 47.4, which rounds to 47.
    const double v = along / length * range + FMin;
    return std::min(std::max(roundEven(v), FMin), FMax);
}

void TBitmapSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    Dragging = ThumbRect.Contains(Point(X, Y));
    DragVal = Vertical() ? Y : X;
    AfterMouseDown(Button, Shift, X, Y);
}

void TBitmapSlider::MouseMove(TShiftState Shift, int X, int Y) {
    const int along = Vertical() ? Y : X;
    // The thumb moves only while the left button is held and the coordinate along the axis has
    // changed, so moves across the axis do nothing.
    if (Shift.Contains(ssLeft) && Dragging && along != DragVal) {
        DragVal = along;
        SetPosition(PositionFromPoint(X, Y));
    }
    AfterMouseMove(Shift, X, Y);
}

void TBitmapSlider::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button != mbLeft) return;
    int next;
    if (Dragging) {
        next = PositionFromPoint(X, Y);
    } else if (Vertical()) {
        const int centre = ThumbRect.Top + HalfTH;
        // A click off the thumb steps by one towards it: above the centre raises the value, since
        // Min is at the bottom, and horizontally a click right of the centre raises it.
        next = FPosition + (Y < centre ? 1 : Y > centre ? -1 : 0);
    } else {
        const int centre = ThumbRect.Left + HalfTW;
        next = FPosition + (X < centre ? -1 : X > centre ? 1 : 0);
    }
    next = std::min(std::max(next, FMin), FMax);
    // Dragging is cleared before SetPosition so PlaceThumb places the thumb from the new position,
    // not the pointer.
    Dragging = false;
    SetPosition(next);
    AfterMouseUp(Button, Shift, X, Y);
}

void TBitmapSlider::DoEnter() {
    TCustomControl::DoEnter();
    Repaint();
}

void TBitmapSlider::DoExit() {
    TCustomControl::DoExit();
    Repaint();
}
