#pragma once

#include <xcb/xcb.h>

#include <string>

// The mapped top-level windows of an X display that carry a given title
// (UTF-8).
// `close` asks each of them to close, as a window manager's close button
// does (WM_DELETE_WINDOW). Returns their number.
int visitTopWindows(xcb_connection_t *connection, const std::string &title, bool close = false);
