#pragma once
// A level bar: a sunken frame filled in proportion Position / Max, across or upwards.

#include "Controls.h"

class TAdvanceBar : public TGraphicControl {
public:
    explicit TAdvanceBar(TComponent* AOwner);

    TColor GetBarColor() const { return FBarColor; }
    void SetBarColor(TColor Value);
    TColor GetBackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    int GetPosition() const { return FPosition; }
    // Clamped to 0..Max, then painted at once.
    void SetPosition(int Value);
    int GetOrientation() const { return FOrientation; }
    // 0 across (filling from the left), 1 upwards (from the bottom); other values are ignored.
    void SetOrientation(int Value);
    int GetMax() const { return FMax; }
    void SetMax(int Value);

    Property<TColor, &TAdvanceBar::GetBackColor, &TAdvanceBar::SetBackColor> BackColor{this};
    Property<TColor, &TAdvanceBar::GetBarColor, &TAdvanceBar::SetBarColor> BarColor{this};
    Property<int, &TAdvanceBar::GetMax, &TAdvanceBar::SetMax> Max{this};
    Property<int, &TAdvanceBar::GetOrientation, &TAdvanceBar::SetOrientation> Orientation{this};
    Property<int, &TAdvanceBar::GetPosition, &TAdvanceBar::SetPosition> Position{this};

    void Paint() override;

private:
    TColor FBarColor = clBlack;
    TColor FBackColor = clBlack;
    int FPosition = 0;
    int FOrientation = 0;
    int FMax = 0;
};
