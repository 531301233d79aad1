#include "app/displayCheck.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// True when a Wayland compositor listens on the socket WAYLAND_DISPLAY names,
// a path or a name in XDG_RUNTIME_DIR.
bool waylandAnswers(const char* display)
{
    std::string path = display;
    if (path.empty())
        return false;
    if (path[0] != '/')
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool answered =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socket);
    return answered;
}

} // namespace

// Tried the way the toolkit will reach it: Wayland first when it is named,
// then the X server.
std::string missingDisplay()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland && waylandAnswers(wayland))
        return "";
    const char* x = std::getenv("DISPLAY");
    if (x && *x)
    {
        if (Display* display = XOpenDisplay(nullptr))
        {
            XCloseDisplay(display);
            return "";
        }
        return std::string("the display \"") + x + "\" does not answer";
    }
    if (wayland && *wayland)
        return std::string("the Wayland display \"") + wayland + "\" does not answer";
    return "no display (DISPLAY is not set)";
}
