#pragma once
// A label that can draw its text a second time as a shadow offset by one or two pixels, a
// border, and blink by alternating its text colour.

#include "ExtCtrls.h"
#include "StdCtrls.h"

#include <memory>

enum TDRBorder { boNone, boSingle, boRaised, boLowered };
enum TDRBlink { blNone, blBlink, blHiLo };

class TDRLabel : public TLabel {
public:
    explicit TDRLabel(TComponent* AOwner);

    TColor GetHiColor() const { return FHiColor; }
    void SetHiColor(TColor Value);
    TColor GetLoColor() const { return FLoColor; }
    void SetLoColor(TColor Value);
    TDRBorder GetBorder() const { return FBorder; }
    void SetBorder(TDRBorder Value);
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    int GetBlinkInterval() const { return FInterval; }
    void SetBlinkInterval(int Value);
    TDRBlink GetBlink() const { return FBlink; }
    void SetBlink(TDRBlink Value);
    TColor GetShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value);
    int GetDeep() const { return FDeep; }
    // Only 1 and 2 are taken.
    void SetDeep(int Value);

    Property<TColor, &TDRLabel::GetHiColor, &TDRLabel::SetHiColor> HiColor{this};
    Property<TColor, &TDRLabel::GetLoColor, &TDRLabel::SetLoColor> LoColor{this};
    Property<TDRBorder, &TDRLabel::GetBorder, &TDRLabel::SetBorder> Border{this};
    Property<bool, &TDRLabel::GetCtl3D, &TDRLabel::SetCtl3D> Ctl3D{this};
    Property<int, &TDRLabel::GetBlinkInterval, &TDRLabel::SetBlinkInterval> BlinkInterval{this};
    Property<TDRBlink, &TDRLabel::GetBlink, &TDRLabel::SetBlink> Blink{this};
    Property<TColor, &TDRLabel::GetShadowColor, &TDRLabel::SetShadowColor> ShadowColor{this};
    Property<int, &TDRLabel::GetDeep, &TDRLabel::SetDeep> Deep{this};

    void Paint() override;
    // One blink step, as the blink timer makes it.
    void BlinkTick();
    const TTimer& BlinkTimer() const { return *FTimer; }

private:
    std::unique_ptr<TTimer> FTimer;
    TColor FHiColor = clBlue;
    TColor FLoColor = clNavy;
    TColor FFontColor;
    bool FCtl3D = true;
    int FDeep = 1;
    TDRBorder FBorder = boNone;
    int FInterval = 300;
    TDRBlink FBlink = blNone;
    TColor FShadowColor = clBtnHighlight;
};
