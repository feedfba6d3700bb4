// Holds connections to a single-instance socket that each send the length of
// a message and only part of it, until standard input ends; prints "held N"
// once every connection was tried. Usage: halfmessages SOCKET COUNT
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const int count = std::atoi(argv[2]);
    // As many descriptors as allowed: the flood must not end here.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 3;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < rlim_t(count) + 16)
        return 3;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    // The length of a 100-byte message and its first 6 bytes.
    const unsigned char half[] = {0, 0, 0, 100, 'C', 'R', 'E', 'A', 'T', 'E'};
    std::vector<int> held;
    for (int i = 0; i < count; ++i) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (descriptor < 0)
            break;
        if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(descriptor);
            continue;
        }
        ::send(descriptor, half, sizeof half, MSG_NOSIGNAL);
        held.push_back(descriptor);
    }
    std::printf("held %zu\n", held.size());
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
