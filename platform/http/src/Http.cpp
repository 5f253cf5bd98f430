/*
 * Runs HTTP transfers on curl's multi interface from the caller's own thread. A request's
 * configure() resets its state and sets the curl options, start() adds the handle to the
 * connection's multi handle, and drive() pumps it until a condition holds or the transfer ends.
 * Curl calls back into onHeader, onBody and onRead during that pumping; they fill or drain the
 * request's buffers and pause the transfer when a buffer is full or empty. Timeouts are copied
 * down from process to session to connection to request when each is constructed, so a later
 * change above does not reach existing objects.
 */
#include <http/Http.h>

#include "util/base/TestSeam.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace testseams {
// Host names a test serves on 127.0.0.1, resolved without any name lookup.
GNR_TEST_SEAM std::vector<std::string> httpLoopbackHosts();
} // namespace testseams

namespace http {

namespace {

// The most bytes of the answer held before curl is paused.
constexpr std::size_t HELD_BODY_LIMIT = 512 * 1024;

std::mutex& timeoutsMutex() {
    static std::mutex m;
    return m;
}

// Callers hold timeoutsMutex() while they use the returned reference.
Timeouts& processDefaults() {
    static Timeouts t;
    return t;
}

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensureGlobalInit() {
    // A function-local static is initialised once even when several threads arrive together, so
    // curl's global set-up runs a single time.
    static GlobalInit init;
}

// Folds ASCII letters alone and so does not depend on the locale, unlike tolower().
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // CR and LF are cut at the end only, where a header line carries them.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// The steady clock does not jump when the system time is set, so the inactivity limits hold.
std::uint64_t nowMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

const char* env(const char* lower, const char* upper) {
    const char* v = std::getenv(lower);
    // The lower-case name wins, and a variable set to an empty string counts as unset. A null
    // `upper` means that no upper-case form is looked up.
    if ((v == nullptr || *v == 0) && upper != nullptr)
        v = std::getenv(upper);
    return v != nullptr && *v != 0 ? v : nullptr;
}

// True when the no_proxy list names the host (a name, a domain suffix or "*").
bool bypassed(std::string_view host) {
    const char* list = env("no_proxy", "NO_PROXY");
    if (list == nullptr)
        return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string entry = trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (entry == "*")
            return true;
        // A leading dot has no meaning of its own here: ".example" and "example" match the same
        // hosts.
        if (!entry.empty() && entry.front() == '.')
            entry.erase(0, 1);
        if (entry.empty())
            continue;
        if (equalsIgnoreCase(host, entry))
            return true;
        // The character before the suffix must be a dot. For the entry "example", "api.example"
        // matches (the dot is at 11 - 7 - 1 = 3), while "myexample" does not.
        if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
            equalsIgnoreCase(host.substr(host.size() - entry.size()), entry))
            return true;
    }
    return false;
}

// The request whose transfer runs on this thread, for the TLS callbacks.
thread_local bool* tCertificateRequested = nullptr;

// OpenSSL calls this when the server asks for a client certificate. Returning 0 means that none is
// supplied and the handshake goes on; the flag lets finish() explain a later failure.
int onClientCertificateRequest(SSL*, X509**, EVP_PKEY**) {
    if (tCertificateRequested != nullptr)
        *tCertificateRequested = true;
    return 0;
}

// Curl runs this on a new SSL context before the handshake, which is when the certificate callback
// has to be in place.
CURLcode onSslContext(CURL*, void* context, void*) {
    SSL_CTX_set_client_cert_cb(static_cast<SSL_CTX*>(context), &onClientCertificateRequest);
    return CURLE_OK;
}

} // namespace

Timeouts processTimeouts() {
    std::lock_guard<std::mutex> lock(timeoutsMutex());
    return processDefaults();
}

void setProcessTimeouts(const Timeouts& timeouts) {
    std::lock_guard<std::mutex> lock(timeoutsMutex());
    processDefaults() = timeouts;
}

