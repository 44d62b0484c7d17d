#pragma once
// Controls in the manner of the class library. A TWinControl is a window (a QWidget) with a
// drawing surface of its own (an RGB32 image, shown by its widget); a TGraphicControl has no
// window: it paints on its parent's surface within its own rectangle and gets its mouse input
// from its parent, which finds the control under the pointer. Painting draws into the surface
// at once (Repaint, Refresh) or at the next turn of the event loop (Invalidate); the widget
// then shows the surface. A window that does not show (it, or a window it sits in, is hidden) is
// not painted: what is marked waits, and is painted at the next turn after it is shown.

#include "Graphics.h"
#include "Windows.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QCursor;
class QFocusEvent;
class TWinControl;
class TWinHost;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

using TShiftState = TSet<TShiftFlag>;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Virtual key codes (letters and digits are their upper-case ASCII codes).
constexpr WORD VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
               VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
               VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_DECIMAL = 0x6E,
               VK_SUBTRACT = 0x6D;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                  crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;

// A cursor made from a picture (LoadCursor); registered in Screen->Cursors under a TCursor.
using HCURSOR = const QCursor*;
HCURSOR LoadCursor(HINSTANCE instance, const std::string& name);
QCursor CursorFor(TCursor cursor);
// Makes a loaded cursor available as a TCursor value (Screen->Cursors[index] = cursor).
void RegisterCursor(TCursor index, HCURSOR cursor);

// Control style flags.
constexpr int csAcceptsControls = 1, csCaptureMouse = 2, csClickEvents = 4, csOpaque = 8,
              csDoubleClicks = 16, csReplicatable = 32;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    int GetLeft() const { return left_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    int GetTop() const { return top_; }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    int GetWidth() const { return width_; }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    int GetHeight() const { return height_; }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    bool GetVisible() const { return visible_; }
    virtual void SetVisible(bool v);
    bool GetEnabled() const { return enabled_; }
    virtual void SetEnabled(bool v);
    TColor GetColor() const { return color_; }
    // A colour of its own: the control no longer follows its parent's (ParentColor false).
    virtual void SetColor(TColor c);
    bool GetParentColor() const { return parentColor_; }
    void SetParentColor(bool p);
    TCursor GetCursor() const { return cursor_; }
    virtual void SetCursor(TCursor c);
    TWinControl* GetParent() const { return parent_; }
    virtual void SetParent(TWinControl* p);
    TAlign GetAlign() const { return align_; }
    virtual void SetAlign(TAlign a);
    TAnchors GetAnchors() const { return anchors_; }
    void SetAnchors(TAnchors a) { anchors_ = a; }
    std::string GetHint() const { return hint_; }
    void SetHint(std::string h) { hint_ = std::move(h); }

    Property<int, &TControl::GetLeft, &TControl::SetLeft> Left{this};
    Property<int, &TControl::GetTop, &TControl::SetTop> Top{this};
    Property<int, &TControl::GetWidth, &TControl::SetWidth> Width{this};
    Property<int, &TControl::GetHeight, &TControl::SetHeight> Height{this};
    Property<int, &TControl::GetWidth, &TControl::SetWidth> ClientWidth{this};
    Property<int, &TControl::GetHeight, &TControl::SetHeight> ClientHeight{this};
    Property<bool, &TControl::GetVisible, &TControl::SetVisible> Visible{this};
    Property<bool, &TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};
    Property<TColor, &TControl::GetColor, &TControl::SetColor> Color{this};
    // Whether the control takes its parent's colour (the default, as the class library's
    // labels, check boxes, panels ... do; edits, lists and memos have clWindow of their own).
    Property<bool, &TControl::GetParentColor, &TControl::SetParentColor> ParentColor{this};
    Property<TCursor, &TControl::GetCursor, &TControl::SetCursor> Cursor{this};
    Property<TWinControl*, &TControl::GetParent, &TControl::SetParent> Parent{this};
    Property<TAlign, &TControl::GetAlign, &TControl::SetAlign> Align{this};
    // The parent's edges the control keeps its distance to when the parent is resized:
    // anchored left and right (or top and bottom) it stretches, right (bottom) only it moves.
    Property<TAnchors, &TControl::GetAnchors, &TControl::SetAnchors> Anchors{this};
    Property<std::string, &TControl::GetHint, &TControl::SetHint> Hint{this};
    bool ShowHint = false;

    // The control's font; a change repaints the control.
    TFont* const Font;

    TRect ClientRect() const { return Rect(0, 0, width_, height_); }
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    // Whether the control and every parent up to a top-level window are visible (the program
    // draws the control on the screen's picture of its window).
    bool Showing() const;

    int ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;

    // Marks the control's area for painting at the next turn of the event loop.
    virtual void Invalidate();
    // Paints the control now.
    virtual void Repaint();
    virtual void Refresh() { Repaint(); }
    // Paints what is marked now.
    virtual void Update();
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void BringToFront();
    void SendToBack();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;

    // Mouse input as the platform delivers it (the parent window calls these for a graphic
    // control); public so that tests and owners can drive a control as the user would.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseEnter();
    virtual void MouseLeave();

    // The whole press-release sequence of one mouse button at (X, Y), in the control's
    // coordinates, as its window delivers it (down, move, click when released inside, up).
    void SimulateClick(int X, int Y, TMouseButton Button = mbLeft);

