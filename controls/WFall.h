#pragma once
// A view of a bitmap owned by someone else, stretched to the control or copied 1:1, or a plain
// background while it has none.

#include "Controls.h"

class TWFall : public TGraphicControl {
public:
    explicit TWFall(TComponent* AOwner);

    TColor GetBackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool Value) { FStretch = Value; }

    Property<TColor, &TWFall::GetBackColor, &TWFall::SetBackColor> BackColor{this};
    Property<bool, &TWFall::GetTransparent, &TWFall::SetTransparent> Transparent{this};
    Property<bool, &TWFall::GetStretch, &TWFall::SetStretch> Stretch{this};

    // Attaches the bitmap (the caller keeps it alive while attached) and paints at once; a
    // null bitmap detaches the current one without painting.
    void Fill(TBitmap* Bitmap);

    void Paint() override;
    // OnMouseEnter and OnMouseLeave may be assigned but are never fired: the pointer coming
    // and going does nothing here.
    void MouseEnter() override {}
    void MouseLeave() override {}

private:
    TColor FBackColor = clBlack;
    bool FTransparent = false;
    bool FStretch = true;
    TBitmap* FBitmap = nullptr;
    TRect FDrawRect;
    int FDrawWidth = 0;
    int FDrawHeight = 0;
};
