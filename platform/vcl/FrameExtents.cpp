#include "FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

template <class T> std::unique_ptr<T, decltype(&std::free)> reply(T* r) {
    return {r, &std::free};
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto r = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the window manager says it answers the request (_NET_SUPPORTED on the root window).
bool supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
    const auto list = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!list || list->type != XCB_ATOM_ATOM) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, request) != atoms + count;
}

} // namespace

QMargins AskFrameExtents(QWidget* widget) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !widget || !widget->isWindow() || widget->isVisible()) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !supported(c, root, request))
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
        const auto answer = reply(xcb_get_property_reply(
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
