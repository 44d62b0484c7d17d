#pragma once
// Reading the windows back from a real display (the tests on xcb under their own Xvfb): the
// screen as the X server holds it, waited on until it shows what a test needs, and the places
// of forms and controls on it. Leaves grabs in the build folder as real-display-*.png.

#include "Forms.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace screen_grabs {

// The whole screen, or a part of it, as the X server holds it.
inline QImage GrabScreen(const QRect& part = QRect()) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap grab =
        part.isNull() ? screen->grabWindow(0)
                      : screen->grabWindow(0, part.x(), part.y(), part.width(), part.height());
    return grab.toImage().convertToFormat(QImage::Format_RGB32);
}

inline void SaveGrab(const QImage& picture, const std::string& buildDir, const std::string& name) {
    picture.save(QString::fromStdString(buildDir + "/real-display-" + name + ".png"));
}

// Serves the event loop until found gives a value for what the screen shows in the part that
// place gives, asked again at each look, for at most 10 s. A window manager on a busy machine
// may still move a window after it was framed where it belongs (it takes the window's earlier
// requests in its own time): what lies in a window is looked for where the window is now.
template <class T>
std::optional<T> WaitForScreen(const std::function<std::optional<T>(const QImage&)>& found,
                               const std::function<QRect()>& place) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (true) {
        Application->ProcessMessages();
        if (auto value = found(GrabScreen(place()))) return value;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// The same for a part of the screen that stays where it is (or the whole screen).
template <class T>
std::optional<T> WaitForScreen(const std::function<std::optional<T>(const QImage&)>& found,
                               const QRect& part = QRect()) {
    return WaitForScreen(found, std::function<QRect()>([part] { return part; }));
}

// A grab once the screen (or the part of it) has settled: two grabs in a row alike.
inline QImage SettledScreen(const QRect& part = QRect()) {
    QImage last;
    const std::function<std::optional<QImage>(const QImage&)> settled =
        [&](const QImage& screen) -> std::optional<QImage> {
        if (screen == last) return screen;
        last = screen;
        return std::nullopt;
    };
    return WaitForScreen(settled, part).value_or(last);
}

// Where a form's client area begins on the screen, by the window system's own account.
inline QPoint ClientOrigin(const TForm& form) {
    return form.Widget()->mapToGlobal(QPoint(0, form.ClientTopInWidget()));
}

// The part of the screen that a form's window shows inside its frame (menu bar included).
inline QRect WindowOnScreen(const TForm& form) {
    return QRect(form.Widget()->mapToGlobal(QPoint(0, 0)), form.Widget()->size());
}

// The part of the screen that shows a control, in whatever window it lies.
inline QRect OnScreen(const TControl& control) {
    QPoint at(control.GetLeft(), control.GetTop());
    const TWinControl* parent = control.GetParent();
    while (parent && parent->GetParent()) {
        at += QPoint(parent->GetLeft(), parent->GetTop());
        parent = parent->GetParent();
    }
    const auto* form = dynamic_cast<const TForm*>(parent);
    const QPoint origin = form ? ClientOrigin(*form) : QPoint();
    return QRect(origin + at, QSize(control.GetWidth(), control.GetHeight()));
}

} // namespace screen_grabs
