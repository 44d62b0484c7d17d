/*
 * Maps a VCL-style control model onto Qt widgets and routes Qt input and painting through it.
 * Windowed controls either own a TWinHost that shows an offscreen QImage surface, or observe a
 * ready-made widget through a NativeInput event filter. Graphic controls have no widget and paint
 * into their parent window's surface. Painting is deferred: InvalidateRect collects an area,
 * QueueFlush posts one FlushInvalid per loop turn, PaintRect draws the background, the window and
 * then its children, and paintEvent copies the surface to the screen. Each Qt event handler runs
 * its code inside GuardHandler, then reaches the control through HostMouse*, runKeyPress or
 * FocusEntered, with capture, hover and key marks kept as shared state.
 */
#include "Controls.h"

#include "Dialogs.h"
#include "Forms.h"
#include "ProgramResources.h"
#include "WinHost.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <list>
#include <map>

// ---- cursors -------------------------------------------------------------------------------

HCURSOR LoadCursor(HINSTANCE, const std::string& name) {
    // Cursors live as long as the program, as loaded cursor resources do.
    static std::map<std::string, QCursor> loaded;
    // A name loaded before returns the cached cursor; its address stays valid because std::map
    // nodes do not move when later entries are inserted.
    if (auto it = loaded.find(name); it != loaded.end()) return &it->second;
    ProgramCursor c = FindProgramCursor(name);
    // A missing image raises EResNotFound instead of returning null, so callers never get an empty
    // cursor.
    if (c.image.isNull()) throw EResNotFound("Resource " + name + " not found");
    // The hot spot comes from the resource; emplace always inserts here because the find above
    // missed.
    auto [it, ok] = loaded.emplace(name, QCursor(QPixmap::fromImage(c.image), c.hotX, c.hotY));
    return &it->second;
}

namespace {
// Holds cursors the program registered for TCursor values that have no built-in Qt shape; the
// function-local static is created on first use.
std::map<TCursor, HCURSOR>& customCursors() {
    static std::map<TCursor, HCURSOR> cursors;
    return cursors;
}
} // namespace

// Registering an index again replaces the earlier cursor; a null handle registered here makes
// CursorFor fall back to the arrow.
void RegisterCursor(TCursor index, HCURSOR cursor) {
    customCursors()[index] = cursor;
}

// Built-in values map to Qt shapes, with crDefault and crArrow both giving the arrow and crNoDrop
// and crNo both giving the forbidden sign.
QCursor CursorFor(TCursor cursor) {
    switch (cursor) {
    case crDefault:
    case crArrow:
        return QCursor(Qt::ArrowCursor);
    case crNone:
        return QCursor(Qt::BlankCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
        return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
        return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
        return QCursor(Qt::WaitCursor);
    case crDrag:
        return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo:
        return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
        return QCursor(Qt::SplitHCursor);
    case crVSplit:
        return QCursor(Qt::SplitVCursor);
    case crAppStart:
        return QCursor(Qt::BusyCursor);
    case crHelp:
        return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    default:
        break;
    }
    // Any other value is looked up among registered cursors; an index never passed to
    // RegisterCursor, or one registered as null, shows the arrow.
    auto it = customCursors().find(cursor);
    if (it != customCursors().end() && it->second) return *it->second;
    return QCursor(Qt::ArrowCursor);
}

// ---- handler guard -------------------------------------------------------------------------

namespace {
// Empty until SetHandlerExceptionHook installs a function; GuardHandler tests it before each use.
std::function<void(const std::exception&)>& exceptionHook() {
    static std::function<void(const std::exception&)> hook;
    return hook;
}
} // namespace

// Passing an empty function brings back the message-box reporting in GuardHandler.
void SetHandlerExceptionHook(std::function<void(const std::exception&)> hook) {
    exceptionHook() = std::move(hook);
}

// Runs an event handler and lets no exception out: standard exceptions go to the hook, or to an
// error box showing what(); anything else is first wrapped in an Exception with a fixed message.
void GuardHandler(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        // When set, the hook replaces the message box entirely.
        if (exceptionHook())
            exceptionHook()(e);
        else
            MessageBox(nullptr, e.what(), "Error", MB_OK | MB_ICONERROR);
    } catch (...) {
        // Nothing may leave an event handler into Qt's loop.
        const Exception unknown("Unknown exception in an event handler");
        if (exceptionHook())
            exceptionHook()(unknown);
        else
            MessageBox(nullptr, unknown.what(), "Error", MB_OK | MB_ICONERROR);
    }
}

// ---- TControl ------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), Font(new TFont), font_(Font) {
    // The control's font reports its changes through this callback, so FontChanged runs whenever
    // the font is altered.
    font_->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
    // The callback is cleared first, so a font change during teardown cannot call FontChanged on a
    // control that is being destroyed.
    font_->OnChange = nullptr;
    // Leaving the parent's child list keeps the parent from holding a pointer to a freed control.
    if (parent_) parent_->RemoveControl(this);
}

// Negative sizes are clamped to zero, and a call that changes nothing fires no notification at
// all.
void TControl::SetBounds(int l, int t, int w, int h) {
    w = std::max(0, w);
    h = std::max(0, h);
    if (l == left_ && t == top_ && w == width_ && h == height_) return;
    // The old rectangle is taken before the fields change, so the parent can repaint both the area
    // left and the area covered.
    const TRect old = BoundsRect();
    const bool resized = w != width_ || h != height_;
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    // Only a graphic control needs the parent to repaint, because a windowed one has its own
    // widget. Example: a 10x10 control moved from (0,0) to (5,0) makes the parent repaint
    // (0,0)-(15,10).
    if (parent_ && !IsWindowed()) parent_->ChildChanged(this, old);
    // BoundsChanged runs on every move or resize; Resize runs only when the width or height
    // changed.
    BoundsChanged();
    if (resized) Resize();
}

