#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

// A loopback server of the web tests (web_server.py) in a child process: started with its
// routes, it logs every request it gets; stopped and reaped when the object goes.
namespace helpertest {

class WebServer {
public:
    struct Options {
        nlohmann::json routes = nlohmann::json::object();
        std::filesystem::path cert, key, clientCA;
        bool stall = false;
        int port = 0; // 0: an ephemeral one
    };
    WebServer(const std::filesystem::path& dir, const Options& options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    int port() const { return port_; }
    // The log of requests, one JSON line each.
    const std::filesystem::path& logPath() const { return log_; }
    bool running() const { return port_ > 0; }
    // The requests received so far, oldest first.
    std::vector<nlohmann::json> requests() const;

private:
    std::filesystem::path log_;
    int pid_ = -1;
    int port_ = 0;
};

// A test CA and certificates made with the openssl tool: for portal.test and other.test, for
// another name, expired, and a client certificate. False when openssl fails.
struct TestCertificates {
    std::filesystem::path ca, serverCert, serverKey, wrongNameCert, expiredCert, clientCert, clientKey, otherCA;
    bool make(const std::filesystem::path& dir);
};

} // namespace helpertest