// Goes from the most telling source to the least: curl codes with one clear meaning, then the TLS
// alert text, then the system error, then the remaining curl codes. CURLE_RECV_ERROR with
// ETIMEDOUT is a Timeout, and with no system error it is a ConnectionReset. Putting the general
// curl codes earlier would hide the system error.
Error classify(int curlCode, long osErrno, std::string_view errorText) {
    switch (curlCode) {
    case CURLE_OK:
        return Error::None;
    case CURLE_OPERATION_TIMEDOUT:
        return Error::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Error::NameNotResolved;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return Error::Certificate;
    case CURLE_ABORTED_BY_CALLBACK:
        return Error::Cancelled;
    default:
        break;
    }
    // A TLS 1.3 server that wants a client certificate says so in an alert after the handshake.
    if ((curlCode == CURLE_SSL_CONNECT_ERROR || curlCode == CURLE_RECV_ERROR || curlCode == CURLE_SEND_ERROR) &&
        (errorText.find("certificate required") != std::string_view::npos ||
         errorText.find("CERTIFICATE_REQUIRED") != std::string_view::npos))
        return Error::Certificate;
    switch (osErrno) {
    case ETIMEDOUT:
        return Error::Timeout;
    case ECONNREFUSED:
        return Error::CannotConnect;
    case ECONNABORTED:
        return Error::ConnectionAborted;
    case ECONNRESET:
    case EPIPE:
        return Error::ConnectionReset;
    case ENETDOWN:
    case ENETUNREACH:
        return Error::Disconnected;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return Error::ServerUnreachable;
    default:
        break;
    }
    switch (curlCode) {
    case CURLE_COULDNT_CONNECT:
        return Error::CannotConnect;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return Error::ConnectionAborted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return Error::ConnectionReset;
    default:
        return Error::Other;
    }
}

std::string proxyHost(bool secure, std::string_view host) {
    // HTTP_PROXY in capitals is left out, as curl itself ignores it: a CGI server sets that name
    // from a request's Proxy header.
    const char* value = secure ? env("https_proxy", "HTTPS_PROXY") : env("http_proxy", nullptr);
    if (value == nullptr)
        value = env("all_proxy", "ALL_PROXY");
    if (value == nullptr || bypassed(host))
        return {};
    std::string_view v(value);
    if (const std::size_t scheme = v.find("://"); scheme != std::string_view::npos)
        v.remove_prefix(scheme + 3);
    if (const std::size_t at = v.find('@'); at != std::string_view::npos && at < v.find('/'))
        v.remove_prefix(at + 1);
    // An IPv6 address stands in brackets because it holds colons itself: "[::1]:3128" gives "::1".
    if (!v.empty() && v.front() == '[')
        return std::string(v.substr(1, v.find(']') - 1));
    return std::string(v.substr(0, v.find_first_of(":/")));
}

Session::Session(std::string agent) : agent_(std::move(agent)) {
    // Connections and requests need a session first, so doing this here puts curl's global set-up
    // ahead of their handles.
    ensureGlobalInit();
    timeouts_ = processTimeouts();
}

// Keeps a reference to the session, which must outlive the connection. If curl cannot make the
// multi handle, the null pointer is noticed in Request::start().
Connection::Connection(Session& session, std::string host, int port)
    : session_(session), host_(std::move(host)), port_(port), multi_(curl_multi_init()) {
    timeouts_ = session.timeouts();
}

