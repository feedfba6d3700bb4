#pragma once

#include <xcb/xcb.h>

#include <string>

// The mapped top-level windows of an X display that carry a given title
// (UTF-8).
// `close` asks each of them to close, as a window manager's close button
// does (WM_DELETE_WINDOW). Returns their number.
int visitTopWindows(xcb_connection_t *connection, const std::string &title, bool close = false);

// A window's frame as the window manager draws it: the window's place on the
// root window grown by its _NET_FRAME_EXTENTS (left, right, top, bottom).
struct ManagedFrame
{
    bool framed = false; // the window manager has set the extents
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ManagedFrame managedFrame(xcb_connection_t *connection, xcb_window_t window);
