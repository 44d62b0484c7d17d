#pragma once
// Forms as the window system sees them under a window manager (tests on a real display): the
// frame around a form, the place of its inside, waiting for the window manager, and the
// pointer dragging a window by its title bar as a user does.

#include "Forms.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

// Serves the event loop until the condition holds, for at most 10 s (a window manager frames
// and moves windows in its own time).
inline bool ServeUntil(const std::function<bool()>& condition) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (true) {
        Application->ProcessMessages();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// The frame the window manager put around the form, on the screen, as the window system
// tells it now.
inline QRect FrameOnScreen(const TForm& form) {
    const QWindow* window = form.Widget()->windowHandle();
    return window ? window->frameGeometry() : form.Widget()->frameGeometry();
}

// The form's window inside its frame (menu bar and client area), on the screen.
inline QRect InsideOnScreen(const TForm& form) {
    return QRect(form.Widget()->mapToGlobal(QPoint(0, 0)), form.Widget()->size());
}

// The form shows, the window manager has framed it, and the X server has the inside where Qt
// has it (Qt learns of the frame before the server has moved the window into it).
inline bool Framed(const TForm& form) {
    const QWindow* window = form.Widget()->windowHandle();
    return form.Widget()->isVisible() && window && !window->frameMargins().isNull() &&
           InsideOnScreen(form).topLeft() == window->geometry().topLeft();
}

// Waits until the X server shows the form, framed by the window manager unless it has no frame
// (a window shown again keeps its old frame margins before the window manager has mapped it).
inline bool ShownOnScreen(const TForm& form) {
    const bool frameless = form.Widget()->windowFlags() & Qt::FramelessWindowHint;
    return ServeUntil([&] {
        const QWindow* window = form.Widget()->windowHandle();
        return window && window->isExposed() && form.Widget()->isVisible() &&
               (frameless || Framed(form));
    });
}

// Waits until the window manager has framed the form and the frame stands at the place.
inline ::testing::AssertionResult FramedAt(const TForm& form, QPoint place) {
    if (ServeUntil([&] { return Framed(form) && FrameOnScreen(form).topLeft() == place; }))
        return ::testing::AssertionSuccess();
    const QRect f = FrameOnScreen(form);
    return ::testing::AssertionFailure()
           << "the frame stands at " << f.x() << "," << f.y() << " (" << f.width() << "x"
           << f.height() << "), not at " << place.x() << "," << place.y()
           << (Framed(form) ? "" : "; the window is not framed");
}

// The pointer takes the framed form's title bar at its middle and drags it by (dx, dy), in two
// moves paced as a hand does (the window manager grabs the pointer at the press and moves the
// window at the motions after it); whether xdotool did it.
inline bool DragByTitleBar(const TForm& form, int dx, int dy) {
    const QRect frame = FrameOnScreen(form), inside = InsideOnScreen(form);
    const int x = frame.center().x(), y = (frame.top() + inside.top()) / 2;
    const auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    const std::string command = "timeout 30 xdotool mousemove " + at(x, y) +
                                " sleep 0.1 mousedown 1 sleep 0.1 mousemove " +
                                at(x + dx / 2, y + dy / 2) + " sleep 0.1 mousemove " +
                                at(x + dx, y + dy) + " sleep 0.1 mouseup 1 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