// The connection's requests have to be destroyed before this, since their destructors still use
// the multi handle.
Connection::~Connection() {
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

Request::Request(Connection& connection, std::string verb, std::string path, bool secure, TlsSettings tls)
    : connection_(connection), verb_(std::move(verb)), path_(std::move(path)), secure_(secure), tls_(std::move(tls)),
      easy_(curl_easy_init()) {
    timeouts_ = connection.timeouts();
}

Request::~Request() {
    auto* easy = static_cast<CURL*>(easy_);
    // An easy handle must leave the multi handle before it is cleaned up. The lists are freed last
    // because curl keeps pointers to them and does not copy them.
    if (added_)
        curl_multi_remove_handle(static_cast<CURLM*>(connection_.multi_), easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    curl_slist_free_all(static_cast<curl_slist*>(resolveList_));
}

void Request::addHeaders(std::string_view lines) {
    // The text is kept and split in configure(), so headers added once go out again with each
    // later send on this request.
    headerLines_.append(lines);
}

// Curl hands over one header line per call. It takes a return value other than the line's size as
// an error, so unparsed lines return `n` too.
std::size_t Request::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* r = static_cast<Request*>(self);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    r->activity_++;
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new answer (after a redirect or an authentication round): only the last counts.
        r->headers_.clear();
        // For "HTTP/1.1 407 ..." the space is at 8, and the three characters after it give 407.
        const std::size_t space = line.find(' ');
        r->status_ = space == std::string_view::npos
                         ? 0
                         : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        return n;
    }
    // Splitting at the first colon keeps later ones in the value, as in a Location with a URL. The
    // blank line that ends the head has no colon and adds nothing.
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos)
        r->headers_.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return n;
}

std::size_t Request::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* r = static_cast<Request*>(self);
    const std::size_t n = size * count;
    // When read() has taken everything, the buffer starts over instead of growing with the whole
    // answer.
    if (r->bodyOffset_ == r->body_.size()) {
        r->body_.clear();
        r->bodyOffset_ = 0;
    }
    // Tested before appending, so the held bytes can pass the limit by up to one piece. A paused
    // piece is not lost: curl delivers it again once read() resumes the transfer.
    if (r->body_.size() - r->bodyOffset_ >= HELD_BODY_LIMIT) {
        r->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    r->body_.append(data, n);
    r->bodyStarted_ = true;
    r->activity_++;
    return n;
}

std::size_t Request::onRead(char* data, std::size_t size, std::size_t count, void* self) {
    auto* r = static_cast<Request*>(self);
    const std::size_t room = size * count;
    // A null `piece_` means that the body was given whole to send(); otherwise write() supplies it
    // piece by piece.
    if (r->piece_ == nullptr) {
        const std::size_t n = std::min(room, r->wholeBody_.size() - r->wholeOffset_);
        std::memcpy(data, r->wholeBody_.data() + r->wholeOffset_, n);
        r->wholeOffset_ += n;
        r->activity_++;
        if (n == 0)
            r->uploadDone_ = true;
        return n;
    }
    if (r->pieceSize_ == 0) {
        // The current piece is used up but more may follow. Returning 0 here would tell curl that
        // the body has ended, so the transfer pauses until write() resumes it.
        r->readPaused_ = true;
        return CURL_READFUNC_PAUSE;
    }
    const std::size_t n = std::min(room, r->pieceSize_);
    std::memcpy(data, r->piece_, n);
    r->piece_ += n;
    r->pieceSize_ -= n;
    r->activity_++;
    return n;
}

