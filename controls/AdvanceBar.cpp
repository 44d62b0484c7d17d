/*
 * A bar control showing a position against a maximum as a sunken frame with a filled rectangle,
 * horizontal or vertical. Each setter stores its value and repaints; Paint draws everything into a
 * bitmap and copies it to the control.
 */
#include "AdvanceBar.h"

#include <algorithm>

TAdvanceBar::TAdvanceBar(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle |= csOpaque;
}

void TAdvanceBar::SetPosition(int Value) {
    // Clamps into 0..FMax; with FMax 100, 150 gives 100 and -5 gives 0.
    FPosition = std::max(std::min(Value, FMax), 0);
    Repaint();
}

void TAdvanceBar::SetBarColor(TColor Value) {
    FBarColor = Value;
    Repaint();
}

void TAdvanceBar::SetBackColor(TColor Value) {
    FBackColor = Value;
    Repaint();
}

void TAdvanceBar::SetMax(int Value) {
    FMax = Value;
    Repaint();
}

void TAdvanceBar::SetOrientation(int Value) {
    // 0 fills from the left, 1 from the bottom; any other value is ignored.
    if (Value != 0 && Value != 1) return;
    FOrientation = Value;
    Repaint();
}

void TAdvanceBar::Paint() {
    const int W = GetWidth(), H = GetHeight();
    if (W <= 0 || H <= 0) return;
    TBitmap work;
    work.SetSize(W, H);
    TCanvas* c = work.Canvas;
    c->Brush->Color = FBackColor;
    c->FillRect(Rect(0, 0, W, H));
    // Sunken frame: dark top and left, light right and bottom.
    c->Pen->Style = psSolid;
    c->Pen->Width = 1;
    c->MoveTo(0, 0);
    c->Pen->Color = clBlack;
    c->LineTo(W - 1, 0);
    c->Pen->Color = clWhite;
    c->LineTo(W - 1, H - 1);
    c->LineTo(0, H - 1);
    c->Pen->Color = clBlack;
    c->LineTo(0, 0);
    // Without a maximum there is no proportion to show: the empty frame only.
    if (FMax > 0) {
        c->Pen->Color = FBarColor;
        c->Brush->Color = FBarColor;
        // Fill is inset 2 pixels; with W 104, position 50 of 100, the right edge is 100*50/100+2 =
        // 52.
        if (FOrientation == 0)
            c->Rectangle(2, 2, (W - 4) * FPosition / FMax + 2, H - 2);
        else
            c->Rectangle(2, (FMax - FPosition) * (H - 4) / FMax + 2, W - 2, H - 2);
    }
    Canvas->Draw(0, 0, &work);
}