protected:
    virtual void FontChanged() { Invalidate(); }
    // The colour changed (its own or the parent's that it follows).
    virtual void ColorChanged() { Invalidate(); }
    virtual void BoundsChanged() {}
    virtual void Resize() {
        if (OnResize) OnResize(this);
    }
    virtual bool IsWindowed() const { return false; }

private:
    friend class TWinControl;
    friend class TControlCanvas;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    void ChangeColor(TColor c);
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    TCursor cursor_ = crDefault;
    TAlign align_ = alNone;
    TAnchors anchors_ = TAnchors() << akLeft << akTop;
    std::string hint_;
    TWinControl* parent_ = nullptr;
    std::unique_ptr<TFont> font_;
};

// The canvas of a control: draws on the surface of the control's window, offset to the
// control's place and clipped to its rectangle (and to the part being painted).
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* control) : control_(control) {}

protected:
    bool Resolve(Target& t) override;
    void Touched(int left, int top, int right, int bottom) override;

private:
    TControl* control_;
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    TCanvas* const Canvas;

    // Called by the parent window, with the canvas clipped to the part being painted.
    virtual void Paint() {}

private:
    std::unique_ptr<TCanvas> canvas_;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    void SetParent(TWinControl* p) override;
    void SetCursor(TCursor c) override;
    void Invalidate() override;
    void Repaint() override;
    void Update() override;

    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(size_t(i)); }
    // The topmost visible, enabled control at a point of this window's client area.
    TControl* ControlAtPos(TPoint p) const;

    HWND Handle() const;
    // This window, or a window it lies on, is being destroyed.
    bool Dying() const;
    QWidget* Widget() const { return widget_; }
    // Where the client area begins in the widget: below a form's menu bar, else 0.
    int ClientTopInWidget() const { return clientTop_; }
    // A point of the screen (the pointer's, say) in the client area's coordinates.
    TPoint ScreenToClient(TPoint p) const;
    // The window's drawing surface (its client area), as painted so far.
    const QImage& Surface() const { return surface_; }
    QImage& Surface() { return surface_; }

    // Marks part of the client area for painting at the next turn of the event loop.
    void InvalidateRect(const TRect& r);
    // Paints part of the client area now: background, own Paint, then the graphic controls
    // over it, clipped to the part.
    void PaintRect(const TRect& r);
    // Paints the graphic controls from First (all when it is null) up in their order over what
    // the surface holds, clipped to the area: what is drawn afresh under a control lying above
    // it, such as an opaque control that repainted itself alone, does not hide that control.
    void PaintControls(TControl* First, const TRect& Area);

    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(bool Value);
    Property<bool, &TWinControl::GetTabStop, &TWinControl::SetTabStop> TabStop{this};
    int TabOrder = 0;
    void SetFocus();
    bool Focused() const;
    bool CanFocus() const;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    virtual void DoEnter();
    virtual void DoExit();
    // A key that no control took (Enter, Esc), offered to the window: forms click their default
    // or cancel button.
    virtual void DialogKey(WORD& /*Key*/, TShiftState /*Shift*/) {}

