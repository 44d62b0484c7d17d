#pragma once
// A slider without ticks or keys that passes the mouse on to its owner and takes the thumb away
// by putting back the whole surface it saved at its first paint.

#include "BitmapSlider.h"

class TNakedSlider : public TBitmapSlider {
public:
    explicit TNakedSlider(TComponent* AOwner);

    void Paint() override;

protected:
    void EraseThumb() override;
    void AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void AfterMouseMove(TShiftState Shift, int X, int Y) override;
    void AfterMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    std::unique_ptr<TBitmap> FullBackBmp;
    bool BackSaved = false;
    TRect CanvRect;
};
