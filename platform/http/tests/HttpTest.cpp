#include <http/Http.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace {

TEST(HttpClassify, CurlResultsAndSystemErrors) {
    struct Case {
        int code;
        long os;
        const char* text;
        http::Error error;
    } cases[] = {
        {CURLE_OK, 0, "", http::Error::None},
        {CURLE_OPERATION_TIMEDOUT, 0, "", http::Error::Timeout},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, "", http::Error::CannotConnect},
        {CURLE_COULDNT_CONNECT, 0, "", http::Error::CannotConnect},
        {CURLE_COULDNT_CONNECT, ETIMEDOUT, "", http::Error::Timeout},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, "", http::Error::Disconnected},
        {CURLE_COULDNT_CONNECT, EHOSTUNREACH, "", http::Error::ServerUnreachable},
        {CURLE_RECV_ERROR, ECONNRESET, "", http::Error::ConnectionReset},
        {CURLE_RECV_ERROR, ECONNABORTED, "", http::Error::ConnectionAborted},
        {CURLE_GOT_NOTHING, 0, "", http::Error::ConnectionAborted},
        {CURLE_COULDNT_RESOLVE_HOST, 0, "", http::Error::NameNotResolved},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, "", http::Error::NameNotResolved},
        {CURLE_PEER_FAILED_VERIFICATION, 0, "", http::Error::Certificate},
        {CURLE_SSL_CERTPROBLEM, 0, "", http::Error::Certificate},
        {CURLE_RECV_ERROR, 0, "OpenSSL SSL_read: error:0A00045C:SSL routines::tlsv13 alert certificate required",
         http::Error::Certificate},
        {CURLE_SSL_CONNECT_ERROR, 0, "handshake failure", http::Error::Other},
        {CURLE_URL_MALFORMAT, 0, "", http::Error::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(http::classify(c.code, c.os, c.text), c.error) << c.code << " " << c.os;
}

TEST(HttpProxy, HostOfTheSchemesVariableUnlessBypassed) {
    ::setenv("http_proxy", "http://user:pw@proxy.test:3128/", 1);
    ::setenv("https_proxy", "secure.test:8443", 1);
    ::setenv("no_proxy", "local.test,.internal", 1);
    EXPECT_EQ(http::proxyHost(false, "portal.test"), "proxy.test");
    EXPECT_EQ(http::proxyHost(true, "portal.test"), "secure.test");
    EXPECT_EQ(http::proxyHost(false, "local.test"), "");
    EXPECT_EQ(http::proxyHost(true, "a.internal"), "");
    ::unsetenv("http_proxy");
    ::unsetenv("https_proxy");
    ::unsetenv("no_proxy");
    EXPECT_EQ(http::proxyHost(false, "portal.test"), "");
}

TEST(HttpTimeouts, ProcessDefaultsReachNewHandles) {
    const http::Timeouts before = http::processTimeouts();
    http::setProcessTimeouts({1000, 2000, 3000});
    http::Session session("agent");
    http::Connection connection(session, "portal.test", 443);
    EXPECT_EQ(connection.timeouts().connect, 1000u);
    EXPECT_EQ(connection.timeouts().receive, 3000u);
    http::setProcessTimeouts(before);
}

} // namespace
