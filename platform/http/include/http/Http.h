#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The HTTP client's handles on libcurl's multi interface: an opening handle, a connection (one
// host and port; its connections are reused) and requests on it. No thread of its own: the
// caller's calls drive each transfer. Only http and https; TLS always verifies peer and name.
namespace http {

// Milliseconds. Connect bounds the connection's set-up; send and receive are inactivity limits.
struct Timeouts {
    std::uint32_t connect = 60000;
    std::uint32_t send = 30000;
    std::uint32_t receive = 30000;
};

// The process-wide defaults that new opening handles start from (guarded).
Timeouts processTimeouts();
void setProcessTimeouts(const Timeouts& timeouts);

// What a failed transfer met, for the caller's messages.
enum class Error {
    None,
    Timeout,
    CannotConnect,
    ConnectionAborted,
    ConnectionReset,
    Disconnected,
    ServerUnreachable,
    NameNotResolved,
    Certificate,
    Cancelled,
    Other
};

// The error a curl result means, given the system error of the transfer and curl's error text.
Error classify(int curlCode, long osErrno, std::string_view errorText);

// Settings the TLS handshake uses beside the system's CAs; empty ones are not used.
struct TlsSettings {
    std::string caBundle;          // a PEM file of further trusted CAs
    std::string clientCertificate; // PEM
    std::string clientKey;         // PEM
};

class Handle {
public:
    virtual ~Handle() = default;
    const Timeouts& timeouts() const { return timeouts_; }
    void setTimeouts(const Timeouts& t) { timeouts_ = t; }

protected:
    Timeouts timeouts_;
};

class Session final : public Handle {
public:
    explicit Session(std::string agent);
    const std::string& agent() const { return agent_; }

private:
    std::string agent_;
};

struct Credentials {
    std::string user;
    std::string password;
    bool set() const { return !user.empty() || !password.empty(); }
};

class Request;

class Connection final : public Handle {
public:
    Connection(Session& session, std::string host, int port);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Session& session() const { return session_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }

    // Given to every later request of the connection.
    Credentials proxyCredentials;
    // The proxy offered Basic only: credentials go with the first send.
    bool proxyBasicOnly = false;
    Credentials serverCredentials;
    // Answer a Negotiate challenge with the user's own ticket (no user name or password).
    bool negotiate = false;

private:
    friend class Request;
    Session& session_;
    std::string host_;
    int port_;
    void* multi_; // CURLM*, which keeps the connections for reuse
};

class Request final : public Handle {
public:
    // `path` holds the query; `secure` chooses https.
    Request(Connection& connection, std::string verb, std::string path, bool secure, TlsSettings tls);
    ~Request() override;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Adds header lines ("Name: value\r\n" each).
    void addHeaders(std::string_view lines);

    // Sends the request (with the body, if any) and waits for the answer's head. False with
    // error() on a transfer failure; the answer (status, headers, body) is then unreadable.
    bool send(std::string_view body = {});
    // A send in pieces with an announced length: begin, write pieces, end.
    bool beginSend(std::uint64_t length);
    bool write(const void* data, std::size_t size);
    bool endSend();

    // Reads up to `size` bytes of the answer's body; 0 at its end. False on a transfer failure.
    bool read(void* buffer, std::size_t size, std::size_t* got);

    long status() const { return status_; }
    // The value of the index-th header of the name (case ignored); false past the last.
    bool header(std::string_view name, std::size_t index, std::string* value) const;
    // The Content-Length of the answer; -1 when absent.
    std::int64_t contentLength() const;

    Error error() const { return error_; }
    const std::string& errorText() const { return errorText_; }

    // Stops a transfer in progress.
    void abort();

private:
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* self);
    void configure();
    bool start();
    // Drives the transfer until `until` holds or it ends; false on failure.
    template <class Until> bool drive(Until until);
    void finish(int code);

    Connection& connection_;
    std::string verb_;
    std::string path_;
    bool secure_;
    TlsSettings tls_;
    void* easy_ = nullptr;        // CURL*
    void* headerList_ = nullptr;  // curl_slist*
    void* resolveList_ = nullptr; // curl_slist*
    std::string headerLines_;
    std::vector<std::pair<std::string, std::string>> headers_;
    long status_ = 0;
    bool added_ = false;
    bool done_ = false;
    bool bodyStarted_ = false;
    bool paused_ = false;
    bool uploadDone_ = true;
    bool readPaused_ = false;
    std::string body_; // bytes received, not yet read
    std::size_t bodyOffset_ = 0;
    const char* piece_ = nullptr; // bytes of the send in pieces, not yet handed to curl
    std::size_t pieceSize_ = 0;
    std::string wholeBody_;
    std::size_t wholeOffset_ = 0;
    std::uint64_t activity_ = 0; // bumped on every byte moved
    Error error_ = Error::None;
    bool certificateRequested_ = false;
    std::string errorText_;
    char errorBuffer_[256] = {};
};

// The host of the proxy curl would use for the scheme (from http_proxy, https_proxy, no_proxy);
// empty when there is none.
std::string proxyHost(bool secure, std::string_view host);

} // namespace http