protected:
    // For windows that are a ready-made Qt widget (list boxes, edits ...) rather than a surface.
    TWinControl(TComponent* AOwner, QWidget* nativeWidget);
    bool IsWindowed() const override { return true; }
    bool HasSurface() const { return hasSurface_; }
    // Paints the window's own content after the background (TCustomControl, TForm).
    virtual void PaintWindow() {}
    // Fills the background before PaintWindow; csOpaque windows leave it to PaintWindow.
    virtual void EraseBackground(TCanvas& canvas, const TRect& r);
    // Top-level windows override: their widget has no parent.
    virtual QWidget* ParentWidget() const;
    void AttachWidget();
    // Whether a mouse event is being handed to the ready-made widget (a change it makes now is
    // the mouse's doing, not the keyboard's).
    bool HandlingMouse() const { return handlingMouse_; }
    // Routes the key and focus events of a ready-made widget (or a part of one, such as a combo
    // box's edit line) to the class library's handlers.
    void HandleInputOf(QWidget* w);
    // Moves the client area down in the widget (a form's menu bar takes the top).
    void SetClientTopInWidget(int top);
    // The widget's place in its parent widget (or on the screen) and size.
    QRect WidgetGeometry() const;
    // Puts the widget at WidgetGeometry (a form places its frame itself, so it only sizes it).
    virtual void PlaceWidget();
    // The widget was resized from outside (the window manager, a layout): the client area
    // takes the new size, the control stays where it is.
    virtual void WidgetResized(int width, int clientHeight);

private:
    friend class TControl;
    friend class TControlCanvas;
    friend class TWinHost;
    friend class NativeInput;
    void InsertControl(TControl* c);
    void FocusEntered(const QFocusEvent* e);
    void FollowAnchors(int dw, int dh);
    void FocusLeft(const QFocusEvent* e);
    void RemoveControl(TControl* c);
    void ResizeSurface();
    void FlushInvalid();
    // Runs paint with the surface clipped to the area (within the client area), once the
    // window shows; marks the area for later while it does not.
    void PaintClipped(const TRect& area, const std::function<void(const TRect&)>& paint);
    // Paints the graphic controls from first (all when it is not a child) that meet the clip.
    void PaintChildren(TControl* first, const TRect& clip);
    // Paints the marked area at the next turn of the event loop (once, however often asked).
    void QueueFlush();
    void ChildChanged(TControl* c, const TRect& oldBounds);
    void UpdateCursor();
    // Mouse dispatch from the widget (client coordinates).
    void HostMouseDown(TMouseButton b, TShiftState s, TPoint p, bool dbl);
    void HostMouseUp(TMouseButton b, TShiftState s, TPoint p);
    void HostMouseMove(TShiftState s, TPoint p);
    void HostLeave();

    QPointer<QWidget> widget_;
    QPointer<QWidget> focused_; // of a top-level window: the control that had the focus last
    int clientTop_ = 0;
    bool handlingMouse_ = false;
    bool hasSurface_ = true;
    QImage surface_;
    std::unique_ptr<TControlCanvas> surfaceCanvas_;
    std::vector<TControl*> controls_;
    TRect invalid_;
    bool flushQueued_ = false;
    bool destroying_ = false;
    bool tabStop_ = false;
    bool painting_ = false;
    TRect paintClip_;
    TControl* captured_ = nullptr;
    bool clickPending_ = false;
    TControl* hovered_ = nullptr;
    int buttonsDown_ = 0;
};

// A window of its own that paints its surface in Paint.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    TCanvas* const Canvas;
    virtual void Paint() {}

protected:
    void PaintWindow() override { Paint(); }

private:
    std::unique_ptr<TCanvas> canvas_;
};

// The top-level window a control is on (itself for a window without parent), or null.
TWinControl* TopLevelOf(TControl* control);

// Calls fn and shows an exception it throws in the application's error box, as the class
// library's message loop does for event handlers.
void GuardHandler(const std::function<void()>& fn);
// Where GuardHandler reports (the application installs its error box).
void SetHandlerExceptionHook(std::function<void(const std::exception&)> hook);