void TControl::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    // Showing or hiding a graphic control repaints its rectangle in the parent; for windowed
    // controls TWinControl::SetVisible also shows or hides the widget.
    if (parent_ && !IsWindowed()) parent_->InvalidateRect(BoundsRect());
}

void TControl::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Invalidate();
}

void TControl::SetColor(TColor c) {
    // Giving an explicit colour stops the control from following its parent's colour.
    parentColor_ = false;
    ChangeColor(c);
}

void TControl::SetParentColor(bool p) {
    if (p == parentColor_) return;
    parentColor_ = p;
    // Turning ParentColor on adopts the parent's colour at once; turning it off keeps the current
    // colour.
    if (p && parent_) ChangeColor(parent_->GetColor());
}

void TControl::ChangeColor(TColor c) {
    // The equality test stops the spread down the tree at any control whose colour is already this
    // one.
    if (c == color_) return;
    color_ = c;
    ColorChanged();
    if (!IsWindowed()) return;
    // Only windowed controls have children; the cast relies on IsWindowed being true only for
    // TWinControl objects. Each child that follows its parent's colour passes the change on to its
    // own children in turn.
    for (TControl* child : static_cast<TWinControl*>(this)->controls_)
        if (child->parentColor_) child->ChangeColor(c);
}

void TControl::SetCursor(TCursor c) {
    cursor_ = c;
    // The parent picks the shown cursor from its hovered child, so it has to recompute it.
    if (parent_) parent_->UpdateCursor();
}

void TControl::SetAlign(TAlign a) {
    align_ = a;
    // The alignment is stored even without a parent, but the control is placed only when it has
    // one; alNone and alCustom leave the bounds alone.
    if (!parent_ || a == alNone || a == alCustom) return;
    // Places the control along the edge it is aligned to; the program's aligned controls are
    // placed once, so later parent resizes are not followed.
    const int pw = parent_->GetWidth(), ph = parent_->GetHeight();
    // Example: in a 200x100 parent, a control 20 high with alBottom gets bounds (0,80,200,20).
    switch (a) {
    case alTop:
        SetBounds(0, 0, pw, height_);
        break;
    case alBottom:
        SetBounds(0, ph - height_, pw, height_);
        break;
    case alLeft:
        SetBounds(0, 0, width_, ph);
        break;
    case alRight:
        SetBounds(pw - width_, 0, width_, ph);
        break;
    case alClient:
        SetBounds(0, 0, pw, ph);
        break;
    default:
        break;
    }
}

void TControl::SetParent(TWinControl* p) {
    if (p == parent_) return;
    // Making a control its own parent is rejected; otherwise the old parent loses the control
    // before the new one gains it.
    if (p == this) throw EInvalidOperation("A control cannot be its own parent");
    if (parent_) parent_->RemoveControl(this);
    parent_ = p;
    if (parent_) {
        // The inherited colour is taken before insertion, so the paint that InsertControl queues
        // already uses it.
        if (parentColor_) ChangeColor(parent_->GetColor());
        parent_->InsertControl(this);
    }
}

// A control shows only if it and each ancestor are visible and the root is a windowed control
// whose widget Qt shows; a graphic control with no parent never shows.
bool TControl::Showing() const {
    if (!visible_) return false;
    if (!parent_)
        return IsWindowed() && static_cast<const TWinControl*>(this)->Widget() &&
               static_cast<const TWinControl*>(this)->Widget()->isVisible();
    return parent_->Showing();
}

void TControl::Invalidate() {
    // For a graphic control this only marks the parent's area, which is painted at a later turn of
    // the event loop.
    if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
}

void TControl::Repaint() {
    // Unlike Invalidate, Repaint draws into the surface right away.
    if (!parent_ || !visible_) return;
    if ((ControlStyle & csOpaque) != 0 && !IsWindowed() && parent_->HasSurface() &&
        parent_->Showing()) {
        // An opaque control covers its whole rectangle: nothing under it needs painting, but
        // the graphic controls above it (a button, a read-out on a picture) are painted again
        // over it, as the class library paints a graphic control and those after it.
        parent_->PaintControls(this, BoundsRect());
        return;
    }
    // Otherwise the parent's whole area under the control is painted again: background, the
    // window's own painting and every graphic child that touches it.
    parent_->PaintRect(BoundsRect());
}

void TControl::Update() {
    // A graphic control has no pending area of its own, so updating means painting the parent
    // window's pending area.
    if (parent_) parent_->Update();
}

void TControl::BringToFront() {
    if (!parent_) return;
    // The order of controls_ is the stacking order: later entries are painted later and hit-tested
    // first.
    auto& v = parent_->controls_;
    v.erase(std::find(v.begin(), v.end(), this));
    v.push_back(this);
    if (IsWindowed()) static_cast<TWinControl*>(this)->Widget()->raise();
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent_) return;
    auto& v = parent_->controls_;
    v.erase(std::find(v.begin(), v.end(), this));
    // Moving to the front of the list makes the control paint first and be found last by
    // ControlAtPos.
    v.insert(v.begin(), this);
    if (IsWindowed()) static_cast<TWinControl*>(this)->Widget()->lower();
    Invalidate();
}

void TControl::Click() {
    // Each of these dispatchers runs its assigned handler only when one is set.
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, s, x, y);
}
void TControl::MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}

// Plays a click from code at client point (x,y): down, move, then up, with Click between the move
// and the up, in the same order HostMouseUp uses.
void TControl::SimulateClick(int x, int y, TMouseButton button) {
    TShiftState down;
    // The held button is reported during down and move; the up gets an empty state, as no button
    // is held after it.
    down << (button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle);
    MouseDown(button, down, x, y);
    MouseMove(down, x, y);
    // Click runs only for the left button, only with csClickEvents, and only when the point lies
    // inside the client rectangle.
    if (button == mbLeft && (ControlStyle & csClickEvents) && ClientRect().Contains({x, y}))
        Click();
    MouseUp(button, TShiftState(), x, y);
}

