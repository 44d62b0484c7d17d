#pragma once
// What the window manager tells of a window's frame before the window is shown. Internal to the
// layer.

#include <QMargins>

class QWidget;

// The frame the window manager would put around the top-level widget's window if it were shown
// now, asked of it (_NET_REQUEST_FRAME_EXTENTS) and waited for at most FrameExtentsWaitMs. Empty
// where the window system has no window manager that answers such a request (offscreen, bare X).
QMargins AskFrameExtents(QWidget* widget);

inline constexpr int FrameExtentsWaitMs = 1000;
