/*
 * Finds the mapped top-level windows of an X display by title through XCB, optionally asks each
 * match to close, and measures a window's frame on screen. Each helper sends one request, waits
 * for its reply and frees it with std::free, which also accepts null. A failed reply gives an
 * empty or none value rather than an error.
 */
#include "topwindows.h"

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    // A missing reply gives XCB_ATOM_NONE.
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

bool isMapped(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return mapped;
}

std::string property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string value;
    if (reply)
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// The UTF-8 title where the window has one: WM_NAME holds other titles than
// ASCII in a legacy encoding.
std::string titleOf(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t utf8Name)
{
    const std::string title = property(connection, window, utf8Name);
    return title.empty() ? property(connection, window, XCB_ATOM_WM_NAME) : title;
}

void askToClose(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t deleteWindow)
{
    // A WM_DELETE_WINDOW client message: its type is WM_PROTOCOLS, and the first two data words
    // carry the delete atom and a time, so the program can close the window its own way.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask, the X server delivers the event to the client that created the
    // window.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
}

} // namespace

int visitTopWindows(xcb_connection_t *connection, const std::string &title, bool close)
{
    const xcb_atom_t protocols = close ? atom(connection, "WM_PROTOCOLS") : xcb_atom_t(XCB_ATOM_NONE);
    const xcb_atom_t deleteWindow = close ? atom(connection, "WM_DELETE_WINDOW") : xcb_atom_t(XCB_ATOM_NONE);
    const xcb_atom_t utf8Name = atom(connection, "_NET_WM_NAME");
    // Only the first screen's root is searched, and only its direct children.
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    // A failed tree query counts as no window found.
    if (!tree)
        return 0;
    int found = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (isMapped(connection, children[i]) && titleOf(connection, children[i], utf8Name) == title) {
            if (close)
                askToClose(connection, children[i], protocols, deleteWindow);
            ++found;
        }
    }
    std::free(tree);
    // Flushing sends any queued close messages now, because no reply is awaited after them.
    xcb_flush(connection);
    return found;
}

// Returns the window's outer rectangle in root coordinates, widened by _NET_FRAME_EXTENTS when
// they are set; a client at (100, 50) of 800 by 600 with extents left 2, right 2, top 30, bottom 2
// gives x 98, y 20, width 804, height 632.
ManagedFrame managedFrame(xcb_connection_t *connection, xcb_window_t window)
{
    ManagedFrame frame;
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return frame;
    xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr);
    xcb_get_property_reply_t *extents = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    // If the coordinates cannot be translated, the frame keeps its default position and size even
    // though the geometry was read.
    if (place) {
        int left = 0, right = 0, top = 0, bottom = 0;
        // The length is in bytes, so 16 means four 32-bit values in the order left, right, top,
        // bottom; any other reply keeps the extents at zero and leaves framed as built.
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents) == 16) {
            const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(extents));
            left = int(values[0]);
            right = int(values[1]);
            top = int(values[2]);
            bottom = int(values[3]);
            frame.framed = true;
        }
        frame.x = place->dst_x - left;
        frame.y = place->dst_y - top;
        frame.width = geometry->width + left + right;
        frame.height = geometry->height + top + bottom;
    }
    std::free(extents);
    std::free(place);
    std::free(geometry);
    return frame;
}