// ---- canvases of controls ------------------------------------------------------------------

namespace {
// Disjoint rectangles give one with Left above Right or Top above Bottom, which callers test with
// IsEmpty. Example: (0,0,10,10) with (20,0,30,10) gives (20,0,10,10).
TRect intersect(const TRect& a, const TRect& b) {
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}
TRect unite(const TRect& a, const TRect& b) {
    // An empty side is ignored, so uniting with an empty pending area just takes the other
    // rectangle.
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}
} // namespace

// Finds where a canvas draws: a windowed control's own surface, or for a graphic control its
// parent's surface, offset by the control's position and clipped to its bounds. False means there
// is nothing to draw into.
bool TControlCanvas::Resolve(Target& t) {
    TWinControl* window =
        control_->IsWindowed() ? static_cast<TWinControl*>(control_) : control_->parent_;
    if (!window || !window->hasSurface_) return false;
    // The surface is brought to the current size first, so drawing right after a resize gets an
    // image that matches it.
    window->ResizeSurface();
    QImage& img = window->surface_;
    if (img.isNull()) return false;
    TRect clip = Rect(0, 0, img.width(), img.height());
    if (window != control_) {
        clip = intersect(clip, control_->BoundsRect());
        // Example: a control at (30,40) drawing at its own (0,0) lands at (30,40) on the parent's
        // surface.
        t.originX = control_->left_;
        t.originY = control_->top_;
    } else {
        t.originX = t.originY = 0;
    }
    // During a paint, drawing is also held to the area being painted.
    if (window->painting_) clip = intersect(clip, window->paintClip_);
    if (clip.IsEmpty()) return false;
    t.image = &img;
    t.clipLeft = clip.Left;
    t.clipTop = clip.Top;
    t.clipRight = clip.Right;
    t.clipBottom = clip.Bottom;
    return true;
}

void TControlCanvas::Touched(int l, int t, int r, int b) {
    TWinControl* window =
        control_->IsWindowed() ? static_cast<TWinControl*>(control_) : control_->parent_;
    // The drawn area is in client coordinates, so it is moved down by clientTop_ before Qt is
    // asked to repaint that part of the widget.
    if (window && window->widget_)
        window->widget_->update(QRect(l, t + window->clientTop_, r - l, b - t));
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), Canvas(new TControlCanvas(this)), canvas_(Canvas) {}

TGraphicControl::~TGraphicControl() = default;

// ---- TWinControl ---------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, nullptr) {}

TWinControl::TWinControl(TComponent* AOwner, QWidget* nativeWidget) : TControl(AOwner) {
    // Without a native widget the control gets a TWinHost that shows its offscreen surface; with
    // one, the ready-made widget draws itself and only its input is watched.
    hasSurface_ = nativeWidget == nullptr;
    if (hasSurface_) {
        widget_ = new TWinHost(this);
        surfaceCanvas_ = std::make_unique<TControlCanvas>(this);
    } else {
        widget_ = nativeWidget;
        HandleInputOf(nativeWidget);
    }
    // Widgets start hidden; AttachWidget shows them once they have a parent widget.
    widget_->hide();
}

void TWinControl::HandleInputOf(QWidget* w) {
    // The filter's QObject parent is the widget, so Qt deletes the filter together with the
    // widget.
    w->installEventFilter(new NativeInput(this, w));
}

TWinControl::~TWinControl() {
    // Set first, so children removed below skip invalidation and the event filters see Dying.
    destroying_ = true;
    // Child controls go with their window, as the class library frees them.
    while (!controls_.empty())
        delete controls_.back();
    if (auto* host = dynamic_cast<TWinHost*>(widget_.data())) host->Detach();
    delete widget_.data();
}

bool TWinControl::Dying() const {
    // True while this window or any of its ancestors is inside its destructor.
    for (const TWinControl* c = this; c; c = c->GetParent())
        if (c->destroying_) return true;
    return false;
}

HWND TWinControl::Handle() const {
    // The handle is the widget's address, or null once the widget is gone.
    return reinterpret_cast<HWND>(widget_.data());
}

TPoint TWinControl::ScreenToClient(TPoint p) const {
    if (!widget_) return p;
    const QPoint local = widget_->mapFromGlobal(QPoint(p.x, p.y));
    // Client coordinates start clientTop_ pixels below the widget's top. Example: widget point
    // (10,50) with clientTop_ 20 gives (10,30).
    return {local.x(), local.y() - clientTop_};
}

QWidget* TWinControl::ParentWidget() const {
    return GetParent() ? GetParent()->widget_ : nullptr;
}

void TWinControl::PlaceWidget() {
    widget_->setGeometry(WidgetGeometry());
}

void TWinControl::WidgetResized(int width, int clientHeight) {
    SetBounds(GetLeft(), GetTop(), width, clientHeight);
}

QRect TWinControl::WidgetGeometry() const {
    const int parentTop = GetParent() ? GetParent()->clientTop_ : 0;
    // A child sits below its parent's top band, and its widget is taller than its client area by
    // its own band. Example: a child at (5,10) sized 40x100 with a band of 8, in a parent whose
    // band is 20, gets QRect(5,30,40,108).
    return {GetLeft(), GetTop() + parentTop, GetWidth(), GetHeight() + clientTop_};
}

void TWinControl::AttachWidget() {
    // Matches the Qt widget's parent to the control tree; a window without a parent widget is
    // placed here but never shown here.
    if (!widget_) return;
    QWidget* pw = ParentWidget();
    if (widget_->parentWidget() != pw) widget_->setParent(pw);
    PlaceWidget();
    if (pw) widget_->setVisible(GetVisible());
}

void TWinControl::SetClientTopInWidget(int top) {
    if (top == clientTop_) return;
    // The band changes this widget's geometry and each windowed child's, because both are computed
    // from clientTop_.
    clientTop_ = top;
    if (widget_) PlaceWidget();
    for (TControl* c : controls_)
        if (c->IsWindowed()) {
            auto* w = static_cast<TWinControl*>(c);
            if (w->widget_) w->PlaceWidget();
        }
    if (widget_) widget_->update();
}

