#pragma once
// Small helpers for the controls' tests: a window to put controls on, pixels read back from the
// surfaces they paint, and mouse and key input delivered through Qt as the user's would be.

#include "Controls.h"
#include "Graphics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <ostream>

namespace controls_test {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
inline Rgb ToRgb(TColor c) {
    c = ColorToRGB(c);
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// A top-level window of a given size and background colour, shown offscreen.
inline std::unique_ptr<TWinControl> MakeWindow(int w, int h, TColor colour) {
    auto window = std::make_unique<TWinControl>(nullptr);
    window->Color = colour;
    window->SetBounds(0, 0, w, h);
    window->Widget()->show();
    return window;
}

// The pixel of a window's surface.
inline Rgb SurfacePixel(const TWinControl& window, int x, int y) {
    return ToRgb(QRgbToColor(window.Surface().pixel(x, y)));
}

// The pixel at (x, y) of a control, as last painted: a graphic control on its parent's surface,
// a windowed one on its own.
inline Rgb PixelOf(const TControl& control, int x, int y) {
    if (auto* w = dynamic_cast<const TWinControl*>(&control)) return SurfacePixel(*w, x, y);
    return SurfacePixel(*control.GetParent(), control.GetLeft() + x, control.GetTop() + y);
}

// Mouse input to the widget that holds (x, y) of the control, in the control's coordinates.
inline QWidget* WidgetOf(const TControl& control, int& x, int& y) {
    if (auto* w = dynamic_cast<const TWinControl*>(&control)) return w->Widget();
    x += control.GetLeft();
    y += control.GetTop();
    return control.GetParent()->Widget();
}

inline void SendMouse(const TControl& control, QEvent::Type type, int x, int y,
                      Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* w = WidgetOf(control, x, y);
    const QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void Press(const TControl& c, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    SendMouse(c, QEvent::MouseButtonPress, x, y, b, b);
}
inline void Release(const TControl& c, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    SendMouse(c, QEvent::MouseButtonRelease, x, y, b, Qt::NoButton);
}
inline void Move(const TControl& c, int x, int y, Qt::MouseButtons held = Qt::LeftButton) {
    SendMouse(c, QEvent::MouseMove, x, y, Qt::NoButton, held);
}
inline void ClickAt(const TControl& c, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    Press(c, x, y, b);
    Release(c, x, y, b);
}

inline void SendKey(const TWinControl& control, int qtKey) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(control.Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(control.Widget(), &release);
}

} // namespace controls_test
