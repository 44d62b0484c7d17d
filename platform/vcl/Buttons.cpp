#include "Buttons.h"

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 23, 22);
    ControlStyle |= csOpaque;
}

template <class F> void TSpeedButton::ForGroup(F f) {
    TWinControl* p = GetParent();
    if (!p || groupIndex_ == 0) return;
    for (int i = 0; i < p->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(p->Controls(i));
            b && b != this && b->groupIndex_ == groupIndex_)
            f(*b);
}

void TSpeedButton::SetCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    Invalidate();
}

void TSpeedButton::SetDown(bool d) {
    if (groupIndex_ == 0) d = false;
    if (d == down_) return;
    if (down_ && !allowAllUp_) return;
    down_ = d;
    if (d)
        ForGroup([](TSpeedButton& b) {
            if (b.down_) {
                b.down_ = false;
                b.Invalidate();
            }
        });
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int g) {
    if (g == groupIndex_) return;
    groupIndex_ = g;
    if (g == 0 && down_) {
        down_ = false;
        Invalidate();
    }
}

void TSpeedButton::SetAllowAllUp(bool a) {
    allowAllUp_ = a;
    ForGroup([a](TSpeedButton& b) { b.allowAllUp_ = a; });
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        pressed_ = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && pressed_) {
        pressed_ = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Click() {
    if (pressed_ && groupIndex_ != 0) {
        if (!down_)
            SetDown(true);
        else if (allowAllUp_)
            SetDown(false);
    }
    TGraphicControl::Click();
}

void TSpeedButton::Paint() {
    const TRect r = ClientRect();
    const bool in = down_ || pressed_;
    Canvas->Brush->Style = bsSolid;
    Canvas->Brush->Color = GetColor();
    Canvas->FillRect(r);
    if (!Flat || in) {
        // Raised: light top-left, dark bottom-right; down: the other way round.
        Canvas->Pen->Width = 1;
        Canvas->Pen->Style = psSolid;
        Canvas->Pen->Color = in ? clBtnShadow : clBtnHighlight;
        Canvas->MoveTo(r.Left, r.Bottom - 1);
        Canvas->LineTo(r.Left, r.Top);
        Canvas->LineTo(r.Right - 1, r.Top);
        Canvas->Pen->Color = in ? clBtnHighlight : cl3DDkShadow;
        Canvas->LineTo(r.Right - 1, r.Bottom - 1);
        Canvas->LineTo(r.Left - 1, r.Bottom - 1);
    }
    if (caption_.empty()) return;
    Canvas->Font->Assign(*Font);
    if (!GetEnabled()) Canvas->Font->Color = clGrayText;
    Canvas->Brush->Style = bsClear;
    TRect text = r;
    if (in) text = {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
    Canvas->DrawText(caption_, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