void TWinControl::SetParent(TWinControl* p) {
    // The control tree is updated first, so ParentWidget already returns the new parent when the
    // widget is attached.
    TControl::SetParent(p);
    AttachWidget();
}

void TWinControl::SetBounds(int l, int t, int w, int h) {
    const int oldWidth = GetWidth(), oldHeight = GetHeight();
    TControl::SetBounds(l, t, w, h);
    if (widget_) PlaceWidget();
    const int dw = GetWidth() - oldWidth, dh = GetHeight() - oldHeight;
    // A size change resizes the surface and marks all of it for painting.
    if ((dw != 0 || dh != 0) && hasSurface_) {
        ResizeSurface();
        Invalidate();
    }
    // Anchors are followed only when the old size was above zero, so the first sizing from 0x0
    // does not stretch the children.
    if ((dw != 0 || dh != 0) && oldWidth > 0 && oldHeight > 0) FollowAnchors(dw, dh);
}

void TWinControl::FollowAnchors(int dw, int dh) {
    // A copy: a child's resize handler may add or remove controls.
    const std::vector<TControl*> children = controls_;
    for (TControl* c : children) {
        const TAnchors a = c->GetAnchors();
        int left = c->GetLeft(), top = c->GetTop(), width = c->GetWidth(), height = c->GetHeight();
        // akRight alone moves a child; akLeft with akRight widens it. Example: with dw 50, a child
        // at left 10 and width 30 anchored on both sides becomes 80 wide.
        if (a.Contains(akRight)) (a.Contains(akLeft) ? width : left) += dw;
        if (a.Contains(akBottom)) (a.Contains(akTop) ? height : top) += dh;
        c->SetBounds(left, top, width, height);
    }
}

void TWinControl::SetVisible(bool v) {
    TControl::SetVisible(v);
    // A window without a parent widget is hidden here but never shown here.
    if (widget_ && (ParentWidget() || !v)) widget_->setVisible(v);
}

void TWinControl::SetEnabled(bool v) {
    TControl::SetEnabled(v);
    if (widget_) widget_->setEnabled(v);
}

void TWinControl::SetCursor(TCursor c) {
    TControl::SetCursor(c);
    UpdateCursor();
}

void TWinControl::UpdateCursor() {
    if (!widget_) return;
    // The hovered graphic child's cursor wins, and a child left at crDefault falls back to the
    // window's own cursor.
    const TControl* c = hovered_ && hovered_ != this ? hovered_ : this;
    TCursor cur = c->GetCursor();
    if (cur == crDefault) cur = GetCursor();
    widget_->setCursor(CursorFor(cur));
}

void TWinControl::InsertControl(TControl* c) {
    // A new control is appended, so it lies above all its siblings.
    controls_.push_back(c);
    if (!c->IsWindowed()) InvalidateRect(c->BoundsRect());
}

void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it == controls_.end()) return;
    controls_.erase(it);
    // Capture and hover are dropped, so no later mouse event goes to the removed control.
    if (captured_ == c) captured_ = nullptr;
    if (hovered_ == c) hovered_ = nullptr;
    // No repaint while the window itself is being destroyed.
    if (!c->IsWindowed() && !destroying_) InvalidateRect(c->BoundsRect());
}

void TWinControl::ChildChanged(TControl* c, const TRect& oldBounds) {
    // Example: a child moved from (0,0,10,10) to (20,0,30,10) repaints (0,0,30,10), covering the
    // old and new places.
    if (c->GetVisible()) InvalidateRect(unite(oldBounds, c->BoundsRect()));
}

TControl* TWinControl::ControlAtPos(TPoint p) const {
    // Searched from the top of the stack down; windowed, hidden and disabled children are skipped,
    // so a disabled graphic control lets the mouse reach the window under it.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (c->IsWindowed() || !c->GetVisible() || !c->GetEnabled()) continue;
        if (c->BoundsRect().Contains(p)) return c;
    }
    return nullptr;
}

void TWinControl::ResizeSurface() {
    if (!hasSurface_) return;
    const int w = std::max(0, GetWidth()), h = std::max(0, GetHeight());
    if (surface_.width() == w && surface_.height() == h) return;
    // The new image is filled with the background colour and the old one is copied to its top-left
    // corner: growing keeps what was drawn, and shrinking crops it.
    QImage next(w, h, QImage::Format_RGB32);
    next.fill(ColorToQRgb(GetColor()));
    if (!surface_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, surface_);
    }
    surface_ = std::move(next);
}

void TWinControl::InvalidateRect(const TRect& r) {
    if (!hasSurface_ || !widget_) return;
    const TRect clipped = intersect(r, ClientRect());
    if (clipped.IsEmpty()) return;
    // Only marks the area, clipped to the client rectangle; the painting happens at a later turn
    // of the loop.
    invalid_ = unite(invalid_, clipped);
    QueueFlush();
}

void TWinControl::QueueFlush() {
    if (flushQueued_ || invalid_.IsEmpty() || !widget_) return;
    // At most one flush is queued at a time. With the widget as context, Qt drops the call if the
    // widget is destroyed before it runs.
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        widget_, [this] { GuardHandler([this] { FlushInvalid(); }); }, Qt::QueuedConnection);
}

void TWinControl::FlushInvalid() {
    // The flag and the area are cleared before painting, so areas marked during the paint queue a
    // new flush.
    flushQueued_ = false;
    if (invalid_.IsEmpty()) return;
    const TRect r = invalid_;
    invalid_ = {};
    PaintRect(r);
}

void TWinControl::Invalidate() {
    InvalidateRect(ClientRect());
}

void TWinControl::Repaint() {
    // The pending area is dropped because the whole client area is painted now.
    invalid_ = {};
    PaintRect(ClientRect());
}