// Brings the request back to its initial state and then sets each option for one transfer. send()
// and beginSend() run it first and fill in their body state afterwards, because it clears that
// state.
void Request::configure() {
    auto* easy = static_cast<CURL*>(easy_);
    // A send again on the same request starts afresh.
    if (added_)
        curl_multi_remove_handle(static_cast<CURLM*>(connection_.multi_), easy);
    added_ = done_ = bodyStarted_ = paused_ = readPaused_ = false;
    uploadDone_ = true;
    status_ = 0;
    headers_.clear();
    body_.clear();
    bodyOffset_ = 0;
    piece_ = nullptr;
    pieceSize_ = 0;
    wholeBody_.clear();
    wholeOffset_ = 0;
    error_ = Error::None;
    errorText_.clear();
    // finish() takes a non-empty buffer as curl's own error text, so an old message must not
    // remain.
    errorBuffer_[0] = 0;
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    curl_slist_free_all(static_cast<curl_slist*>(resolveList_));
    headerList_ = resolveList_ = nullptr;
    const std::string& host = connection_.host();
    const bool literal6 = host.find(':') != std::string::npos;
    const std::string url = std::string(secure_ ? "https://" : "http://") + (literal6 ? "[" + host + "]" : host) + ":" +
                            std::to_string(connection_.port()) + path_;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request that began on https cannot be redirected to plain http.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure_ ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // Credentials are not sent on to another host when a redirect is followed.
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // Keeps curl from using signals, which act on the whole process and do not suit a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Large receive pieces: fewer rounds through the multi interface per megabyte.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(HELD_BODY_LIMIT / 2));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, connection_.session().agent().c_str());
    // Covers the set-up phase alone; drive() starts its inactivity clock once the connection
    // stands.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl require that the certificate names the host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    if (!tls_.caBundle.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, tls_.caBundle.c_str());
    if (!tls_.clientCertificate.empty())
        curl_easy_setopt(easy, CURLOPT_SSLCERT, tls_.clientCertificate.c_str());
    if (!tls_.clientKey.empty())
        curl_easy_setopt(easy, CURLOPT_SSLKEY, tls_.clientKey.c_str());
    // The proxy's answer to a CONNECT reaches the header callback like any other: a refused
    // tunnel's Proxy-Authenticate offers are read there, and the next status line starts anew.
    // A server that asks for a client certificate we lack fails later, in a TLS 1.3 alert or a
    // reset: it counts as a certificate problem.
    if (secure_ && tls_.clientCertificate.empty())
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &onSslContext);
    // Cleared for each send, so a certificate asked for in an earlier transfer does not colour the
    // error of this one.
    certificateRequested_ = false;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Request::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Request::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Request::onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    if (verb_ == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (verb_ == "GET")
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The transfer still behaves as a POST with a body; this changes just the verb in the
        // request line, for example to PUT.
        if (verb_ != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb_.c_str());
        // A body (a form with a password, an upload) goes only to the address it was meant for:
        // a redirect is answered as it is, never followed.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    }

    // Proxy credentials go to the proxy the user set up, with any scheme it asks for; a server
    // gets a scheme that carries the password only over TLS.
    const Credentials& proxy = connection_.proxyCredentials;
    if (proxy.set()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
        // With CURLAUTH_ANY curl first asks without credentials to learn the proxy's schemes. With
        // Basic alone there is nothing to choose, so they go out at once.
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, connection_.proxyBasicOnly ? CURLAUTH_BASIC : CURLAUTH_ANY);
    }
    const Credentials& server = connection_.serverCredentials;
    if (server.set()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, server.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, server.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, secure_ ? CURLAUTH_ANY : (CURLAUTH_ANY & ~CURLAUTH_BASIC));
    } else if (connection_.negotiate) {
        // An empty user name and password make curl use the ticket of the user's current login.
        curl_easy_setopt(easy, CURLOPT_USERPWD, ":");
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NEGOTIATE);
    }

    curl_slist* list = nullptr;
    std::string_view lines(headerLines_);
    while (!lines.empty()) {
        // Without a closing CRLF, `end` is npos: substr() then takes the rest as the last line and
        // the loop stops.
        const std::size_t end = lines.find("\r\n");
        const std::string line(lines.substr(0, end));
        if (!line.empty())
            list = curl_slist_append(list, line.c_str());
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 2);
    }
    // A name with no value removes the header. Curl then sends a large body without first waiting
    // for a 100 Continue answer.
    list = curl_slist_append(list, "Expect:");
    headerList_ = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (&testseams::httpLoopbackHosts != nullptr) {
        curl_slist* resolve = nullptr;
        for (const std::string& name : testseams::httpLoopbackHosts()) {
            for (int port : {connection_.port(), 80, 443}) {
                // The form is host:port:address. Curl matches such entries by host and port
                // together, so each port needs an entry of its own.
                const std::string entry = name + ":" + std::to_string(port) + ":127.0.0.1";
                resolve = curl_slist_append(resolve, entry.c_str());
            }
        }
        resolveList_ = resolve;
        curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
    }
}

