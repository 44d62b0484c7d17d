/*
 * Keeps an integer value between a minimum and a maximum and paints it as a bordered bar. The
 * filled share shows a gradient bitmap stretched to fit, the rest is in the background colour, and
 * a centred caption lies over both. The constructor and each colour setter draw the gradient into
 * the bitmap, so Paint only scales it. The setters keep Fmin below Fmax and the value between
 * them. With autocaption on, SetMax and SetAutocaption raise FForceUpdate, so SetProgress rewrites
 * the caption even when the value has not changed.
 */
#include "Ggauge.h"

#include <algorithm>
#include <cmath>

Tgradgauge::Tgradgauge(TComponent* AOwner)
    : TGraphicControl(AOwner), Fbmp(std::make_unique<TBitmap>()) {
    SetBounds(GetLeft(), GetTop(), 200, 40);
    // The gradient keeps the constructor's size; painting scales it into the filled part.
    Fbmp->PixelFormat = pf16bit;
    Fbmp->SetSize(GetWidth(), GetHeight() - 5);
    DrawGradient();
}

Tgradgauge::~Tgradgauge() = default;

void Tgradgauge::DrawGradient() {
    const int w = Fbmp->Width, h = Fbmp->Height;
    const TColor s = ColorToRGB(Fscolor), e = ColorToRGB(Fecolor);
    TCanvas* c = Fbmp->Canvas;
    // Draws 256 bands from top to bottom. Band i lies i/255 of the way from the start colour to
    // the end colour in each channel: i = 0 gives the start colour and i = 255 the end colour.
    // With the 35-row bitmap, most bands cover no rows.
    for (int i = 0; i <= 255; ++i) {
        const int r = (GetRValue(s) + MulDiv(i, GetRValue(e) - GetRValue(s), 255)) & 0xFF;
        const int g = (GetGValue(s) + MulDiv(i, GetGValue(e) - GetGValue(s), 255)) & 0xFF;
        const int b = (GetBValue(s) + MulDiv(i, GetBValue(e) - GetBValue(s), 255)) & 0xFF;
        c->Brush->Color = RGB(r, g, b);
        c->FillRect(Rect(0, MulDiv(i, h, 255), w, MulDiv(i + 1, h, 255)));
    }
}

void Tgradgauge::SetProgress(int Value) {
    Value = std::clamp(Value, Fmin, Fmax);
    // FForceUpdate lets a caller refresh the caption and repaint without a change of value; it is
    // cleared on the way through.
    if (Value == Fprogress && !FForceUpdate) return;
    Fprogress = Value;
    if (Fautocap) Text = std::to_string(Fprogress) + "/" + std::to_string(Fmax);
    FForceUpdate = false;
    Repaint();
}

void Tgradgauge::SetMax(int Value) {
    // A maximum at or below the minimum is ignored. To move both above the old maximum, set Max
    // before Min.
    if (Value == Fmax || Value <= Fmin) return;
    Fmax = Value;
    if (Fprogress > Fmax) Fprogress = Fmax;
    if (Fautocap) {
        FForceUpdate = true;
        SetProgress(Fprogress);
    }
    Invalidate();
}

void Tgradgauge::SetMin(int Value) {
    if (Value == Fmin || Value >= Fmax) return;
    Fmin = Value;
    if (Fprogress < Fmin) Fprogress = Fmin;
    Invalidate();
}

void Tgradgauge::SetAutocaption(bool Value) {
    if (Value == Fautocap) return;
    Fautocap = Value;
    if (Fautocap) {
        FForceUpdate = true;
        SetProgress(Fprogress);
    }
    Invalidate();
}

void Tgradgauge::SetCaption(std::string Value) {
    if (Value == Text) return;
    Text = std::move(Value);
    Repaint();
}

void Tgradgauge::SetColor1(TColor Value) {
    if (Value == Fscolor) return;
    Fscolor = Value;
    DrawGradient();
    Invalidate();
}

void Tgradgauge::SetColor2(TColor Value) {
    if (Value == Fecolor) return;
    Fecolor = Value;
    DrawGradient();
    Invalidate();
}

void Tgradgauge::SetBackcolor(TColor Value) {
    if (Value == Fbgcolor) return;
    Fbgcolor = Value;
    Invalidate();
}

void Tgradgauge::SetBorderColor(TColor Value) {
    if (Value == Fbordercolor) return;
    Fbordercolor = Value;
    Invalidate();
}

void Tgradgauge::SetBorderStyle(TggBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    Invalidate();
}

int Tgradgauge::Percent() const {
    // Example: with Min 0 and Max 8, progress 1 gives 12.5, which rounds to 12; progress 3 gives
    // 37.5, which rounds to 38.
    const double share = double(Fprogress - Fmin) / double(Fmax - Fmin) * 100.0;
    return static_cast<int>(std::nearbyint(share)); // the default rounding: halves to even
}

void Tgradgauge::Paint() {
    if (!GetVisible()) return;
    const int W = GetWidth(), H = GetHeight();
    TCanvas* c = Canvas;
    c->Pen->Width = 1;
    c->Pen->Style = psSolid;
    c->Brush->Style = bsClear;
    if (FBorderStyle == ggSolid) {
        c->Pen->Color = Fbordercolor;
        c->Rectangle(1, 1, W, H);
    } else {
        // Raised draws the left and top lines in white and the right and bottom lines in the
        // border colour; lowered swaps them.
        const TColor first = FBorderStyle == ggRaised ? clWhite : Fbordercolor;
        const TColor second = FBorderStyle == ggRaised ? Fbordercolor : clWhite;
        c->Pen->Color = first;
        c->MoveTo(1, H);
        c->LineTo(1, 1);
        c->LineTo(W - 1, 1);
        c->Pen->Color = second;
        c->LineTo(W - 1, H - 1);
        c->LineTo(0, H - 1);
    }
    const int percent = Percent();
    // The filled width is taken from the W - 3 inner pixels: W 205 at 33% gives 202 * 33 / 100 =
    // 66 by integer division.
    const int fw = (W - 3) * percent / 100;
    if (fw > 0) c->StretchDraw(Rect(2, 2, fw + 2, H - 1), Fbmp.get());
    if (percent < 100) {
        // Filled without an outline, which leaves the right and bottom border alone.
        c->Pen->Style = psClear;
        c->Brush->Color = Fbgcolor;
        c->Rectangle(fw + 2, 2, W, H);
        c->Pen->Style = psSolid;
    }
    c->Font->Assign(*Font);
    c->Brush->Style = bsClear;
    TRect r = Rect(0, 0, W, H);
    c->DrawText(Text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
