#pragma once
// What the two bitmap sliders (TSlideBar, TNakedSlider) share: a groove along the path of the
// thumb's centre, a thumb picture drawn through its mask over the saved surface beneath it, the
// position rules and the mouse. A position write redraws only the thumb.

#include "Controls.h"
#include "Graphics.h"

#include <memory>
#include <string>

enum TOrientation { orVertical, orHorizontal };
enum TBarStyle { bsLowered, bsRaised };
enum TThumbStyle {
    tsBar1,
    tsBar2,
    tsBar3,
    tsBar4,
    tsCircle1,
    tsSquare1,
    tsDiamond1,
    tsDiamond2,
    tsDiamond3,
    tsDiamond4,
    tsStdDown,
    tsStdUp,
    tsStdVBar,
    tsStdUpDown,
    tsStdLeft,
    tsStdRight,
    tsStdHBar,
    stStdLeftRight
};

// The flash colour of a position: 768 steps from cyan over green and yellow to red across
// Min..Max (positions outside run on into blue and magenta).
TColor SliderFlashColor(int Position, int Min, int Max);

class TBitmapSlider : public TCustomControl {
public:
    ~TBitmapSlider() override;

    TColor GetFocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor Value) { FFocusColor = Value; }
    bool GetHandCursor() const { return FHandCursor; }
    void SetHandCursor(bool Value);
    TStrings* GetLabels() const { return FLabels.get(); }
    void SetLabels(TStrings* Value);
    int GetMax() const { return FMax; }
    void SetMax(int Value);
    int GetMin() const { return FMin; }
    void SetMin(int Value);
    TOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TOrientation Value);
    int GetPosition() const { return FPosition; }
    void SetPosition(int Value);
    TBarStyle GetStyle() const { return FStyle; }
    void SetStyle(TBarStyle Value);
    int GetThickness() const { return FThickness; }
    void SetThickness(int Value);
    TThumbStyle GetThumbStyle() const { return FThumbStyle; }
    void SetThumbStyle(TThumbStyle Value);
    bool GetFlashColor() const { return FFlashColor; }
    void SetFlashColor(bool Value);
    int GetFrequency() const { return FFrequency; }
    void SetFrequency(int Value);
    int GetStepLine() const { return FStepLine; }
    void SetStepLine(int Value);
    int GetStepPage() const { return FStepPage; }
    void SetStepPage(int Value);

    Property<TColor, &TBitmapSlider::GetFocusColor, &TBitmapSlider::SetFocusColor> FocusColor{this};
    Property<bool, &TBitmapSlider::GetHandCursor, &TBitmapSlider::SetHandCursor> HandCursor{this};
    Property<TStrings*, &TBitmapSlider::GetLabels, &TBitmapSlider::SetLabels> Labels{this};
    Property<int, &TBitmapSlider::GetMax, &TBitmapSlider::SetMax> Max{this};
    Property<int, &TBitmapSlider::GetMin, &TBitmapSlider::SetMin> Min{this};
    Property<TOrientation, &TBitmapSlider::GetOrientation, &TBitmapSlider::SetOrientation>
        Orientation{this};
    Property<int, &TBitmapSlider::GetPosition, &TBitmapSlider::SetPosition> Position{this};
    Property<TBarStyle, &TBitmapSlider::GetStyle, &TBitmapSlider::SetStyle> Style{this};
    Property<int, &TBitmapSlider::GetThickness, &TBitmapSlider::SetThickness> Thickness{this};
    Property<TThumbStyle, &TBitmapSlider::GetThumbStyle, &TBitmapSlider::SetThumbStyle> ThumbStyle{
        this};
    Property<bool, &TBitmapSlider::GetFlashColor, &TBitmapSlider::SetFlashColor> FlashColor{this};
    Property<int, &TBitmapSlider::GetFrequency, &TBitmapSlider::SetFrequency> Frequency{this};
    Property<int, &TBitmapSlider::GetStepLine, &TBitmapSlider::SetStepLine> StepLine{this};
    Property<int, &TBitmapSlider::GetStepPage, &TBitmapSlider::SetStepPage> StepPage{this};

    TNotifyEvent OnChange;

    void MoveUp(int iDist);
    void MoveDown(int iDist);
    // The label of the current position, or "<Un-Defined>".
    std::string CurrentLabel() const;

    // Where the thumb is drawn, and whether it is being dragged; for those who look.
    TRect GetThumbRect() const { return ThumbRect; }
    bool IsDragging() const { return Dragging; }
    // The groove's frame (left, top, right, bottom pixel lines).
    TRect GrooveRect() const;
    // The position a pointer at (x, y) stands for, held within Min..Max.
    int PositionFromPoint(int x, int y) const;

    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;
    // The control's ordinary cursor, which applies while HandCursor is false.
    void SetCursor(TCursor c) override;

protected:
    // className names the class in the error of a bad thumb style.
    TBitmapSlider(TComponent* AOwner, const char* className);

    bool Vertical() const { return FOrientation == orVertical; }
    // The groove and, for TSlideBar, its ticks.
    virtual void DrawScale();
    // Takes the thumb away before it moves.
    virtual void EraseThumb() = 0;
    // Called after the slider's own handling of a press, move and left release.
    virtual void AfterMouseDown(TMouseButton, TShiftState, int, int) {}
    virtual void AfterMouseMove(TShiftState, int, int) {}
    virtual void AfterMouseUp(TMouseButton, TShiftState, int, int) {}

    void DrawGroove();
    // Sets ThumbRect from the position (or the dragging pointer), saves the surface under it
    // and draws the thumb there.
    void PlaceThumb();
    void SaveUnderThumb();
    void DrawThumb();
    void Resize() override;
    // The slider has no colour of its own (it publishes none): it shows its parent's.
    void EraseBackground(TCanvas& canvas, const TRect& r) override;

    TColor FFocusColor = clSilver;
    bool FHandCursor = false;
    std::unique_ptr<TStringList> FLabels;
    int FMax = 100;
    int FMin = 0;
    int FPosition = 1;
    TOrientation FOrientation = orVertical;
    TBarStyle FStyle = bsLowered;
    int FThickness = 2;
    TThumbStyle FThumbStyle = tsBar3;
    bool FFlashColor = false;
    int FFrequency = 2;
    int FStepLine = 1;
    int FStepPage = 10;
    std::unique_ptr<TBitmap> ThumbBmp;
    std::unique_ptr<TBitmap> MaskBmp;
    std::unique_ptr<TBitmap> BkgdBmp;
    int DragVal = 0;
    int HalfTW = 0;
    int HalfTH = 0;
    TRect ThumbRect;
    HCURSOR HandPointer = nullptr;
    bool Dragging = false;

private:
    void LoadThumb(TThumbStyle Value);

    const char* FClassName;
    TCursor FOwnCursor = crDefault;
};
