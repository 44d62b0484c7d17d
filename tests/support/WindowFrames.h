#pragma once
// Forms as the window system sees them under a window manager (tests on a real display): the
// frame around a form, the place of its inside, waiting for the window manager, and the
// pointer dragging a window by its title bar as a user does.

#include "Forms.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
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

// The X server's connection and the form's X window, asked directly where Qt may not know yet
// (it learns of the server's changes only when their events come).
struct TServerWindow {
    xcb_connection_t* connection;
    xcb_window_t window;
};

// The application's connection to the X server, or null where it runs on no X server.
inline xcb_connection_t* ServerConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline std::optional<TServerWindow> OnServer(const TForm& form) {
    const QWindow* window = form.Widget()->windowHandle();
    xcb_connection_t* connection = ServerConnection();
    if (!window || !window->handle() || !connection) return std::nullopt;
    return TServerWindow{connection, xcb_window_t(window->winId())};
}

// A reply of the X server, freed as xcb asks.
template <class T> std::unique_ptr<T, decltype(&std::free)> XReply(T* reply) {
    return {reply, &std::free};
}

inline xcb_atom_t XAtom(xcb_connection_t* connection, const char* name) {
    const auto reply = XReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the X server has the form's window mapped and viewable.
inline bool ViewableOnServer(const TForm& form) {
    const auto x = OnServer(form);
    if (!x) return false;
    const auto attributes = XReply(xcb_get_window_attributes_reply(
        x->connection, xcb_get_window_attributes(x->connection, x->window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The form shows, the window manager has framed it, and the X server has the inside where Qt
// has it (Qt learns of the frame before the server has moved the window into it).
inline bool Framed(const TForm& form) {
    const QWindow* window = form.Widget()->windowHandle();
    return form.Widget()->isVisible() && window && !window->frameMargins().isNull() &&
           InsideOnScreen(form).topLeft() == window->geometry().topLeft() && ViewableOnServer(form);
}

// Waits until the X server shows the form, framed by the window manager unless it has no frame
// (a window shown again keeps its old frame margins before the window manager has mapped it).
inline bool ShownOnScreen(const TForm& form) {
    const bool frameless = form.Widget()->windowFlags() & Qt::FramelessWindowHint;
    return ServeUntil([&] {
        const QWindow* window = form.Widget()->windowHandle();
        return window && window->isExposed() && form.Widget()->isVisible() &&
               (frameless ? ViewableOnServer(form) : Framed(form));
    });
}

// Where the X server has the form's inside at this moment.
inline QPoint InsideOnServer(const TForm& form) {
    const auto x = OnServer(form);
    if (!x) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x->connection)).data->root;
    const auto place = XReply(xcb_translate_coordinates_reply(
        x->connection, xcb_translate_coordinates(x->connection, x->window, root, 0, 0), nullptr));
    return place ? QPoint(place->dst_x, place->dst_y) : QPoint();
}

// Whether the window manager has put its mark on the form's window (WM_STATE): it does so when
// it takes a window up, and takes the mark away last when it has let the window go.
inline bool MarkedByWindowManager(const TForm& form) {
    const auto x = OnServer(form);
    if (!x) return false;
    const xcb_atom_t wmState = XAtom(x->connection, "WM_STATE");
    const auto state = XReply(xcb_get_property_reply(
        x->connection, xcb_get_property(x->connection, 0, x->window, wmState, wmState, 0, 1),
        nullptr));
    return state && state->type == wmState && wmState != XCB_ATOM_NONE;
}

// The window manager's mark on the form's window (WM_STATE), as ICCCM numbers it: 1 normal (on
// the screen), 3 iconic (minimised); 0 when it has put none (or withdrawn it).
inline int WindowManagerMark(const TForm& form) {
    const auto x = OnServer(form);
    if (!x) return 0;
    const xcb_atom_t wmState = XAtom(x->connection, "WM_STATE");
    const auto state = XReply(xcb_get_property_reply(
        x->connection, xcb_get_property(x->connection, 0, x->window, wmState, wmState, 0, 2),
        nullptr));
    if (!state || state->type != wmState || xcb_get_property_value_length(state.get()) < 4)
        return 0;
    return int(*static_cast<const uint32_t*>(xcb_get_property_value(state.get())));
}

constexpr int NormalMark = 1, IconicMark = 3;

// Waits, without serving the event loop, until the window manager has carried out everything
// asked of it before: it answers requests in turn, and a frame-extents request for a window of
// the test's own is answered with a property on that window. What the window manager did
// meanwhile reaches Qt only when the loop is served next, all at once, as on a busy machine.
inline bool WindowManagerCaughtUp() {
    xcb_connection_t* connection = ServerConnection();
    if (!connection) return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t extents = XAtom(connection, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = XAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 10s;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < until) {
        const auto reply = XReply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4),
            nullptr));
        answered = reply && reply->type == XCB_ATOM_CARDINAL;
        if (!answered) std::this_thread::sleep_for(10ms);
    }
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    return answered;
}

// Asks the window manager to activate the form's window, as a click on its entry in a task bar
// does: a minimised window shows again.
inline void ActivateByWindowManager(const TForm& form) {
    const auto x = OnServer(form);
    if (!x) return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = x->window;
    request.type = XAtom(x->connection, "_NET_ACTIVE_WINDOW");
    request.data.data32[0] = 2; // from a pager or task bar
    request.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x->connection)).data->root;
    xcb_send_event(x->connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(x->connection);
}

// Waits until the window manager has let a hidden form go. A person shows a window again only
// after that; one shown again before, while the window manager is busy, may stay down.
inline bool LetGoOnScreen(const TForm& form) {
    return ServeUntil([&] {
        const QWindow* window = form.Widget()->windowHandle();
        return !window || (!ViewableOnServer(form) && window->frameMargins().isNull() &&
                           !MarkedByWindowManager(form));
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
