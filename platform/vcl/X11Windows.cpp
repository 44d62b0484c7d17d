#include "X11Windows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace x11 {

namespace {

xcb_connection_t* Connection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <class T> std::unique_ptr<T, decltype(&std::free)> Reply(T* reply) {
    return {reply, &std::free};
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto reply = Reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atom of WM_STATE, asked once per connection.
xcb_atom_t WmStateAtom(xcb_connection_t* connection) {
    static xcb_connection_t* askedOn = nullptr;
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (connection != askedOn) {
        atom = Atom(connection, "WM_STATE");
        askedOn = connection;
    }
    return atom;
}

// The widget's X window, when it has one (asking for it would make one).
xcb_window_t WindowOf(const QWidget* widget) {
    return widget ? xcb_window_t(widget->internalWinId()) : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_window_t RootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The window a window property names (EWMH's check windows), or none.
xcb_window_t WindowNamedBy(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    const auto reply = Reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

std::function<void(QWidget*)> watcher;
unsigned marksHeard = 0;

// Hears the window manager mark a window (a property change of WM_STATE) before Qt reads the
// event, and tells the watcher once the event loop comes round again.
class ManagedStateFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        xcb_connection_t* connection = Connection();
        if (!connection) return false;
        if (change->atom != WmStateAtom(connection)) return false;
        ++marksHeard;
        if (!watcher) return false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (WindowOf(widget) != change->window) continue;
            QMetaObject::invokeMethod(
                widget,
                [target = QPointer<QWidget>(widget)] {
                    if (target && watcher) watcher(target);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

// Whether the window manager says it answers the request (_NET_SUPPORTED on the root window).
bool Supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
    const auto list = Reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0,
                         4096),
        nullptr));
    if (!list || list->type != XCB_ATOM_ATOM) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, request) != atoms + count;
}

} // namespace

TManagedState ManagedState(const QWidget* window) {
    xcb_connection_t* connection = Connection();
    if (!connection) return TManagedState::NotOnX11;
    const xcb_window_t id = WindowOf(window);
    const xcb_atom_t wmState = WmStateAtom(connection);
    if (id == XCB_WINDOW_NONE || wmState == XCB_ATOM_NONE) return TManagedState::Unmanaged;
    const auto state = Reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, wmState, wmState, 0, 2), nullptr));
    if (!state || state->type != wmState || xcb_get_property_value_length(state.get()) < 4)
        return TManagedState::Unmanaged;
    // ICCCM: 0 withdrawn, 1 normal, 3 iconic.
    switch (*static_cast<const uint32_t*>(xcb_get_property_value(state.get()))) {
    case 1:
        return TManagedState::Normal;
    case 3:
        return TManagedState::Iconic;
    default:
        return TManagedState::Unmanaged;
    }
}

unsigned MarksHeard() {
    return marksHeard;
}

bool WindowManagerRuns() {
    xcb_connection_t* connection = Connection();
    if (!connection) return false;
    // The root names the window manager's check window, which names itself while it lives.
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t named = WindowNamedBy(connection, RootOf(connection), check);
    return named != XCB_WINDOW_NONE && WindowNamedBy(connection, named, check) == named;
}

void AskWindowManager(const QWidget* window, bool iconic) {
    xcb_connection_t* connection = Connection();
    const xcb_window_t id = WindowOf(window);
    if (!connection || id == XCB_WINDOW_NONE) return;
    if (iconic) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = id;
        request.type = Atom(connection, "WM_CHANGE_STATE");
        request.data.data32[0] = 3; // IconicState
        xcb_send_event(connection, 0, RootOf(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
    } else {
        xcb_map_window(connection, id);
    }
    xcb_flush(connection);
}

void WatchManagedStates(std::function<void(QWidget*)> seen) {
    watcher = std::move(seen);
    // One filter for each application made (a process may make more than one, one after the
    // other).
    static ManagedStateFilter filter;
    static QPointer<QCoreApplication> installedOn;
    if (!Connection() || installedOn == QCoreApplication::instance()) return;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    installedOn = QCoreApplication::instance();
}

QMargins AskFrameExtents(QWidget* widget) {
    xcb_connection_t* c = Connection();
    if (!c || !widget || !widget->isWindow() || widget->isVisible()) return {};
    const xcb_window_t root = RootOf(c);
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !Supported(c, root, request))
        return {};

    // A stand-in with every property the window manager decorates a window by (its type, its
    // buttons, whether it can be resized), never shown. The widget's own window is left as it
    // is: made before it is shown, it would be placed by its inside, not by its frame.
    QWindow probe;
    probe.setFlags(widget->windowFlags());
    probe.setMinimumSize(widget->minimumSize());
    probe.setMaximumSize(widget->maximumSize());
    probe.resize(widget->size());
    probe.create();
    const auto window = xcb_window_t(probe.winId());
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = window;
    ask.type = request;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);

    // Asked of the server directly: the answer is a property, and Qt's own look at it would
    // come only with the events it serves later.
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(FrameExtentsWaitMs);
    QMargins frame;
    while (true) {
        const auto answer = Reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        if (answer && answer->type == XCB_ATOM_CARDINAL && answer->format == 32 &&
            xcb_get_property_value_length(answer.get()) == 4 * 4) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(answer.get()));
            // left, right, top, bottom
            frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
            break;
        }
        if (steady_clock::now() >= until) break;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return frame;
}

} // namespace x11
