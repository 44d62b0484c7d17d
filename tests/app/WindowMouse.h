#pragma once
// Mouse input to a form as the window system delivers it: Qt mouse events sent to the form's
// widget at client coordinates (below the menu bar), so that the form's own dispatch picks
// the control under the pointer, captures it while a button is held, and calls its handlers.

#include "Controls.h"
#include "Forms.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace window_mouse {

inline void Send(TForm& form, QEvent::Type type, TPoint client, Qt::MouseButton button,
                 Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
    QWidget* w = form.Widget();
    const QPointF local(client.x, client.y + form.ClientTopInWidget());
    QMouseEvent e(type, local, w->mapToGlobal(local), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

// The client point of (x, y) inside a control placed on the form.
inline TPoint At(const TControl& control, int x, int y) {
    return {control.GetLeft() + x, control.GetTop() + y};
}

inline void Press(TForm& form, TPoint p, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(form, QEvent::MouseButtonPress, p, b, b, mods);
}
inline void Move(TForm& form, TPoint p, Qt::MouseButtons held = Qt::LeftButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(form, QEvent::MouseMove, p, Qt::NoButton, held, mods);
}
inline void Release(TForm& form, TPoint p, Qt::MouseButton b = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Send(form, QEvent::MouseButtonRelease, p, b, Qt::NoButton, mods);
}
inline void Click(TForm& form, TPoint p, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Press(form, p, b, mods);
    Release(form, p, b, mods);
}

} // namespace window_mouse
