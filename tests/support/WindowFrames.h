#pragma once
// Forms as the window system sees them under a window manager (tests on a real display): the
// frame around a form, the place of its inside, waiting for the window manager, and the
// pointer dragging a window by its title bar as a user does.

#include "Forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

// Sizes and places in the failures' messages as people read them.
inline void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << "x" << size.height();
}

inline void PrintTo(const QPoint& point, std::ostream* os) {
    *os << point.x() << "," << point.y();
}

// Waits up to 10 s, without serving the event loop, until the condition holds: what the window
// system did meanwhile reaches the program only when its loop is served next.
inline bool WaitWithoutServing(const std::function<bool()>& condition) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Serves the event loop until the condition holds, for at most 10 s (a window manager frames
// and moves windows in its own time).
inline bool ServeUntil(const std::function<bool()>& condition) {
    return WaitWithoutServing([&] {
        Application->ProcessMessages();
        return condition();
    });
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

inline std::optional<TServerWindow> OnServer(const QWidget* widget) {
    const QWindow* window = widget->windowHandle();
    xcb_connection_t* connection = ServerConnection();
    if (!window || !window->handle() || !connection) return std::nullopt;
    return TServerWindow{connection, xcb_window_t(window->winId())};
}

inline std::optional<TServerWindow> OnServer(const TForm& form) {
    return OnServer(form.Widget());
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

// The X window of any top-level widget (a form's, a message box's), or none before it has one.
inline xcb_window_t XWindowOf(const QWidget* widget) {
    const QWindow* window = widget ? widget->windowHandle() : nullptr;
    return window && window->handle() ? xcb_window_t(window->winId()) : xcb_window_t(0);
}

inline xcb_window_t RootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The window among the root's children that holds the window: the window manager's frame
// around it, or the window itself where it has none.
inline xcb_window_t OutermostOnServer(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t root = RootWindow(connection);
    for (int depth = 0; window && depth < 16; ++depth) {
        const auto tree =
            XReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) return 0;
        if (tree->parent == root) return window;
        window = tree->parent;
    }
    return 0;
}

// Where the X server stacks the window (its frame) among the root's children, counted from the
// bottom; -1 where it does not know it.
inline int StackingPlace(const QWidget* widget) {
    xcb_connection_t* connection = ServerConnection();
    const xcb_window_t window = XWindowOf(widget);
    if (!connection || !window) return -1;
    const xcb_window_t outermost = OutermostOnServer(connection, window);
    const auto tree = XReply(xcb_query_tree_reply(
        connection, xcb_query_tree(connection, RootWindow(connection)), nullptr));
    if (!tree || !outermost) return -1;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i)
        if (children[i] == outermost) return i;
    return -1;
}

// Where the window manager stacks the window among those it manages
// (_NET_CLIENT_LIST_STACKING, from the bottom); -1 where it does not list it.
inline int ManagedStackingPlace(const QWidget* widget) {
    xcb_connection_t* connection = ServerConnection();
    const xcb_window_t window = XWindowOf(widget);
    if (!connection || !window) return -1;
    const auto list = XReply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, RootWindow(connection),
                         XAtom(connection, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 1024),
        nullptr));
    if (!list || list->type != XCB_ATOM_WINDOW) return -1;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / int(sizeof(xcb_window_t));
    for (int i = 0; i < count; ++i)
        if (windows[i] == window) return i;
    return -1;
}

// The window the window manager is told this one is transient for (WM_TRANSIENT_FOR), or none.
inline xcb_window_t TransientForOnServer(const QWidget* widget) {
    xcb_connection_t* connection = ServerConnection();
    const xcb_window_t window = XWindowOf(widget);
    if (!connection || !window) return 0;
    const auto owner = XReply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!owner || owner->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(owner.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(owner.get()));
}

// The least and the largest size of the window's inside that the window manager is told
// (WM_NORMAL_HINTS); an empty size for one it is not told.
struct TSizeHints {
    QSize least, largest;
};

inline std::optional<TSizeHints> SizeHintsOnServer(const QWidget* widget) {
    xcb_connection_t* connection = ServerConnection();
    const xcb_window_t window = XWindowOf(widget);
    if (!connection || !window) return std::nullopt;
    const auto hints = XReply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS,
                                                XCB_ATOM_WM_SIZE_HINTS, 0, 18),
                               nullptr));
    if (!hints || hints->type != XCB_ATOM_WM_SIZE_HINTS ||
        xcb_get_property_value_length(hints.get()) < 9 * 4)
        return std::nullopt;
    // flags, x, y, width, height, least width and height, largest width and height, ...
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(hints.get()));
    constexpr uint32_t hasLeast = 1u << 4, hasLargest = 1u << 5;
    TSizeHints told;
    if (v[0] & hasLeast) told.least = QSize(int(v[5]), int(v[6]));
    if (v[0] & hasLargest) told.largest = QSize(int(v[7]), int(v[8]));
    return told;
}

