#pragma once
// What the window manager shows of a top-level window on X11, asked of the X server itself
// (ICCCM's WM_STATE), and requests to it. Qt keeps its own copy of a window's state, which it
// sets when asked and which can miss the window manager's changes (two changes in quick
// succession are read as one). Internal to the layer. Where the application does not run on
// X11 (offscreen, another platform) there is nothing to ask.

#include <QMargins>

#include <functional>

class QWidget;

namespace x11 {

enum class TManagedState {
    NotOnX11,  // no X server to ask
    Unmanaged, // no window, or one the window manager has not taken up (or has let go)
    Normal,
    Iconic,
};

// The window manager's state of the widget's window now (a round trip to the X server).
TManagedState ManagedState(const QWidget* window);

// How many marks (WM_STATE changes) of the application's windows the event loop has heard of:
// a state read before the count last changed may be out of date.
unsigned MarksHeard();

// Whether a window manager runs on the screen (EWMH's _NET_SUPPORTING_WM_CHECK), which takes up
// every window shown, sooner or later.
bool WindowManagerRuns();

// Asks the window manager to show the window as an icon (ICCCM's WM_CHANGE_STATE) or on the
// screen again (a map request, which a window manager takes as a restore).
void AskWindowManager(const QWidget* window, bool iconic);

// Calls seen, from the event loop, with each top-level widget whose window the window manager
// has marked with another state (taken up, iconified, restored, let go). One watcher for the
// application; a later call replaces it.
void WatchManagedStates(std::function<void(QWidget*)> seen);

// The frame the window manager would put around the top-level widget's window if it were shown
// now, asked of it (_NET_REQUEST_FRAME_EXTENTS) and waited for at most FrameExtentsWaitMs. Empty
// where the window system has no window manager that answers such a request (offscreen, bare X).
QMargins AskFrameExtents(QWidget* widget);

inline constexpr int FrameExtentsWaitMs = 1000;

} // namespace x11
