#pragma once
// A round 16 × 16 LED made from the "LLED" picture, shown in TrueColor while Value is true and
// in FalseColor while false, optionally blinking.

#include "Controls.h"
#include "ExtCtrls.h"

#include <memory>

class TAutoLed : public TGraphicControl {
public:
    explicit TAutoLed(TComponent* AOwner);
    ~TAutoLed() override;

    TColor GetBackColor() const { return fBColor; }
    void SetBColor(TColor Value);
    TColor GetTrueColor() const { return fTrueColor; }
    void SetTrueColor(TColor Value);
    TColor GetFalseColor() const { return fFalseColor; }
    void SetFalseColor(TColor Value);
    bool GetBlink() const { return fBlink; }
    void ChangeBlink(bool Value);
    bool GetValue() const { return fValue; }
    void ChangeValue(bool Value);
    int GetInterval() const { return fInterval; }
    void SetInterval(int Value);

    Property<TColor, &TAutoLed::GetBackColor, &TAutoLed::SetBColor> BackColor{this};
    Property<TColor, &TAutoLed::GetTrueColor, &TAutoLed::SetTrueColor> TrueColor{this};
    Property<TColor, &TAutoLed::GetFalseColor, &TAutoLed::SetFalseColor> FalseColor{this};
    Property<bool, &TAutoLed::GetBlink, &TAutoLed::ChangeBlink> Blink{this};
    Property<bool, &TAutoLed::GetValue, &TAutoLed::ChangeValue> Value{this};
    Property<int, &TAutoLed::GetInterval, &TAutoLed::SetInterval> Interval{this};
    // Fired at every blink with the blink timer as sender.
    TNotifyEvent OnTimer;

    void Paint() override;

    // The blink timer, present only while blinking.
    TTimer* BlinkTimer() const { return fLedTimer.get(); }
    // Which image shows: false the on image, true the off image.
    bool ShowingOffImage() const { return ColorTemp; }
    const TBitmap& OnImage() const { return *fLedBitmap[0]; }
    const TBitmap& OffImage() const { return *fLedBitmap[1]; }

private:
    void CreateLedBitmap();
    void FreeLedBitmap();
    void SetToTrueColor();
    void SetToFalseColor();
    void SetLedTimer();
    void ResetLedTimer();
    void LedTimerTick(TObject* Sender);
    void ColoursChanged(TColor& field, TColor Value);

    const TColor specfondo = 12632256; // the picture's corner colour, silver
    std::unique_ptr<TBitmap> fLedBitmap[2];
    std::unique_ptr<TTimer> fLedTimer;
    TColor fTrueColor = clLime;
    TColor fBColor = 12632256;
    TColor fFalseColor = 12632256;
    bool fBlink = false;
    int fInterval = 1000;
    bool fValue = false;
    bool ColorTemp = true;
};