// The size of the window's inside as the X server has it now.
inline QSize InsideSizeOnServer(const QWidget* widget) {
    xcb_connection_t* connection = ServerConnection();
    const xcb_window_t window = XWindowOf(widget);
    if (!connection || !window) return {};
    const auto geometry =
        XReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

// Asks the window manager to put the window's frame at the place and give its inside the size,
// as a pager or a person sizing the window asks it (_NET_MOVERESIZE_WINDOW); the window manager
// holds the window to the size hints it was given.
inline void AskMoveAndResize(const QWidget* widget, QPoint framePlace, QSize inside) {
    xcb_connection_t* connection = ServerConnection();
    const xcb_window_t window = XWindowOf(widget);
    if (!connection || !window) return;
    constexpr uint32_t northWest = 1, allFour = 0xF << 8, fromAPager = 2 << 12;
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = window;
    ask.type = XAtom(connection, "_NET_MOVERESIZE_WINDOW");
    ask.data.data32[0] = northWest | allFour | fromAPager;
    ask.data.data32[1] = uint32_t(framePlace.x());
    ask.data.data32[2] = uint32_t(framePlace.y());
    ask.data.data32[3] = uint32_t(inside.width());
    ask.data.data32[4] = uint32_t(inside.height());
    xcb_send_event(connection, 0, RootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(connection);
}

// Whether the X server has the window mapped and viewable.
inline bool ViewableOnServer(const QWidget* widget) {
    const auto x = OnServer(widget);
    if (!x) return false;
    const auto attributes = XReply(xcb_get_window_attributes_reply(
        x->connection, xcb_get_window_attributes(x->connection, x->window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

inline bool ViewableOnServer(const TForm& form) {
    return ViewableOnServer(form.Widget());
}

// The window manager's account of a window's state (_NET_WM_STATE): whether it keeps the window
// above the others.
inline bool KeptAbove(const QWidget* widget) {
    xcb_connection_t* connection = ServerConnection();
    const xcb_window_t window = XWindowOf(widget);
    if (!connection || !window) return false;
    const xcb_atom_t above = XAtom(connection, "_NET_WM_STATE_ABOVE");
    const auto states = XReply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, XAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                         0, 32),
        nullptr));
    if (!states || states->type != XCB_ATOM_ATOM) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
    const int count = xcb_get_property_value_length(states.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, above) != atoms + count;
}

// Waits until the window manager shows the dialog above the window, by the X server's stacking
// and by the window manager's own list, and has it transient for that window; says what it
// found otherwise.
inline ::testing::AssertionResult StandsOver(const QWidget* dialog, const QWidget* window) {
    const auto over = [&] {
        return dialog->isVisible() && ViewableOnServer(dialog) &&
               StackingPlace(dialog) > StackingPlace(window) &&
               ManagedStackingPlace(dialog) > ManagedStackingPlace(window) &&
               TransientForOnServer(dialog) == XWindowOf(window);
    };
    if (ServeUntil(over)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "stacked at " << StackingPlace(dialog) << " (managed " << ManagedStackingPlace(dialog)
           << "), the window at " << StackingPlace(window) << " (managed "
           << ManagedStackingPlace(window) << "); transient for " << TransientForOnServer(dialog)
           << ", the window is " << XWindowOf(window);
}

// Runs a check on the next modal Qt box (message box, input box) once it is up, inside the box's
// own loop, then closes the box with its default answer.
class TNextBox {
public:
    explicit TNextBox(std::function<void(QWidget*)> check) : check_(std::move(check)) {
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible()) return;
            watch_.stop();
            check_(box);
            checked_ = true;
            if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->accept();
        });
        watch_.start(10);
    }
    bool Checked() const { return checked_; }

private:
    std::function<void(QWidget*)> check_;
    QTimer watch_;
    bool checked_ = false;
};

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
    const auto place = XReply(xcb_translate_coordinates_reply(
        x->connection,
        xcb_translate_coordinates(x->connection, x->window, RootWindow(x->connection), 0, 0),
        nullptr));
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
    const bool answered = WaitWithoutServing([&] {
        const auto reply = XReply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4),
            nullptr));
        return reply && reply->type == XCB_ATOM_CARDINAL;
    });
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
