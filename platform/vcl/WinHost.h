#pragma once
// The widget behind a TWinControl: shows the control's surface and hands Qt's input events to
// the control in the class library's terms. Internal to the layer.

#include "Controls.h"

#include <QWidget>

class TWinHost : public QWidget {
public:
    explicit TWinHost(TWinControl* owner);
    TWinControl* Owner() const { return owner_; }
    void Detach() { owner_ = nullptr; }

    // Hooks for top-level windows (forms).
    std::function<bool()> closeQuery; // false keeps the window open
    std::function<void()> shown;
    std::function<void()> resized;
    // The window was minimised, restored or maximised (else the control's OnResize runs).
    std::function<void()> stateChanged;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // A mouse event's point in the client area (below a form's menu bar).
    TPoint ClientPoint(const QMouseEvent* e) const;
    TWinControl* owner_;
};

// Gives a ready-made Qt widget (edit, list, check box ...) the class library's key and focus
// events: the form's key preview, OnKeyDown, OnKeyPress (a handler may swallow the key or put
// another character in its place), OnKeyUp, OnEnter and OnExit.
class NativeInput : public QObject {
public:
    NativeInput(TWinControl* owner, QObject* parent);
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Lets the widget handle a mouse event, then runs OnMouseDown, OnMouseUp or OnMouseMove.
    bool MouseEvent(QWidget* widget, QMouseEvent* e);
    TWinControl* owner_;
    bool inside_ = false; // the event is being handed to the widget itself
};

// Helpers shared with the native-widget controls.
TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
// The virtual key of a Qt key, 0 for keys without one.
WORD VirtualKeyFromQt(int key);
