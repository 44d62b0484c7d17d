#pragma once
// A slider with ticks beside its groove, keyboard control and a tab stop.

#include "BitmapSlider.h"

class TSlideBar : public TBitmapSlider {
public:
    explicit TSlideBar(TComponent* AOwner);

    bool GetTicks() const { return FTicks; }
    void SetTicks(bool Value);
    TColor GetTicksColor() const { return FTicksColor; }
    void SetTicksColor(TColor Value);

    Property<bool, &TSlideBar::GetTicks, &TSlideBar::SetTicks> Ticks{this};
    Property<TColor, &TSlideBar::GetTicksColor, &TSlideBar::SetTicksColor> TicksColor{this};

    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The slider handles its keys itself and passes none on (OnKeyDown is never called).
    void KeyDown(WORD& Key, TShiftState Shift) override;

protected:
    void DrawScale() override;
    void EraseThumb() override;

private:
    bool FTicks = true;
    TColor FTicksColor = clGray;
};
