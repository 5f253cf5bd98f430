#pragma once

#include <TervixFileHelperLibEx/WinInet.h>

#include "DebugLogReader.h"
#include "ScriptedUI.h"
#include "TestTexts.h"
#include "gnrtest/TempDir.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "helperlib/web/SignOnSeam.h"
#include "helperlib/web/WebEnvironment.h"
#include "webtest/WebServer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

// What the web tests share: a fake sign-on, a stepping clock, a progress recorder and the
// fixture that gives each test its own settings, key and servers.
namespace helpertest {

using nlohmann::json;
using TervixFileHelperLibEx::CWinInetInternetFileCallback;
using TervixFileHelperLibEx::CWinInetRequest;

// Advances by a fixed step at each reading.
class StepClock final : public helperlib::Clock {
public:
    explicit StepClock(double step) : step_(step) {}
    double seconds() override { return now_ += step_; }

private:
    double step_;
    double now_ = 0;
};

class SignOnFake final : public helperlib::SignOnService {
public:
    bool GetBaseURL(int type, BSTR* url) override {
        if (type == helperlib::URL_TYPE_SHARING && !sharing.empty()) {
            *url = SysAllocString(sharing.c_str());
            return true;
        }
        if (type != helperlib::URL_TYPE_PORTAL)
            return SignOnService::GetBaseURL(type, url);
        *url = SysAllocString(portal.c_str());
        return true;
    }
    long GetCurrentUser(BSTR* name) override {
        if (user.empty())
            return E_FAIL;
        *name = SysAllocString(user.c_str());
        return S_OK;
    }
    // The renewed tokens first, then `token` again and again.
    HRESULT GetToken(long, int, BSTR* t, BSTR* referer, long* expiry, BSTR* message) override {
        ++tokenCalls;
        std::u16string next = token;
        if (!renewals.empty()) {
            next = renewals.front();
            renewals.pop_front();
        }
        *t = SysAllocString(next.c_str());
        *referer = SysAllocString(u"ref");
        *expiry = 0;
        *message = nullptr;
        return S_OK;
    }
    std::u16string portal;
    std::u16string sharing; // the type 0 base URL; empty: the default's
    std::u16string user;
    std::u16string token = u"a b&c";
    std::deque<std::u16string> renewals;
    int tokenCalls = 0;
};

struct Recorder final : CWinInetInternetFileCallback {
    long Start(LPCWSTR, LPCWSTR, std::int64_t t) override {
        starts.push_back(t);
        return 0;
    }
    long Finish(bool ok) override {
        finishes.push_back(ok);
        return 0;
    }
    long Update(std::int64_t done, long left, long rate, bool* carryOn) override {
        updates.push_back({done, left, rate});
        if (cancelAfter >= 0 && static_cast<int>(updates.size()) > cancelAfter)
            *carryOn = false;
        return 0;
    }
    struct U {
        std::int64_t done;
        long left, rate;
    };
    std::vector<std::int64_t> starts;
    std::vector<bool> finishes;
    std::vector<U> updates;
    int cancelAfter = -1;
};

class WebRequest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::unsetenv("http_proxy");
        ::unsetenv("https_proxy");
        ::unsetenv("HTTPS_PROXY");
        ::unsetenv("all_proxy");
        ::unsetenv("ALL_PROXY");
        helperlib::setProtectionKeySource(&keys);
        helperlib::setSignOn(&signOn);
        settingsstore::createKey(helperlib::ONLINE_KEY);
        settingsstore::writeDword(helperlib::ONLINE_KEY, "DebugLog", 1);
        settingsstore::writeDword("Software\\VELK\\Tervix Connection\\", "Companion Wait", 50);
        CWinInetRequest::m_bSessionProxyRequest = false;
        CWinInetRequest::m_bSessionServerRequest = false;
    }
    void TearDown() override {
        helperlib::setProtectionKeySource(nullptr);
        helperlib::setSignOn(nullptr);
        helperlib::setClock(nullptr);
        ::unsetenv("http_proxy");
        ::unsetenv("https_proxy");
    }
    WebServer::Options routes(json r) {
        WebServer::Options o;
        o.routes = std::move(r);
        return o;
    }
    std::u16string url(const WebServer& s, const std::string& host, const std::string& path, bool secure = false) {
        return u16((secure ? "https://" : "http://") + host + ":" + std::to_string(s.port()) + path);
    }
    std::vector<std::string> methods(const WebServer& s) {
        std::vector<std::string> m;
        for (const json& r : s.requests())
            m.push_back(r["method"].get<std::string>());
        return m;
    }
    void trustTestCA() {
        ASSERT_TRUE(certs.make(dir.path()));
        settingsstore::writeString(helperlib::ONLINE_KEY, "CA Bundle", certs.ca.string());
    }
    std::string logText() {
        return helpertest::readLogText(
                   std::filesystem::temp_directory_path() /
                   ("DebugLog-" + std::to_string(::getpid()) + "-TervixFileHelperLibEx_web_tests.log"))
            .value_or("");
    }

    gnrtest::TempDir dir;
    helperlib::KeyFileSource keys{dir / "keys"};
    helperlibtest::ScriptedProvider ui;
    SignOnFake signOn;
    helpertest::TestCertificates certs;
};

} // namespace helpertest
