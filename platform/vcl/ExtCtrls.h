#pragma once
// The interval timer, the paint box, the panel, and the graphic controls shape, image and bevel
// (drawn on their parent's surface with the platform's pixel rules).

#include "Controls.h"

class QTimer;

// Calls OnTimer every Interval milliseconds while Enabled, in the GUI thread's event loop.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool e);
    int GetInterval() const { return interval_; }
    void SetInterval(int ms);

    Property<bool, &TTimer::GetEnabled, &TTimer::SetEnabled> Enabled{this};
    Property<int, &TTimer::GetInterval, &TTimer::SetInterval> Interval{this};
    TNotifyEvent OnTimer;

private:
    void Update();
    std::unique_ptr<QTimer> timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};

// A graphic control whose owner paints it in OnPaint.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    TNotifyEvent OnPaint;
    void Paint() override;
};

// Draws `width` one-pixel edges just inside `rect`, each with its top and left in topColor and
// its bottom and right in bottomColor, and leaves `rect` as what lies inside them, as the class
// library's Frame3D does: raised with a light top, sunken with a dark one.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    Property<std::string, &TPanel::GetCaption, &TPanel::SetCaption> Caption{this};
    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;

    void Paint() override;

private:
    std::string caption_;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A rectangle, square, rounded rectangle or square, ellipse or circle in Pen and Brush, placed
// in the control as the class library places it (squares and circles centred, the pen inside).
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);

    TShapeType GetShape() const { return shape_; }
    void SetShape(TShapeType s);
    Property<TShapeType, &TShape::GetShape, &TShape::SetShape> Shape{this};
    // Changes repaint the shape.
    TPen* const Pen;
    TBrush* const Brush;

    void Paint() override;

private:
    TShapeType shape_ = stRectangle;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
};

// What an image shows: a bitmap, which may be loaded, assigned or drawn on.
class TPicture : public TObject {
public:
    TPicture();
    ~TPicture() override;

    TBitmap* const Bitmap;
    TGraphic* Graphic() const { return Bitmap->Empty() ? nullptr : Bitmap; }
    void Assign(const TGraphic* source) { Bitmap->Assign(source); }
    void LoadFromFile(const std::string& path) { Bitmap->LoadFromFile(path); }
    int Width() const { return Bitmap->GetWidth(); }
    int Height() const { return Bitmap->GetHeight(); }

    TNotifyEvent OnChange;

private:
    std::unique_ptr<TBitmap> bitmap_;
};

// Shows its picture at its top left (or centred, or stretched to its size); repaints when the
// picture changes.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* const Picture;
    bool GetStretch() const { return stretch_; }
    void SetStretch(bool s);
    bool GetCenter() const { return center_; }
    void SetCenter(bool c);
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(bool t);
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);

    Property<bool, &TImage::GetStretch, &TImage::SetStretch> Stretch{this};
    Property<bool, &TImage::GetCenter, &TImage::SetCenter> Center{this};
    Property<bool, &TImage::GetTransparent, &TImage::SetTransparent> Transparent{this};
    // Fits the control to the picture.
    Property<bool, &TImage::GetAutoSize, &TImage::SetAutoSize> AutoSize{this};

    void Paint() override;

private:
    void PictureChanged();
    bool stretch_ = false;
    bool center_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
    std::unique_ptr<TPicture> picture_;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
// Scoped: the program's sliders have a bar style whose values bear the same names.
enum class TBevelStyle { bsLowered, bsRaised };

// The class library's bevel: a box, a frame or one line in the 3D colours.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);

    TBevelShape GetShape() const { return shape_; }
    void SetShape(TBevelShape s);
    TBevelStyle GetStyle() const { return style_; }
    void SetStyle(TBevelStyle s);
    Property<TBevelShape, &TBevel::GetShape, &TBevel::SetShape> Shape{this};
    Property<TBevelStyle, &TBevel::GetStyle, &TBevel::SetStyle> Style{this};

    void Paint() override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = TBevelStyle::bsLowered;
};
