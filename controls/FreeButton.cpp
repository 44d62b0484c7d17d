/*
 * Paints a rounded button off screen. A face bitmap 4 pixels smaller than the control gets the
 * bevel, the optional drop-shadowed caption, the light triangle and the glyph. The face is then
 * set into a background bitmap, at (2, 2) with a shadow at right and bottom when up, or at (3, 3)
 * without one when pressed. FButtonState follows the mouse and Down, and each left release toggles
 * the light when DrawLight is on.
 */
#include "FreeButton.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TColor kPresets[] = {
    3097935, 4290439, 37064,    3956766, 6330416, 9358427,  5195055, 7299138, 10322014,
    6302750, 9982000, 13401691, 5189445, 7291488, 10313353, 3939936, 6303896, 9329612,
};
// Presets are indexed by TCustomColor, so the table must hold one entry per value before ccNone.
static_assert(std::size(kPresets) == ccNone);

} // namespace

TColor ShadeColor(TColor color, int n) {
    const TColor c = ColorToRGB(color);
    // System colours are resolved first; each channel then moves by n within 0..255, so RGB(250,
    // 10, 100) shaded by 20 gives RGB(255, 30, 120).
    auto part = [n](int v) { return std::clamp(v + n, 0, 255); };
    return RGB(part(GetRValue(c)), part(GetGValue(c)), part(GetBValue(c)));
}

TColor CustomColorValue(TCustomColor preset) {
    return preset >= 0 && preset < ccNone ? kPresets[preset] : clNone;
}

TPoint FreeButtonPlace(int position, int w, int h, int tw, int th, bool glyph) {
    const int xl = 4;
    // A glyph centres in the full width and text in w - 4. With w 79 and a 40-pixel width, text
    // gets x 17 and a glyph gets 19, while the right column is 79 - 40 - 8 = 31.
    const int xc = glyph ? static_cast<int>(std::trunc(w / 2.0 - tw / 2.0))
                         : static_cast<int>(std::trunc((w - 4) / 2.0 - tw / 2.0));
    const int xr = w - tw - 8;
    const int yt = 4;
    const int ym = static_cast<int>(std::trunc(h / 2.0 - th / 2.0));
    const int yb = h - th - 8;
    switch (position) {
    case tpTopLeft:
        return {xl, yt};
    case tpMiddleLeft:
        return {xl, ym};
    case tpBottomLeft:
        return {xl, yb};
    case tpTopCenter:
        return {xc, yt};
    case tpMiddleCenter:
        return {xc, ym};
    case tpMiddleBottom:
        return {xc, yb};
    case tpTopRight:
        return {xr, yt};
    case tpMiddleRight:
        return {xr, ym};
    // Covers the bottom-right corner and any value not listed.
    default:
        return {xr, yb};
    }
}

TFreeButton::TFreeButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FDrawColor(4473924), FLightColor(8978312),
      FBackColor(ColorToRGB(clBtnFace)), FFont(std::make_unique<TFont>()),
      FGlyph(std::make_unique<TBitmap>()) {
    FFont->Name = "Verdana";
    FFont->Size = 10;
    FFont->Color = clWhite;
    FFont->OnChange = [this](TObject*) { Invalidate(); };
    SetBounds(Left, Top, 83, 31);
    ControlStyle &= ~(csAcceptsControls | csOpaque);
}

void TFreeButton::SetDown(bool Value) {
    FDown = Value;
    FButtonState = Value ? bsDown : bsUp;
    Repaint();
}

void TFreeButton::SetDrawColor(TColor Value) {
    // Stored as plain RGB, so a system colour is fixed at its value when set.
    FDrawColor = ColorToRGB(Value);
    Invalidate();
}

void TFreeButton::SetLightColor(TColor Value) {
    FLightColor = ColorToRGB(Value);
    Invalidate();
}

void TFreeButton::SetBackColor(TColor Value) {
    FBackColor = ColorToRGB(Value);
    Invalidate();
}

void TFreeButton::SetCustomColor(TCustomColor Value) {
    FCustomColor = Value;
    Invalidate();
}

void TFreeButton::SetCaption(std::string Value) {
    FCaption = std::move(Value);
    Invalidate();
}

void TFreeButton::SetFont(TFont* Value) {
    if (Value) FFont->Assign(*Value);
    Invalidate();
}

void TFreeButton::SetTextPosition(TTextPosition Value) {
    FTextPosition = Value;
    Invalidate();
}

void TFreeButton::SetDrawDropShadow(bool Value) {
    FDrawDropShadow = Value;
    Invalidate();
}

void TFreeButton::SetGlyph(TBitmap* Value) {
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph = std::make_unique<TBitmap>();
    Invalidate();
}

void TFreeButton::SetGlyphPosition(TGlyphPosition Value) {
    FGlyphPosition = Value;
    Invalidate();
}

void TFreeButton::SetTransparentGlyph(bool Value) {
    FTransparentGlyph = Value;
    Invalidate();
}

void TFreeButton::SetDrawLight(bool Value) {
    FDrawLight = Value;
    Invalidate();
}

void TFreeButton::SetLightSize(int Value) {
    FLightSize = Value;
    Invalidate();
}

void TFreeButton::SetAutoLightColor(bool Value) {
    FAutoLightColor = Value;
    Invalidate();
}

void TFreeButton::MouseEnter() {
    TGraphicControl::MouseEnter();
}

void TFreeButton::MouseLeave() {
    TGraphicControl::MouseLeave();
    // Leaving drops a pending press look unless Down holds the button pressed.
    if (!FDown) FButtonState = bsUp;
    Repaint();
}

void TFreeButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // Only the left button shows the pressed state; the base handling runs for every button.
    if (Button != mbLeft) return;
    FButtonState = bsDown;
    Repaint();
}

void TFreeButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The platform's handling fires OnClick first, so the handler runs while the button still
    // looks pressed.
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    if (!FDown) FButtonState = bsUp;
    if (FDrawLight) LightOn = !LightOn;
    Repaint();
}

void TFreeButton::Paint() {
    const int W = Width;
    const int H = Height;
    const int w = W - 4;
    const int h = H - 4;
    const TColor B = FBackColor;
    const TColor F = FCustomColor == ccNone ? FDrawColor : CustomColorValue(FCustomColor);
    const TColor L = FAutoLightColor ? ShadeColor(F, 20) : FLightColor;

    if (!FGlyph->Empty()) {
        FGlyph->Transparent = FTransparentGlyph;
        if (FTransparentGlyph) {
            FGlyph->TransparentMode = tmFixed;
            // The glyph's top-left pixel decides which colour drops out.
            FGlyph->TransparentColor = FGlyph->Canvas->Pixels[0][0];
        }
    }

    auto background = std::make_unique<TBitmap>();
    background->SetSize(W, H);
    TCanvas* bg = background->Canvas;
    bg->Brush->Color = B;
    bg->FillRect(Rect(0, 0, W, H));
    auto face = std::make_unique<TBitmap>();
    face->SetSize(std::max(w, 0), std::max(h, 0));
    TCanvas* fc = face->Canvas;
    // The face starts as a copy of the back colour, so its corners outside the rounded rectangle
    // show the background.
    fc->CopyRect(Rect(0, 0, w, h), bg, Rect(0, 0, w, h));

    fc->Font->Assign(*FFont);
    const int tw = fc->TextWidth(FCaption);
    const int th = fc->TextHeight(FCaption);
    const TPoint text = FreeButtonPlace(FTextPosition, w, h, tw, th, false);
    const TPoint glyph = FreeButtonPlace(FGlyphPosition, w, h, FGlyph->Width, FGlyph->Height, true);

    const bool up = FButtonState != bsDown;
    // Two lines from one corner, each covering its start but not its end.
    auto corner = [fc](TColor colour, int x0, int y0, int x1, int y1, int x2, int y2) {
        fc->Pen->Color = colour;
        fc->MoveTo(x0, y0);
        fc->LineTo(x1, y1);
        fc->MoveTo(x0, y0);
        fc->LineTo(x2, y2);
    };
    fc->Pen->Style = psSolid;
    fc->Pen->Width = 1;
    fc->Brush->Style = bsSolid;
    // When pressed, the face brightens by 15 and the bevel's light and dark sides change places,
    // so the bottom and right become the light ones.
    fc->Brush->Color = up ? F : ShadeColor(F, 15);
    fc->Pen->Color = ShadeColor(F, up ? 40 : 55);
    fc->RoundRect(0, 0, w, h, 8, 8);
    fc->Pen->Color = ShadeColor(F, up ? -40 : 5);
    fc->RoundRect(1, 1, w - 1, h - 1, 8, 8);
    corner(ShadeColor(F, up ? 30 : -5), 3, 3, w - 3, 3, 3, h - 3);
    corner(ShadeColor(F, up ? -30 : 45), w - 3, h - 3, 3, h - 3, w - 3, 3);
    // From here on text has no background box: a hollow brush, made solid again only while
    // the light is filled (choosing a brush colour does that).
    fc->Brush->Style = bsClear;
    if (FDrawDropShadow) {
        fc->Font->Color = ShadeColor(F, -40);
        fc->TextOut(text.x + 2, text.y + 2, FCaption);
    }
    if (FDrawLight) {
        if (up) {
            fc->Pen->Color = ShadeColor(L, -80);
            fc->Brush->Color = LightOn ? L : ShadeColor(L, -40);
        } else {
            fc->Pen->Color = ShadeColor(L, -60);
            fc->Brush->Color = ShadeColor(L, LightOn ? 20 : -20);
        }
        // A right triangle with legs LightSize, 8 pixels in from the face's bottom-right corner.
        // When up, a lit light uses the light colour as it is and an unlit one darkens it by 40;
        // when pressed, the colour is shaded by ±20.
        fc->Polygon({{w - 8, h - 8}, {w - 8, h - FLightSize - 8}, {w - FLightSize - 8, h - 8}});
        fc->Brush->Style = bsClear;
    }
    fc->Font->Color = FFont->Color;
    fc->TextOut(text.x, text.y, FCaption);
    if (!FGlyph->Empty()) fc->Draw(glyph.x, glyph.y, FGlyph.get());

    if (up) {
        // The face sits at (2, 2); two shadow lines darkened by 100 and 50 run along the right and
        // bottom edges. The three corner pixels then form a diagonal step, the last one back in
        // the back colour.
        bg->Draw(2, 2, face.get());
        bg->Pen->Color = ShadeColor(B, -100);
        bg->MoveTo(W - 2, 4);
        bg->LineTo(W - 2, H - 2);
        bg->LineTo(3, H - 2);
        bg->Pen->Color = ShadeColor(B, -50);
        bg->MoveTo(W - 1, 5);
        bg->LineTo(W - 1, H - 1);
        bg->LineTo(4, H - 1);
        bg->Pixels[W - 3][H - 3] = ShadeColor(B, -100);
        bg->Pixels[W - 2][H - 2] = ShadeColor(B, -50);
        bg->Pixels[W - 1][H - 1] = B;
    } else {
        bg->Brush->Color = B;
        // When pressed, the face moves to (3, 3) with no shadow, so it seems pushed in by one
        // pixel.
        bg->FillRect(Rect(0, 0, W, H));
        bg->Draw(3, 3, face.get());
    }
    // One Draw puts the finished image on screen.
    Canvas->Draw(0, 0, background.get());
}