void TWinControl::Update() {
    // Paints the pending area now instead of waiting for the queued flush.
    FlushInvalid();
}

void TWinControl::EraseBackground(TCanvas& canvas, const TRect& r) {
    canvas.Brush->Color = GetColor();
    canvas.Brush->Style = bsSolid;
    canvas.FillRect(r);
}

void TWinControl::PaintRect(const TRect& r) {
    PaintClipped(r, [this](const TRect& clip) {
        // The background is erased unless the window is csOpaque, then the window paints itself,
        // then its graphic children on top.
        if ((ControlStyle & csOpaque) == 0) EraseBackground(*surfaceCanvas_, clip);
        PaintWindow();
        PaintChildren(nullptr, clip);
    });
}

void TWinControl::PaintControls(TControl* first, const TRect& area) {
    // Paints only graphic children, from `first` on in stacking order; it serves an opaque
    // control's Repaint.
    PaintClipped(area, [this, first](const TRect& clip) { PaintChildren(first, clip); });
}

void TWinControl::PaintClipped(const TRect& area, const std::function<void(const TRect&)>& paint) {
    if (!hasSurface_) return;
    ResizeSurface();
    // Within a paint, nothing is drawn outside the part being painted.
    const TRect r = intersect(area, painting_ ? paintClip_ : ClientRect());
    if (r.IsEmpty()) return;
    // A window is painted only while it shows, as the platform sends no paint to a hidden one:
    // the area waits until the window is shown, so that whatever a Paint takes from the surface
    // (a control's first-paint picture) is the finished control the user sees.
    if (!Showing()) {
        // The area is kept in invalid_, and the window's showEvent queues the flush that paints
        // it.
        invalid_ = unite(invalid_, r);
        return;
    }
    const bool wasPainting = painting_;
    const TRect oldClip = paintClip_;
    painting_ = true;
    paintClip_ = r;
    // The outer paint state comes back even when the paint throws, so later and enclosing paints
    // see the right clip.
    struct Reset {
        TWinControl* w;
        bool p;
        TRect c;
        ~Reset() {
            w->painting_ = p;
            w->paintClip_ = c;
        }
    } reset{this, wasPainting, oldClip};
    paint(r);
    // Qt is asked to copy the painted area to the screen, moved down by the top band.
    if (widget_) widget_->update(QRect(r.Left, r.Top + clientTop_, r.Width(), r.Height()));
}

void TWinControl::PaintChildren(TControl* first, const TRect& clip) {
    // A copy: a Paint may add or remove controls.
    const std::vector<TControl*> children = controls_;
    auto from = std::find(children.begin(), children.end(), first);
    // A first control that is not in the list, null included, starts the painting from the bottom
    // of the stack.
    if (from == children.end()) from = children.begin();
    for (auto it = from; it != children.end(); ++it) {
        TControl* c = *it;
        if (c->IsWindowed() || !c->GetVisible()) continue;
        if (intersect(c->BoundsRect(), clip).IsEmpty()) continue;
        // Skips a child that an earlier child's Paint removed.
        if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) continue;
        // Every non-windowed child is treated as a TGraphicControl here.
        static_cast<TGraphicControl*>(c)->Paint();
    }
}

void TWinControl::SetTabStop(bool Value) {
    tabStop_ = Value;
    if (!widget_) return;
    // Surface windows take the focus only through the Tab key; ready-made widgets always take it
    // on a click, and also by Tab when TabStop is on.
    if (hasSurface_)
        widget_->setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
    else // a ready-made control still takes the focus when clicked
        widget_->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::SetFocus() {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    return widget_ && widget_->hasFocus();
}

bool TWinControl::CanFocus() const {
    // Only this control's own flags are checked, not its ancestors'.
    return GetVisible() && GetEnabled();
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}
void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::HostMouseDown(TMouseButton b, TShiftState s, TPoint p, bool dbl) {
    TControl* target = ControlAtPos(p);
    if (!target) target = this;
    // The first button pressed captures the control under the pointer; while any button is held,
    // later presses go to the captured control.
    if (buttonsDown_ == 0) {
        captured_ = target;
        clickPending_ = false;
    } else if (captured_) {
        target = captured_;
    }
    // One bit per button shows which buttons are held, so the capture ends only when the last one
    // is released.
    buttonsDown_ |= 1 << b;
    // The release after a double click is no click of its own, as in the class library.
    if (b == mbLeft) clickPending_ = !dbl;
    // A child gets coordinates relative to its own top-left. Example: a press at (50,40) on a
    // child at (30,30) arrives as (20,10).
    const TPoint l = target == this ? p : TPoint{p.x - target->GetLeft(), p.y - target->GetTop()};
    if (dbl) {
        s << ssDouble;
        // DblClick runs only with csDoubleClicks; MouseDown follows it with ssDouble set.
        if (target->ControlStyle & csDoubleClicks) target->DblClick();
        // The handler may have removed the control.
        if (target != this &&
            std::find(controls_.begin(), controls_.end(), target) == controls_.end())
            return;
    }
    target->MouseDown(b, s, l.x, l.y);
}

void TWinControl::HostMouseUp(TMouseButton b, TShiftState s, TPoint p) {
    // The release goes to the captured control, even if the pointer has left it.
    TControl* target = captured_ ? captured_ : ControlAtPos(p);
    if (!target) target = this;
    buttonsDown_ &= ~(1 << b);
    if (buttonsDown_ == 0) captured_ = nullptr;
    const TPoint l = target == this ? p : TPoint{p.x - target->GetLeft(), p.y - target->GetTop()};
    // Click fires only for a single left press whose release lands inside the target's client
    // rectangle, so dragging off the target cancels the click.
    if (b == mbLeft && clickPending_) {
        clickPending_ = false;
        if ((target->ControlStyle & csClickEvents) && target->ClientRect().Contains(l)) {
            target->Click();
            if (target != this &&
                std::find(controls_.begin(), controls_.end(), target) == controls_.end())
                return;
        }
    }
    target->MouseUp(b, s, l.x, l.y);
}

void TWinControl::HostMouseMove(TShiftState s, TPoint p) {
    TControl* under = ControlAtPos(p);
    if (!under) under = this;
    // When the hovered control changes, the old one gets MouseLeave before the new one gets
    // MouseEnter; the window itself gets neither here.
    if (under != hovered_) {
        TControl* old = hovered_;
        hovered_ = under;
        if (old && old != this) old->MouseLeave();
        if (under != this) under->MouseEnter();
        UpdateCursor();
    }
    // During a drag the captured control keeps getting moves outside its bounds.
    TControl* target = captured_ ? captured_ : under;
    const TPoint l = target == this ? p : TPoint{p.x - target->GetLeft(), p.y - target->GetTop()};
    target->MouseMove(s, l.x, l.y);
}

void TWinControl::HostLeave() {
    // The pointer has left the widget, so no child stays hovered and the window's own cursor comes
    // back.
    TControl* old = hovered_;
    hovered_ = nullptr;
    if (old && old != this) old->MouseLeave();
    UpdateCursor();
}

// ---- TCustomControl ------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), Canvas(new TControlCanvas(this)), canvas_(Canvas) {}

// ---- the widget ----------------------------------------------------------------------------

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s;
    if (mods & Qt::ShiftModifier) s << ssShift;
    if (mods & Qt::ControlModifier) s << ssCtrl;
    if (mods & Qt::AltModifier) s << ssAlt;
    if (buttons & Qt::LeftButton) s << ssLeft;
    if (buttons & Qt::RightButton) s << ssRight;
    if (buttons & Qt::MiddleButton) s << ssMiddle;
    return s;
}

