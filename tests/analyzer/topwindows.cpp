// The mapped top-level windows with a given title:
//   topwindows count <title>   prints their number;
//   topwindows close <title>   asks each to close, as a window manager's close
//                              button does (WM_DELETE_WINDOW), and prints
//                              their number.
// Exits 1 without an X server.
#include "topwindows.h"

#include <cstdio>

int main(int argc, char **argv)
{
    const std::string verb = argc == 3 ? argv[1] : "";
    if (verb != "count" && verb != "close") {
        std::fprintf(stderr, "usage: topwindows count|close <title>\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "topwindows: no X server\n");
        return 1;
    }
    std::printf("%d\n", visitTopWindows(connection, argv[2], verb == "close"));
    xcb_disconnect(connection);
    return 0;
}
