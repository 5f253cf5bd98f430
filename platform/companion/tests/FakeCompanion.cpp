// A stand-in companion for the tests: it listens on the main window's and the portal-check
// window's sockets, appends each message to $FAKE_COMPANION_RECORD ("<window> <code> <hex data>"
// a line, after a line "start" once it listens, then "args" and its arguments when it has any)
// and acknowledges it, unless $FAKE_COMPANION_NO_ACK is set. With $FAKE_COMPANION_PORTAL_VERDICT
// set, a portal check (888 at the portal-check window) stores that number as the check's result
// and a portal switch (777 there) as "Valid", and ends it. It leaves after
// $FAKE_COMPANION_IDLE_MS (default 3000) without a message, or at once when another one already
// listens.
#include "companion/Companion.h"

#include <settingsstore/SettingsStore.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int listenOn(std::string_view window) {
    const std::string path = companion::socketPath(window).string();
    if (path.empty() || companion::windowExists(window))
        return -1;
    ::unlink(path.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 8) != 0)
        return -1;
    return s;
}

bool readAll(int fd, void* out, std::size_t size) {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* record = std::getenv("FAKE_COMPANION_RECORD");
    const char* idle = std::getenv("FAKE_COMPANION_IDLE_MS");
    const bool acknowledge = std::getenv("FAKE_COMPANION_NO_ACK") == nullptr;
    const char* verdict = std::getenv("FAKE_COMPANION_PORTAL_VERDICT");
    const int idleMs = idle != nullptr ? std::atoi(idle) : 3000;
    if (record == nullptr)
        return 2;
    const std::string_view windows[] = {companion::MAIN_WINDOW, companion::PORTAL_CHECK_WINDOW};
    pollfd sockets[2];
    for (int i = 0; i < 2; ++i) {
        sockets[i] = {listenOn(windows[i]), POLLIN, 0};
        if (sockets[i].fd < 0)
            return 0;
    }
    {
        std::ofstream out(record, std::ios::app);
        out << "start\n";
        if (argc > 1) {
            out << "args";
            for (int i = 1; i < argc; ++i)
                out << ' ' << argv[i];
            out << '\n';
        }
    }
    bool done = false;
    while (!done && ::poll(sockets, 2, idleMs) > 0) {
        for (int i = 0; i < 2; ++i) {
            if ((sockets[i].revents & POLLIN) == 0)
                continue;
            const int c = ::accept4(sockets[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            unsigned char header[8];
            if (readAll(c, header, 8)) {
                const std::uint32_t code =
                    header[0] | header[1] << 8 | header[2] << 16 | std::uint32_t(header[3]) << 24;
                const std::uint32_t count =
                    header[4] | header[5] << 8 | header[6] << 16 | std::uint32_t(header[7]) << 24;
                std::string data(count, '\0');
                if (count <= 65536 && readAll(c, data.data(), count)) {
                    std::string hex;
                    char digits[3];
                    for (unsigned char b : data) {
                        std::snprintf(digits, sizeof digits, "%02x", b);
                        hex += digits;
                    }
                    std::ofstream(record, std::ios::app)
                        << windows[i] << ' ' << static_cast<std::int32_t>(code) << ' ' << hex << '\n';
                    if (verdict != nullptr && i == 1 && code == 888) {
                        settingsstore::createKey("Software\\VELK\\Tervix Connection\\");
                        settingsstore::writeDword("Software\\VELK\\Tervix Connection\\", "ValidatePortalCheck",
                                                  static_cast<std::uint32_t>(std::atoi(verdict)));
                        done = true;
                    }
                    if (verdict != nullptr && i == 1 && code == 777) {
                        settingsstore::createKey("Software\\VELK\\Tervix Connection\\");
                        settingsstore::writeDword("Software\\VELK\\Tervix Connection\\", "Valid",
                                                  static_cast<std::uint32_t>(std::atoi(verdict)));
                        done = true;
                    }
                    if (acknowledge)
                        (void)!::write(c, &companion::ACKNOWLEDGEMENT, 1);
                }
            }
            ::close(c);
        }
    }
    for (const std::string_view window : windows)
        ::unlink(companion::socketPath(window).c_str());
    return 0;
}
