#include "Buttons.h"

#include "ExtCtrls.h"

#include <cstdint>

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 23, 22);
    ControlStyle |= csOpaque;
    Font->Color = clBtnText;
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
    if (Flat && !in) {
        // A flat button that is up lies flush with what it sits on.
        Canvas->Brush->Color = GetColor();
        Canvas->FillRect(r);
    } else {
        DrawFace(r, in);
    }
    if (caption_.empty()) return;
    Canvas->Font->Assign(*Font);
    if (!GetEnabled()) Canvas->Font->Color = clGrayText;
    Canvas->Brush->Style = bsClear;
    TRect text = r;
    if (in) text = {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
    Canvas->DrawText(caption_, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TSpeedButton::DrawFace(const TRect& r, bool in) {
    // The button's own face, whatever it sits on, so that its text reads on any window.
    Canvas->Brush->Color = clBtnFace;
    Canvas->FillRect(r);
    if (down_ && r.Right - r.Left > 4 && r.Bottom - r.Top > 4) {
        // A button that stays down has a stippled face of the face and highlight colours, so
        // that it shows down even while another of its group is being pressed.
        TBitmap stipple;
        stipple.SetSize(r.Right - r.Left - 4, r.Bottom - r.Top - 4);
        const std::uint32_t face = ColorToQRgb(clBtnFace), light = ColorToQRgb(clBtnHighlight);
        for (int y = 0; y < stipple.GetHeight(); ++y) {
            std::uint32_t* row = stipple.ScanLine(y);
            for (int x = 0; x < stipple.GetWidth(); ++x)
                row[x] = (x + y) % 2 == 0 ? light : face;
        }
        Canvas->Draw(r.Left + 2, r.Top + 2, &stipple);
    }
    // Two-pixel edges: raised, light at the top left and dark at the bottom right; sunken, the
    // other way round.
    TRect edges = r;
    if (in) {
        Frame3D(Canvas, edges, clBtnShadow, clBtnHighlight, 1);
        Frame3D(Canvas, edges, cl3DDkShadow, clBtnFace, 1);
    } else {
        Frame3D(Canvas, edges, clBtnHighlight, cl3DDkShadow, 1);
        Frame3D(Canvas, edges, clBtnFace, clBtnShadow, 1);
    }
}