WORD VirtualKeyFromQt(int key) {
    // Letters and digits map to their upper-case ASCII codes, and F1 to F24 to consecutive codes
    // from VK_F1; an unmapped key gives 0, which callers treat as no key.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return WORD('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return WORD('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return WORD(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

namespace {
TMouseButton buttonFromQt(Qt::MouseButton b) {
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    // Any other button, extra buttons included, counts as the left one.
    return mbLeft;
}
} // namespace

// ---- keys and focus -------------------------------------------------------------------------

TWinControl* TopLevelOf(TControl* control) {
    TControl* c = control;
    // Walks up to the root; the result is null for a null control or for a root that is not
    // windowed.
    while (c && c->GetParent())
        c = c->GetParent();
    return dynamic_cast<TWinControl*>(c);
}

namespace {

// The key press whose handlers have run for a control, so that the same event handed on to a
// parent widget (a key the control's widget did not take) runs none again. Synthetic events
// may share an address, so the mark also holds what the event was, and it is cleared at the
// next turn of the loop.
struct KeyMark {
    const QKeyEvent* event = nullptr;
    QPointer<QWidget> widget;
    ulong timestamp = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    bool Matches(const QKeyEvent* e) const {
        return event == e && widget && timestamp == e->timestamp() && key == e->key() &&
               modifiers == e->modifiers();
    }
};
// One mark for the whole program: it always holds the most recent key press whose handlers ran.
KeyMark handledKey;
// Keeps to one queued clear per turn of the loop, however many keys get marked.
bool clearQueued = false;
// A key is being re-sent with the character a handler put in its place.
bool resending = false;

void markHandled(const QKeyEvent* e, QWidget* widget) {
    handledKey = {e, widget, e->timestamp(), e->key(), e->modifiers()};
    // With no application object the clear cannot be queued, and the mark stays until the next one
    // replaces it.
    if (clearQueued || !QCoreApplication::instance()) return;
    clearQueued = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            clearQueued = false;
            handledKey = {};
        },
        Qt::QueuedConnection);
}

// Whether a key event reaching `host` has already been handled by a control inside it.
bool handledInside(const QWidget* host, const QKeyEvent* e) {
    // Matches only an ancestor getting the same event a control inside it already ran handlers
    // for; the marked widget itself never matches.
    return handledKey.Matches(e) && handledKey.widget != host &&
           host->isAncestorOf(handledKey.widget);
}

char characterOf(const QKeyEvent* e) {
    const QString text = e->text();
    // Only a single ASCII character counts. Text of two characters or a non-ASCII one gives 0, so
    // KeyPress does not run for it.
    return text.size() == 1 && text[0].unicode() < 128 ? char(text[0].unicode()) : 0;
}

// The form that previews the keys of `control`, or null.
TWinControl* previewingForm(TWinControl* control) {
    TWinControl* top = TopLevelOf(control);
    auto* form = dynamic_cast<TForm*>(top);
    // A form counts only with KeyPreview on, and never when the control is the form itself.
    return form && form != control && form->KeyPreview ? form : nullptr;
}

// Runs the class library's handlers of a key press aimed at `control` (its form's first when
// the form previews keys, then the control's own). True when the key is used up: a handler set
// it to 0, or put another character in its place, which is then sent to the widget instead.
bool runKeyPress(TWinControl* control, QWidget* receiver, QKeyEvent* e) {
    // The re-sent replacement must reach the widget untouched, or its handlers would run again on
    // the new character.
    if (resending) return false;
    markHandled(e, receiver);
    const TShiftState shift = ShiftFromQt(e->modifiers(), Qt::NoButton);
    WORD key = VirtualKeyFromQt(e->key());
    const char typed = characterOf(e);
    char ch = typed;
    // If a handler destroys the receiving widget, the key counts as used, since nothing is left to
    // receive it.
    QPointer<QWidget> alive = receiver;
    if (TWinControl* form = previewingForm(control)) {
        if (key) {
            form->KeyDown(key, shift);
            // Example: a form's KeyDown that sets key to 0 stops the control from seeing KeyDown
            // or KeyPress.
            if (!key || !alive) return true;
        }
        if (ch) {
            form->KeyPress(ch);
            if (!ch || !alive) return true;
        }
    }
    if (key) {
        control->KeyDown(key, shift);
        if (!key || !alive) return true;
    }
    if (ch) {
        control->KeyPress(ch);
        if (!ch || !alive) return true;
    }
    // With the character unchanged, the widget gets the original event.
    if (ch == typed) return false;
    const QChar c(ch);
    // Letters and digits get their upper-case code, as Qt's own codes for A to Z and 0 to 9 are;
    // any other character gets Key_unknown. Example: a handler turning 'a' into 'b' sends Key_B
    // with text "b".
    const int code = c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
    QKeyEvent changed(QEvent::KeyPress, code, e->modifiers(), QString(c));
    // The flag is set only around the synchronous sendEvent, so the filter that sees the
    // replacement returns at once.
    resending = true;
    QCoreApplication::sendEvent(receiver, &changed);
    resending = false;
    return true;
}