bool Request::start() {
    // Refuses when curl could not create one of the handles, or when the transfer is already in
    // the multi handle.
    if (easy_ == nullptr || connection_.multi_ == nullptr || added_) {
        error_ = Error::Other;
        return false;
    }
    curl_multi_add_handle(static_cast<CURLM*>(connection_.multi_), static_cast<CURL*>(easy_));
    added_ = true;
    return true;
}

// Records the outcome of a transfer that curl reports as done. The easy handle stays in the multi
// handle until the next configure() or the destructor takes it out.
void Request::finish(int code) {
    done_ = true;
    auto* easy = static_cast<CURL*>(easy_);
    long os = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os);
    if (code != CURLE_OK) {
        // A proxy that refuses the tunnel answers like any other server.
        long connectCode = 0;
        curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        // With a 407 from the proxy, `error_` stays None and drive() returns true, so the caller
        // sees status 407 and the headers from onHeader() instead of a transfer error.
        if (connectCode >= 300) {
            status_ = connectCode;
            return;
        }
        // A server's request for a certificate that was not supplied outranks curl's code, which
        // may be a mere reset.
        error_ = certificateRequested_ ? Error::Certificate : classify(code, os, errorBuffer_);
        errorText_ = errorBuffer_[0] != 0 ? errorBuffer_ : curl_easy_strerror(static_cast<CURLcode>(code));
    }
}

// Each round lets curl move data, collects its result, checks the inactivity limit and then waits.
// A transfer that ends before `until` holds is no failure in itself: an answer without a body ends
// this way, and the result depends on `error_` alone.
template <class Until> bool Request::drive(Until until) {
    auto* multi = static_cast<CURLM*>(connection_.multi_);
    auto* easy = static_cast<CURL*>(easy_);
    std::uint64_t seen = activity_;
    std::uint64_t since = nowMs();
    // Points the TLS callback at this request's flag while the loop runs. The destructor puts the
    // earlier pointer back on each way out.
    struct Current {
        bool* saved;
        explicit Current(bool* flag) : saved(tCertificateRequested) { tCertificateRequested = flag; }
        ~Current() { tCertificateRequested = saved; }
    } current(&certificateRequested_);
    while (!done_ && !until()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            error_ = Error::Other;
            return false;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
                finish(msg->data.result);
        }
        // Tested again after the pumping, so that a finished transfer or a met condition does not
        // sit through the wait below.
        if (done_ || until())
            break;
        const std::uint64_t now = nowMs();
        curl_off_t connected = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
        // Any byte moved restarts the clock. So does every round before the connection stands (a
        // connect time of 0), which leaves that phase to curl's connect limit.
        if (activity_ != seen || connected == 0) {
            seen = activity_;
            since = now;
        } else if (now - since > (uploadDone_ ? timeouts_.receive : timeouts_.send)) {
            abort();
            // Set after abort(), which records Cancelled when there is no error yet.
            error_ = Error::Timeout;
            errorText_ = "The operation timed out";
            return false;
        }
        // Returns early when a socket is ready. The 20 ms cap also bounds how late a timeout is
        // noticed.
        curl_multi_poll(multi, nullptr, 0, 20, nullptr);
    }
    return error_ == Error::None;
}

void Request::abort() {
    // Does nothing before a start or after the end. Clearing `added_` keeps the destructor from
    // removing the handle a second time, and `done_` stops drive().
    if (added_ && !done_) {
        curl_multi_remove_handle(static_cast<CURLM*>(connection_.multi_), static_cast<CURL*>(easy_));
        added_ = false;
        done_ = true;
        if (error_ == Error::None)
            error_ = Error::Cancelled;
    }
}

