#include "NakedSlider.h"

TNakedSlider::TNakedSlider(TComponent* AOwner)
    : TBitmapSlider(AOwner, "TNakedSlider"), FullBackBmp(std::make_unique<TBitmap>()) {}

void TNakedSlider::Paint() {
    DrawScale();
    // Taken once, and only from a slider that shows (the class layer paints none other): later
    // changes of size, colour or style are not in it (the owner repaints the whole slider after
    // such changes).
    if (!BackSaved && Showing()) {
        CanvRect = Rect(0, 0, Width, Height);
        FullBackBmp->SetSize(CanvRect.Right, CanvRect.Bottom);
        FullBackBmp->Canvas->CopyMode = cmSrcCopy;
        FullBackBmp->Canvas->CopyRect(CanvRect, Canvas, CanvRect);
        BackSaved = true;
    }
    PlaceThumb();
}

void TNakedSlider::EraseThumb() {
    Canvas->CopyMode = cmSrcCopy;
    Canvas->Draw(0, 0, FullBackBmp.get());
    DrawScale();
}

void TNakedSlider::AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TNakedSlider::AfterMouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TNakedSlider::AfterMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
