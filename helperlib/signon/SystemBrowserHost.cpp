#include "helperlib/signon/OAuthRedirect.h"
#include "helperlib/signon/OAuthSignOnDlg.h"
#include "helperlib/signon/Opener.h"

#include "helperlib/util/Text.h"
#include "helperlib/web/Credentials.h"
#include "helperlib/web/WebUrl.h"

#include <settingsstore/SettingsStore.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace helperlib {

namespace {

using TervixFileHelperLibEx::BrowserEvents;
using TervixFileHelperLibEx::SIGN_IN_KEY;

// Seconds the redirect is waited for.
constexpr const char* WAIT_VALUE = "OAuth Wait";
constexpr std::uint32_t DEFAULT_WAIT_SECONDS = 300;
constexpr const char* REDIRECT_PATH = "/oauth2/callback";
// The most bytes of a redirect request that are read, and how long it may take to arrive.
constexpr std::size_t REQUEST_LIMIT = 16384;
constexpr int REQUEST_WAIT_MS = 5000;

void sendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void answer(int fd, const char* status, std::string_view body) {
    std::string reply = std::string("HTTP/1.1 ") + status +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                        "Connection: close\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n";
    reply += body;
    sendAll(fd, reply);
}

// The request line's method and target once the header has arrived; false when it does not
// come in time or within the limit.
bool readRequestLine(int fd, std::string& method, std::string& target) {
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(REQUEST_WAIT_MS);
    while (data.find("\r\n\r\n") == std::string::npos) {
        if (data.size() > REQUEST_LIMIT)
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return parseRequestHead(data, method, target);
}

} // namespace

bool parseRequestHead(std::string_view head, std::string& method, std::string& target) {
    const std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string_view::npos)
        return false;
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? std::string_view::npos : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.substr(second + 1, 5) != "HTTP/")
        return false;
    method = std::string(line.substr(0, first));
    target = std::string(line.substr(first + 1, second - first - 1));
    return !target.empty() && target.front() == '/';
}

namespace {

class SystemBrowserHost final : public TervixFileHelperLibEx::BrowserHost {
public:
    SystemBrowserHost() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            stopListening();
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~SystemBrowserHost() override { Close(); }

    bool listening() const { return listener_ >= 0; }

    std::u16string RedirectURI() const override {
        return fromASCII("http://127.0.0.1:" + std::to_string(port_) + REDIRECT_PATH);
    }

    bool Open(std::u16string_view url) override {
        WebUrl parts;
        const std::string text = win32compat::toUTF8(url);
        if (!listening() || !canonicalizeUrl(text, &parts) || parts.scheme != "https")
            return false;
        return launchOpener(text);
    }

    void Run(BrowserEvents& events) override {
        std::uint32_t seconds = settingsstore::readDword(settingsstore::Hive::CurrentUser, SIGN_IN_KEY, WAIT_VALUE)
                                    .value_or(DEFAULT_WAIT_SECONDS);
        if (seconds == 0)
            seconds = DEFAULT_WAIT_SECONDS;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (listening() && !events.Ended()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                stopListening();
                events.Closed();
                return;
            }
            pollfd p{listener_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string method, target;
            const bool read = readRequestLine(client, method, target);
            const std::string path = target.substr(0, target.find_first_of("?#"));
            if (!read || method != "GET" || path != REDIRECT_PATH) {
                answer(client, "404 Not Found", "<!DOCTYPE html><title>Not found</title>");
                ::close(client);
                continue;
            }
            const std::u16string url =
                fromASCII("http://127.0.0.1:" + std::to_string(port_)) + win32compat::toUTF16(target);
            if (!events.IsRedirect(url)) {
                // Another sign-in's answer, or a guess: it changes nothing and the real one may
                // still come.
                answer(client, "400 Bad Request",
                       "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tervix</title></head>"
                       "<body><p>This is not the sign-in this program is waiting for.</p></body></html>");
                ::close(client);
                continue;
            }
            answer(client, "200 OK",
                   "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tervix</title></head>"
                   "<body><p>Sign-in received. You may close this window.</p></body></html>");
            ::close(client);
            // Exactly one redirect: later requests find nothing listening.
            stopListening();
            events.NavigationComplete(url, true);
            return;
        }
    }

    void Close() override { stopListening(); }

private:
    void stopListening() {
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }

    int listener_ = -1;
    int port_ = 0;
};

} // namespace

std::unique_ptr<TervixFileHelperLibEx::BrowserHost> makeSystemBrowserHost() {
    auto host = std::make_unique<SystemBrowserHost>();
    if (!host->listening())
        return nullptr;
    return host;
}

} // namespace helperlib