bool Request::send(std::string_view body) {
    configure();
    if (verb_ != "HEAD" && verb_ != "GET") {
        // The body is copied, so the caller's memory is not needed once send() returns.
        wholeBody_.assign(body);
        uploadDone_ = false;
        curl_easy_setopt(static_cast<CURL*>(easy_), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    if (!start())
        return false;
    // The first body byte comes after the head, so the status and headers are complete by then. An
    // answer without a body ends the wait through `done_`.
    return drive([this] { return bodyStarted_; });
}

bool Request::beginSend(std::uint64_t length) {
    configure();
    static const char none = 0;
    // A pointer that is not null but has size 0 selects sending in pieces with nothing to give
    // yet; the byte itself is not read. No data moves here, as the first write() or endSend()
    // drives the transfer.
    piece_ = &none;
    pieceSize_ = 0;
    uploadDone_ = length == 0;
    curl_easy_setopt(static_cast<CURL*>(easy_), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    if (length == 0)
        piece_ = nullptr; // read from the empty whole body
    return start();
}

bool Request::write(const void* data, std::size_t size) {
    // Fails before beginSend(), after the transfer has ended, and when the announced length was 0.
    if (!added_ || done_ || piece_ == nullptr)
        return false;
    piece_ = static_cast<const char*>(data);
    pieceSize_ = size;
    // The new piece is in place before curl resumes; otherwise onRead() would find nothing and
    // pause again.
    if (readPaused_) {
        readPaused_ = false;
        curl_easy_pause(static_cast<CURL*>(easy_), CURLPAUSE_CONT);
    }
    const bool ok = drive([this] { return pieceSize_ == 0; });
    static const char none = 0;
    // Drops the pointer to the caller's buffer, which need not live past this call.
    piece_ = &none;
    // A server may answer and finish before it has taken the whole piece. drive() then returns
    // true, but the bytes left over still make this false.
    return ok && pieceSize_ == 0 && !(done_ && error_ != Error::None);
}

bool Request::endSend() {
    // From here the receive limit applies while the answer is awaited.
    uploadDone_ = true;
    if (!added_ && !done_)
        return false;
    return drive([this] { return bodyStarted_; });
}

bool Request::read(void* buffer, std::size_t size, std::size_t* got) {
    *got = 0;
    // The network is touched only when the held bytes are used up, so a read can be served from
    // memory alone.
    if (bodyOffset_ == body_.size() && !done_) {
        body_.clear();
        bodyOffset_ = 0;
        // The buffer is emptied and the flag cleared before resuming, because curl may deliver the
        // waiting piece to onBody() within this call.
        if (paused_) {
            paused_ = false;
            curl_easy_pause(static_cast<CURL*>(easy_), CURLPAUSE_CONT);
        }
        // Bytes that arrived ahead of a failure are still handed out. If 10 bytes come and then a
        // reset, this read gives 10 and true, and the next gives 0 and false.
        if (!drive([this] { return bodyOffset_ < body_.size(); }) && bodyOffset_ == body_.size())
            return false;
    }
    const std::size_t n = std::min(size, body_.size() - bodyOffset_);
    std::memcpy(buffer, body_.data() + bodyOffset_, n);
    bodyOffset_ += n;
    *got = n;
    return n > 0 || error_ == Error::None;
}

bool Request::header(std::string_view name, std::size_t index, std::string* value) const {
    for (const auto& [key, text] : headers_) {
        // The index counts down on matching names only. For index 1 with two Set-Cookie headers,
        // the first match lowers it to 0 and the second is returned.
        if (equalsIgnoreCase(key, name) && index-- == 0) {
            *value = text;
            return true;
        }
    }
    return false;
}

std::int64_t Request::contentLength() const {
    std::string value;
    if (!header("Content-Length", 0, &value) || value.empty())
        return -1;
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    // The whole value must be a number that is not negative: "120" gives 120, while "12x" and "-5"
    // give -1.
    return end != nullptr && *end == 0 && n >= 0 ? n : -1;
}

} // namespace http
