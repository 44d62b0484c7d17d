/*
 * Paints the attached bitmap, stretched over the size taken when Fill was called or copied 1:1
 * from its top-left corner. With no bitmap it fills the background unless Transparent is set.
 */
#include "WFall.h"

TWFall::TWFall(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle |= csOpaque;
}

void TWFall::SetBackColor(TColor Value) {
    FBackColor = Value;
    Repaint();
}

void TWFall::Fill(TBitmap* Bitmap) {
    if (!Bitmap) {
        FBitmap = nullptr;
        return;
    }
    FBitmap = Bitmap;
    // These sizes are fixed when Fill runs: a resize or a Stretch change shows only after the next
    // Fill.
    FDrawWidth = FStretch ? GetWidth() : Bitmap->GetWidth();
    FDrawHeight = FStretch ? GetHeight() : Bitmap->GetHeight();
    FDrawRect = Rect(0, 0, FDrawWidth, FDrawHeight);
    Repaint();
}

void TWFall::Paint() {
    if (FBitmap) {
        if (FStretch)
            Canvas->StretchDraw(FDrawRect, FBitmap);
        else
            Canvas->CopyRect(FDrawRect, FBitmap->Canvas, FDrawRect);
    } else if (!FTransparent) {
        Canvas->Brush->Color = FBackColor;
        Canvas->Brush->Style = bsSolid;
        Canvas->FillRect(ClientRect());
    }
}