bool runKeyRelease(TWinControl* control, QKeyEvent* e) {
    WORD key = VirtualKeyFromQt(e->key());
    // Releases run handlers only for keys with a virtual code, and count as used only when a
    // handler set the key to 0.
    if (!key) return false;
    const TShiftState shift = ShiftFromQt(e->modifiers(), Qt::NoButton);
    if (TWinControl* form = previewingForm(control)) {
        form->KeyUp(key, shift);
        if (!key) return true;
    }
    control->KeyUp(key, shift);
    return key == 0;
}

// Hands Enter and Esc that no control used to the window's form as dialog keys.
void offerDialogKey(TWinControl* control, const QKeyEvent* e) {
    WORD key = VirtualKeyFromQt(e->key());
    // Only Enter and Esc are offered, and only to the root window of the control.
    if (key != VK_RETURN && key != VK_ESCAPE) return;
    if (TWinControl* top = TopLevelOf(control))
        top->DialogKey(key, ShiftFromQt(e->modifiers(), Qt::NoButton));
}

} // namespace

// The focus moving from control to control is OnExit and OnEnter; the window losing or getting
// back the activation, or a menu popping up, is not, unless the focus comes back to another
// control than the one that had it (the first control of a window shown).
void TWinControl::FocusEntered(const QFocusEvent* e) {
    // The focus moving into a popup menu and back runs no OnEnter.
    if (e->reason() == Qt::PopupFocusReason) return;
    TWinControl* top = TopLevelOf(this);
    // top->focused_ remembers the last focused widget, so the window regaining activation on that
    // same widget runs no OnEnter.
    if (e->reason() == Qt::ActiveWindowFocusReason && top && top->focused_ == widget_) return;
    if (top) top->focused_ = widget_;
    DoEnter();
}

void TWinControl::FocusLeft(const QFocusEvent* e) {
    // Losing the focus to a popup or another window runs no OnExit.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    DoExit();
}

NativeInput::NativeInput(TWinControl* owner, QObject* parent) : QObject(parent), owner_(owner) {}

bool NativeInput::MouseEvent(QWidget* widget, QMouseEvent* e) {
    // sendEvent below brings the same event back through this filter, and inside_ lets it pass
    // straight to the widget.
    if (inside_) return false;
    // The widget handles the event first (a list selects the item under the pointer), as the
    // platform's own controls do before the class library's mouse events run.
    const QPointer<NativeInput> self = this;
    inside_ = true;
    if (owner_) owner_->handlingMouse_ = true;
    QCoreApplication::sendEvent(widget, e);
    // The check reads a QPointer, not a member, because this filter may already have been deleted
    // with its widget.
    if (!self) return true; // a handler freed the control
    inside_ = false;
    if (owner_) owner_->handlingMouse_ = false;
    if (!owner_ || !owner_->Widget()) return true;
    // An event on a child widget is mapped into the owner widget's coordinates.
    const QPoint p = widget == owner_->Widget()
                         ? e->position().toPoint()
                         : widget->mapTo(owner_->Widget(), e->position().toPoint());
    TShiftState shift = ShiftFromQt(e->modifiers(), e->buttons());
    GuardHandler([&] {
        switch (e->type()) {
        case QEvent::MouseButtonDblClick:
            shift << ssDouble;
            [[fallthrough]];
        case QEvent::MouseButtonPress:
            owner_->MouseDown(buttonFromQt(e->button()), shift, p.x(), p.y());
            break;
        case QEvent::MouseButtonRelease:
            owner_->MouseUp(buttonFromQt(e->button()), shift, p.x(), p.y());
            break;
        default:
            owner_->MouseMove(shift, p.x(), p.y());
            break;
        }
    });
    // True stops Qt from delivering the event again, because sendEvent has already delivered it.
    return true;
}

bool NativeInput::eventFilter(QObject* watched, QEvent* e) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // A window being destroyed (or one whose form is) gets no more events: the focus leaving a
    // dying edit must not run a handler of a form that is half gone.
    if (!owner_ || !widget || owner_->Dying()) return false;
    bool used = false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return MouseEvent(widget, static_cast<QMouseEvent*>(e));
    case QEvent::KeyPress:
        // When the handlers use the key, true keeps it from reaching the widget.
        GuardHandler([&] { used = runKeyPress(owner_, widget, static_cast<QKeyEvent*>(e)); });
        break;
    case QEvent::KeyRelease:
        GuardHandler([&] { used = runKeyRelease(owner_, static_cast<QKeyEvent*>(e)); });
        break;
    case QEvent::FocusIn:
        GuardHandler([&] { owner_->FocusEntered(static_cast<QFocusEvent*>(e)); });
        break;
    case QEvent::FocusOut:
        GuardHandler([&] { owner_->FocusLeft(static_cast<QFocusEvent*>(e)); });
        break;
    default:
        break;
    }
    return used;
}

// ---- the widget ----------------------------------------------------------------------------

