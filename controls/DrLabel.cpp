/*
 * Draws a label with an optional filled background, a one-pixel border, a shadow copy of the text
 * offset by Deep, and the text itself. A timer held by the label runs whenever Blink is not
 * blNone, and each tick swaps Font->Color. Paint skips the text whenever that colour equals the
 * background, which is how blBlink hides it.
 */
#include "DrLabel.h"

TDRLabel::TDRLabel(TComponent* AOwner) : TLabel(AOwner), FTimer(std::make_unique<TTimer>(nullptr)) {
    FFontColor = Font->Color;
    FTimer->Enabled = false;
    FTimer->Interval = FInterval;
    FTimer->OnTimer = [this](TObject*) { BlinkTick(); };
    // The bounds grow by Deep so the offset shadow still fits.
    SetBounds(GetLeft(), GetTop(), GetWidth() + FDeep, GetHeight() + FDeep);
}

void TDRLabel::SetBlink(TDRBlink Value) {
    if (Value == FBlink) return;
    FBlink = Value;
    // Entering blBlink saves the current font colour as the one to return to; any other mode puts
    // that saved colour back.
    if (FBlink == blBlink)
        FFontColor = Font->Color;
    else
        Font->Color = FFontColor;
    FTimer->Enabled = FBlink != blNone;
    Invalidate();
}

void TDRLabel::SetBlinkInterval(int Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    FTimer->Interval = Value;
    Invalidate();
}

void TDRLabel::SetDeep(int Value) {
    if (Value != 1 && Value != 2) return;
    FDeep = Value;
    Invalidate();
}

namespace {
// Reports whether the field changed, so the setters invalidate only on a real change.
template <class T> bool store(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}
} // namespace

void TDRLabel::SetHiColor(TColor Value) {
    if (store(FHiColor, Value)) Invalidate();
}
void TDRLabel::SetLoColor(TColor Value) {
    if (store(FLoColor, Value)) Invalidate();
}
void TDRLabel::SetShadowColor(TColor Value) {
    if (store(FShadowColor, Value)) Invalidate();
}
void TDRLabel::SetBorder(TDRBorder Value) {
    if (store(FBorder, Value)) Invalidate();
}
void TDRLabel::SetCtl3D(bool Value) {
    if (store(FCtl3D, Value)) Invalidate();
}

void TDRLabel::BlinkTick() {
    if (FBlink == blHiLo)
        Font->Color = Font->Color == FHiColor ? FLoColor : FHiColor;
    else if (FBlink == blBlink)
        Font->Color = Font->Color == GetColor() ? FFontColor : GetColor();
}

void TDRLabel::Paint() {
    const int W = GetWidth(), H = GetHeight();
    TRect R = ClientRect();
    TCanvas* c = Canvas;
    if (!GetTransparent()) {
        c->Brush->Color = GetColor();
        c->Brush->Style = bsSolid;
        c->FillRect(R);
    }
    // Single draws both halves in the window-frame colour; raised lights the top and left edges,
    // lowered the bottom and right.
    if (FBorder != boNone) {
        TColor topLeft = clWindowFrame, bottomRight = clWindowFrame;
        if (FBorder == boRaised) {
            topLeft = clBtnHighlight;
            bottomRight = clBtnShadow;
        } else if (FBorder == boLowered) {
            topLeft = clBtnShadow;
            bottomRight = clBtnHighlight;
        }
        c->Pen->Style = psSolid;
        c->Pen->Width = 1;
        c->Pen->Color = topLeft;
        c->MoveTo(0, H - 1);
        c->LineTo(0, 0);
        c->LineTo(W - 1, 0);
        c->Pen->Color = bottomRight;
        c->LineTo(W - 1, H - 1);
        c->LineTo(0, H - 1);
    }
    unsigned format = DT_EXPANDTABS | DT_WORDBREAK;
    if (GetAlignment() == taCenter) format |= DT_CENTER;
    if (GetAlignment() == taRightJustify) format |= DT_RIGHT;
    if (!GetShowAccelChar()) format |= DT_NOPREFIX;
    std::string text = GetCaption();
    if (text.size() > 256) text.resize(256); // the caption's limit
    c->Font->Assign(*Font);
    c->Brush->Style = bsClear;
    const TColor fontColor = Font->Color;
    // The shadow goes first so the text covers it, and neither is drawn while the font colour
    // equals the background.
    if (FCtl3D && fontColor != GetColor()) {
        TRect shadow{R.Left + FDeep, R.Top + FDeep, R.Right + FDeep, R.Bottom + FDeep};
        c->Font->Color = FShadowColor;
        c->DrawText(text, shadow, format);
    }
    if (fontColor != GetColor()) {
        c->Font->Color = GetEnabled() ? fontColor : clGrayText;
        c->DrawText(text, R, format);
    }
}