TWinHost::TWinHost(TWinControl* owner) : owner_(owner) {
    // Mouse tracking delivers moves with no button held, which hover and cursor changes need.
    setMouseTracking(true);
    // The surface covers the whole paint area, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // As windows of the class library: no focus by a click unless the control asks for it
    // (SetFocus); tab stops take it by the keyboard.
    setFocusPolicy(Qt::NoFocus);
}

TPoint TWinHost::ClientPoint(const QMouseEvent* e) const {
    const QPoint p = e->position().toPoint();
    // Widget coordinates become client coordinates by taking away the top band.
    return {p.x(), p.y() - (owner_ ? owner_->ClientTopInWidget() : 0)};
}

void TWinHost::paintEvent(QPaintEvent* e) {
    if (!owner_) return;
    // The pending area is painted into the surface before it is copied to the screen.
    GuardHandler([&] { owner_->FlushInvalid(); });
    QPainter p(this);
    const QImage& surface = owner_->Surface();
    const int top = owner_->ClientTopInWidget();
    // Example: with a top band of 20, an update of (0,0,100,50) draws (0,20,100,30) from surface
    // area (0,0,100,30).
    const QRect r = e->rect().intersected(QRect(0, top, surface.width(), surface.height()));
    if (!r.isEmpty()) p.drawImage(r, surface, r.translated(0, -top));
}

void TWinHost::mousePressEvent(QMouseEvent* e) {
    // Events that name no button are ignored.
    if (!owner_ || e->button() == Qt::NoButton) return;
    GuardHandler([&] {
        owner_->HostMouseDown(buttonFromQt(e->button()), ShiftFromQt(e->modifiers(), e->buttons()),
                              ClientPoint(e), false);
    });
}

void TWinHost::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!owner_ || e->button() == Qt::NoButton) return;
    GuardHandler([&] {
        owner_->HostMouseDown(buttonFromQt(e->button()), ShiftFromQt(e->modifiers(), e->buttons()),
                              ClientPoint(e), true);
    });
}

void TWinHost::mouseReleaseEvent(QMouseEvent* e) {
    if (!owner_ || e->button() == Qt::NoButton) return;
    GuardHandler([&] {
        owner_->HostMouseUp(buttonFromQt(e->button()), ShiftFromQt(e->modifiers(), e->buttons()),
                            ClientPoint(e));
    });
}

void TWinHost::mouseMoveEvent(QMouseEvent* e) {
    if (!owner_) return;
    GuardHandler(
        [&] { owner_->HostMouseMove(ShiftFromQt(e->modifiers(), e->buttons()), ClientPoint(e)); });
}

void TWinHost::enterEvent(QEnterEvent*) {
    // Only the window gets MouseEnter here; a child becomes hovered on the first move.
    if (owner_) GuardHandler([&] { owner_->MouseEnter(); });
}

void TWinHost::leaveEvent(QEvent*) {
    if (!owner_) return;
    GuardHandler([&] {
        // The hovered child gets MouseLeave before the window does.
        owner_->HostLeave();
        owner_->MouseLeave();
    });
}

void TWinHost::keyPressEvent(QKeyEvent* e) {
    if (!owner_) return;
    QPointer<TWinHost> alive = this;
    GuardHandler([&] {
        // A key already handled by a control inside, and passed up to this host, runs no handlers
        // again; a key used up by the handlers goes no further.
        if (!handledInside(this, e) && runKeyPress(owner_, this, e)) return;
        if (!alive || !owner_) return;
        // A nested window ignores Enter and Esc so Qt passes them on to its parent widgets; only a
        // root window offers them as dialog keys.
        if (owner_->GetParent()) {
            // Enter and Esc travel on to the form (the parent widgets), as dialog keys do.
            const WORD key = VirtualKeyFromQt(e->key());
            if (key == VK_RETURN || key == VK_ESCAPE) e->ignore();
            return;
        }
        offerDialogKey(owner_, e);
    });
}

void TWinHost::keyReleaseEvent(QKeyEvent* e) {
    if (!owner_) return;
    GuardHandler([&] { runKeyRelease(owner_, e); });
}

void TWinHost::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (owner_) GuardHandler([&] { owner_->FocusEntered(e); });
}

void TWinHost::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (owner_) GuardHandler([&] { owner_->FocusLeft(e); });
}

void TWinHost::resizeEvent(QResizeEvent*) {
    if (!owner_) return;
    GuardHandler([&] {
        const int clientHeight = height() - owner_->ClientTopInWidget();
        // Only real differences are passed on, which keeps a resize caused by PlaceWidget from
        // coming back as a new SetBounds.
        if (width() != owner_->GetWidth() || clientHeight != owner_->GetHeight())
            owner_->WidgetResized(width(), clientHeight);
        // The resized callback, if set, runs after the bounds are brought up to date.
        if (resized) resized();
    });
}

void TWinHost::closeEvent(QCloseEvent* e) {
    bool accept = true;
    // Without a closeQuery the close is accepted; if closeQuery throws, accept keeps its true
    // value.
    if (owner_ && closeQuery) GuardHandler([&] { accept = closeQuery(); });
    if (accept)
        e->accept();
    else
        e->ignore();
}

void TWinHost::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // A window minimised, restored or maximised, by the program or by the window manager (a
    // click in the task bar), is resized in the class library's terms: OnResize runs, as it
    // does for the platform's size message then.
    if (owner_ && e->type() == QEvent::WindowStateChange)
        GuardHandler([&] {
            // A stateChanged callback, when set, takes the place of the plain Resize.
            if (stateChanged)
                stateChanged();
            else
                owner_->Resize();
        });
}

void TWinHost::showEvent(QShowEvent*) {
    if (!owner_) return;
    // What was marked while the window was hidden is painted at the next turn of the loop, as
    // any marked area is.
    owner_->QueueFlush();
    // The shown callback, if set, runs after the flush is queued.
    if (shown) GuardHandler([&] { shown(); });
}
