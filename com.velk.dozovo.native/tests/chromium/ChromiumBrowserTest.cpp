#include "Natives.h"
#include "StandIn.h"

#include "DataURI.h"
#include "JavaText.h"

#include "browserenginetest/ProcessProbe.h"

#include <jvmtest/EmbeddedVM.h>

#include <gnrtest/TempDir.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

// Generous: the machine may be loaded.
constexpr std::chrono::seconds WAIT{30};

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = WAIT) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The page server (pageserver.py) on 127.0.0.1; it ends when its standard input closes.
class PageServer {
public:
    explicit PageServer(const std::string& log) : mLog(log) {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            return;
        }
        mPid = fork();
        if (mPid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execlp("python3", "python3", DOZOVO_PAGE_SERVER, log.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        mInput = in[1];
        mOutput = out[0]; // open while the server runs
        std::string line;
        char c = 0;
        while (line.size() < 16 && read(mOutput, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        mPort = std::atoi(line.c_str());
    }
    ~PageServer() {
        for (int fd : {mInput, mOutput}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }

    int port() const { return mPort; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    // The request log: one JSON object a line.
    std::string log() const { return readAll(mLog); }
    int count(const std::string& text) const {
        const std::string l = log();
        int n = 0;
        for (std::size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

private:
    std::string mLog;
    pid_t mPid = -1;
    int mInput = -1;
    int mOutput = -1;
    int mPort = 0;
};

int refusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd); // nothing listens there now
    return ntohs(addr.sin_port);
}

class DozovoChromiumBrowser : public testing::Test {
protected:
    void SetUp() override {
        setenv("DOZOVO_CHROMIUM", DOZOVO_CHROMIUM_WRAPPER, 1);
        env = dozovotest::defineStandIn();
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(JNI_OnLoad(jvmtest::vm(), nullptr), 0x00010006);
        peer = dozovotest::newPeer(env);
        ASSERT_GT(server.port(), 0);
        profile = (dir / "browser").string();
        jstring locale = env->NewStringUTF("de-CH");
        jstring library = env->NewStringUTF("/opt/lib");
        jstring cache = env->NewStringUTF(profile.c_str());
        ASSERT_EQ(Java_com_velk_dozovo_Chromium_browser_1initialize(env, peer, locale, library, cache, JNI_TRUE, 0),
                  JNI_TRUE);
        for (jstring s : {locale, library, cache}) {
            env->DeleteLocalRef(s);
        }
    }
    void TearDown() override {
        Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer);
        EXPECT_TRUE(browserenginetest::waitUntilNoneMentions(profile, WAIT));
    }

    jlong create(const std::string& url) {
        jstring u = env->NewStringUTF(url.c_str());
        const jlong handle = Java_com_velk_dozovo_Chromium_browser_1create(env, peer, 1, u);
        env->DeleteLocalRef(u);
        return handle;
    }
    bool load(jlong handle, const std::string& url, const char* post = nullptr, const char* header = nullptr) {
        jstring u = env->NewStringUTF(url.c_str());
        jstring p = post != nullptr ? env->NewStringUTF(post) : nullptr;
        jobjectArray h = nullptr;
        if (header != nullptr) {
            jstring item = env->NewStringUTF(header);
            h = env->NewObjectArray(1, env->FindClass("java/lang/String"), item);
            env->DeleteLocalRef(item);
        }
        const bool ok = Java_com_velk_dozovo_Chromium_browser_1set_1url(env, peer, handle, u, p, h) == JNI_TRUE;
        for (jobject o : {static_cast<jobject>(u), static_cast<jobject>(p), static_cast<jobject>(h)}) {
            if (o != nullptr) {
                env->DeleteLocalRef(o);
            }
        }
        return ok;
    }
    std::string html(jlong handle) {
        jstring s = Java_com_velk_dozovo_Chromium_browser_1get_1html(env, peer, handle);
        const std::string text = dozovo::fromJava(env, s);
        if (s != nullptr) {
            env->DeleteLocalRef(s);
        }
        return text;
    }
    std::string calls() { return dozovotest::recordedCalls(env); }
    bool called(const std::string& line) {
        return waitFor([&] { return ("\n" + calls() + "\n").find("\n" + line + "\n") != std::string::npos; });
    }

    gnrtest::TempDir dir;
    PageServer server{(dir / "requests.log").string()};
    std::string profile;
    JNIEnv* env = nullptr;
    jobject peer = nullptr;
};

} // namespace

TEST_F(DozovoChromiumBrowser, LoadsAPageWithProgressTitleAndTheLocaleAsLanguage) {
    const jlong handle = create(server.url("/page"));
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(called("title Hello")) << calls();
    EXPECT_TRUE(called("progress 100")) << calls();
    const std::string log = calls();
    EXPECT_LT(log.find("url " + server.url("/page") + " false\nprogress 0"), log.find("progress 100")) << log;
    EXPECT_NE(html(handle).find("<title>Hello</title>"), std::string::npos);
    ASSERT_TRUE(load(handle, server.url("/lang")));
    EXPECT_TRUE(called("title lang de-CH")) << calls();
}

TEST_F(DozovoChromiumBrowser, ACancelledNavigationNeverReachesTheServer) {
    const jlong handle = create("about:blank");
    ASSERT_NE(handle, 0);
    dozovotest::setUrlAnswer(env, true);
    ASSERT_TRUE(load(handle, server.url("/never")));
    EXPECT_TRUE(called("url " + server.url("/never") + " true")) << calls();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(server.count("/never"), 0) << server.log();
}

TEST_F(DozovoChromiumBrowser, PostDataAndHeadersReachTheServer) {
    const jlong handle = create("about:blank");
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(load(handle, server.url("/post"), "k=v", "X-Id:7"));
    EXPECT_TRUE(waitFor([&] { return server.count("\"/post\"") > 0; })) << server.log();
    const std::string log = server.log();
    EXPECT_NE(log.find("\"method\": \"POST\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"body\": \"k=v\""), std::string::npos) << log;
    EXPECT_NE(log.find("[\"X-Id\", \"7\"]"), std::string::npos) << log;
}

TEST_F(DozovoChromiumBrowser, NamelessHeadersAreLeftOutAndTheRequestStillLoads) {
    const jlong handle = create("about:blank");
    ASSERT_NE(handle, 0);
    const char* const headers[] = {"", ":v", ":"};
    for (std::size_t i = 0; i < std::size(headers); ++i) {
        SCOPED_TRACE(std::string("header '") + headers[i] + "'");
        const std::string path = "/nameless" + std::to_string(i);
        ASSERT_TRUE(load(handle, server.url(path), "k=v", headers[i]));
        EXPECT_TRUE(waitFor([&] { return server.count("\"" + path + "\"") > 0; })) << server.log() << calls();
    }
}

TEST_F(DozovoChromiumBrowser, AHeaderChromiumRefusesFailsTheLoadVisibly) {
    const jlong handle = create("about:blank");
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(load(handle, server.url("/refused"), nullptr, "Bad Name:v"));
    EXPECT_TRUE(waitFor([&] { return calls().find("url data:text/html") != std::string::npos; })) << calls();
    EXPECT_EQ(server.count("\"/refused\""), 0) << server.log();
}

TEST_F(DozovoChromiumBrowser, BackAndForwardFollowTheHistory) {
    const jlong handle = create(server.url("/page"));
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(called("title Hello"));
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1forward_1enabled(env, peer, handle), JNI_FALSE);
    ASSERT_TRUE(load(handle, server.url("/second")));
    ASSERT_TRUE(called("title Second"));
    EXPECT_TRUE(
        waitFor([&] { return Java_com_velk_dozovo_Chromium_browser_1back_1enabled(env, peer, handle) == JNI_TRUE; }));
    dozovotest::clearCalls(env);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1back(env, peer, handle), JNI_TRUE);
    EXPECT_TRUE(called("title Hello")) << calls();
    EXPECT_TRUE(waitFor(
        [&] { return Java_com_velk_dozovo_Chromium_browser_1forward_1enabled(env, peer, handle) == JNI_TRUE; }));
    dozovotest::clearCalls(env);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1forward(env, peer, handle), JNI_TRUE);
    EXPECT_TRUE(called("title Second")) << calls();
}

TEST_F(DozovoChromiumBrowser, StopEndsASlowLoadWithoutASecondRequest) {
    const jlong handle = create("about:blank");
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(load(handle, server.url("/slow")));
    ASSERT_TRUE(waitFor([&] { return server.count("\"/slow\"") == 1; })) << server.log();
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1stop(env, peer, handle), JNI_TRUE);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(server.count("\"/slow\""), 1) << server.log();
    EXPECT_EQ(calls().find("title slow"), std::string::npos);
}

TEST_F(DozovoChromiumBrowser, ARefusedPortShowsTheErrorPageAsText) {
    const jlong handle = create("about:blank");
    ASSERT_NE(handle, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/x?<b>bold</b>";
    ASSERT_TRUE(load(handle, url));
    std::string page;
    EXPECT_TRUE(waitFor([&] { return (page = html(handle)).find("Failed to load URL") != std::string::npos; })) << page;
    EXPECT_NE(page.find("with error ERR_CONNECTION_REFUSED (-102)."), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << page; // markup of the URL stays text
}

TEST_F(DozovoChromiumBrowser, CredentialsGoOnlyToThePagesOwnHost) {
    const jlong handle = create("about:blank");
    ASSERT_NE(handle, 0);
    dozovotest::setAuthAnswer(env, "xpw");
    ASSERT_TRUE(load(handle, server.url("/auth")));
    EXPECT_TRUE(called("title authorized")) << calls();
    EXPECT_NE(server.log().find("Basic OnB3"), std::string::npos) << server.log(); // ":pw"
    dozovotest::clearCalls(env);
    ASSERT_TRUE(load(handle, server.url("/frame-auth")));
    EXPECT_TRUE(waitFor([&] { return server.count("other.test") > 0; })) << server.log();
    EXPECT_TRUE(called("title frame"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(("\n" + calls() + "\n").find("\nauth\n"), std::string::npos) << calls(); // no Java call
}

TEST_F(DozovoChromiumBrowser, APopupIsReportedAndNeverOpened) {
    const jlong handle = create(server.url("/popup"));
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(called("popup " + server.url("/page") + " true 10 20 false 300 0")) << calls();
}

TEST_F(DozovoChromiumBrowser, ShutdownClosesEveryBrowser) {
    ASSERT_NE(create(server.url("/page")), 0);
    ASSERT_NE(create(server.url("/second")), 0);
    ASSERT_TRUE(called("title Second"));
    dozovotest::clearCalls(env);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_TRUE);
    // Late load events of the pages may come first; each browser reports its close once.
    const std::string log = "\n" + calls() + "\n";
    int closes = 0;
    for (std::size_t at = log.find("\nwindow_close\n"); at != std::string::npos;
         at = log.find("\nwindow_close\n", at + 1)) {
        ++closes;
    }
    EXPECT_EQ(closes, 2) << log;
}

TEST_F(DozovoChromiumBrowser, AKilledEngineMakesTheNextNativeFail) {
    const jlong handle = create("about:blank");
    ASSERT_NE(handle, 0);
    for (pid_t pid : browserenginetest::processesMentioning(profile)) {
        kill(pid, SIGKILL);
    }
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] {
        jstring text = env->NewStringUTF("abc");
        const bool failed = Java_com_velk_dozovo_Chromium_browser_1set_1html(env, peer, handle, text) == JNI_FALSE;
        env->DeleteLocalRef(text);
        return failed;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, WAIT);
    EXPECT_EQ(create("about:blank"), 0);
}

namespace {

// Evaluates through browser_evaluate and waits for the callback's result ("text status").
std::string evaluated(JNIEnv* env, jobject peer, jlong handle, const char* script) {
    jobject callback = dozovotest::newCallback(env);
    jstring s = env->NewStringUTF(script);
    const bool sent = Java_com_velk_dozovo_Chromium_browser_1evaluate(env, peer, handle, callback, s) == JNI_TRUE;
    env->DeleteLocalRef(s);
    std::string result = sent ? "" : "(not sent)";
    if (sent) {
        waitFor([&] { return !(result = dozovotest::callbackResults(env, callback)).empty(); });
    }
    env->DeleteLocalRef(callback);
    return result;
}

} // namespace

TEST_F(DozovoChromiumBrowser, EvaluationsAnswerJSONTextOrTheException) {
    const jlong handle = create(server.url("/page"));
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(called("progress 100")) << calls();
    EXPECT_EQ(evaluated(env, peer, handle, "return 1+1;"), "2 0");
    EXPECT_EQ(evaluated(env, peer, handle, "return 'a';"), "\"a\" 0");
    EXPECT_EQ(evaluated(env, peer, handle, "document.title = 'x';"), " 0");
    const std::string failed = evaluated(env, peer, handle, "return nope;");
    EXPECT_EQ(failed.substr(failed.size() - 2), " 1") << failed;
    EXPECT_NE(failed.find("nope"), std::string::npos) << failed;
    EXPECT_EQ(failed.find('\n'), std::string::npos) << failed;
    // Two in a row reach their own callbacks.
    jobject first = dozovotest::newCallback(env);
    jobject second = dozovotest::newCallback(env);
    jstring one = env->NewStringUTF("return document.getElementById('p').textContent;");
    jstring two = env->NewStringUTF("return [1, 2];");
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1evaluate(env, peer, handle, first, one), JNI_TRUE);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1evaluate(env, peer, handle, second, two), JNI_TRUE);
    EXPECT_TRUE(waitFor([&] { return !dozovotest::callbackResults(env, second).empty(); }));
    EXPECT_TRUE(waitFor([&] { return !dozovotest::callbackResults(env, first).empty(); }));
    EXPECT_EQ(dozovotest::callbackResults(env, first), "\"page body\" 0");
    EXPECT_EQ(dozovotest::callbackResults(env, second), "[1,2] 0");
    for (jobject o : {first, second, static_cast<jobject>(one), static_cast<jobject>(two)}) {
        env->DeleteLocalRef(o);
    }
}

TEST_F(DozovoChromiumBrowser, CookiesAreSetReadDeletedAndClearedInTheEnginesStore) {
    const std::string url = server.url("/");
    // No browser exists yet: the store is still reached.
    EXPECT_TRUE(dozovotest::setCookie(env, peer, url, "k", "v", "Date: Wed, 19 10 2039 07:28:00 GMT", false));
    EXPECT_TRUE(dozovotest::setCookie(env, peer, url, "s", "session", "", false));
    EXPECT_TRUE(dozovotest::setCookie(env, peer, url, "h", "hidden", "", true));
    EXPECT_FALSE(dozovotest::setCookie(env, peer, url, "bad", "v", "Date: Wed, 19 Oct 2039 07:28:00 GMT", false));
    EXPECT_EQ(dozovotest::getCookie(env, peer, url, "k"), "v");
    EXPECT_EQ(dozovotest::getCookie(env, peer, url, "s"), "session");
    EXPECT_EQ(dozovotest::getCookie(env, peer, url, "h"), "(null)");
    EXPECT_EQ(dozovotest::getCookie(env, peer, url, "bad"), "(null)");
    const jlong handle = create(server.url("/page"));
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(called("progress 100")) << calls();
    EXPECT_EQ(evaluated(env, peer, handle, "return document.cookie.split('; ').sort().join(';');"),
              "\"k=v;s=session\" 0");
    EXPECT_TRUE(dozovotest::setCookie(env, peer, url, "k", "", "", false));
    EXPECT_EQ(dozovotest::getCookie(env, peer, url, "k"), "(null)");
    EXPECT_EQ(dozovotest::getCookie(env, peer, url, "s"), "session");
    Java_com_velk_dozovo_Chromium_browser_1clear_1sessions(env, peer);
    EXPECT_EQ(dozovotest::getCookie(env, peer, url, "s"), "(null)");
    EXPECT_EQ(evaluated(env, peer, handle, "return document.cookie;"), "\"\" 0");
}

TEST_F(DozovoChromiumBrowser, EveryResizeOfAStillPagePaintsAFrameOfTheNewSize) {
    const jlong handle = create(server.url("/red"));
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(called("title red")) << calls();
    struct Size {
        int width;
        int height;
    };
    // 0 x 0 shows the 1 x 1 view; the same size twice still paints.
    const Size sizes[] = {{300, 200}, {0, 0}, {640, 480}, {123, 77}, {123, 77}, {300, 200}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        dozovotest::clearPixels(env);
        ASSERT_EQ(Java_com_velk_dozovo_Chromium_browser_1resize(env, peer, handle, 0, size.width, size.height),
                  JNI_TRUE);
        const std::size_t expected = std::size_t(std::max(1, size.width)) * std::size_t(std::max(1, size.height)) * 4u;
        std::vector<std::uint8_t> pixels;
        EXPECT_TRUE(waitFor([&] {
            pixels = dozovotest::lastPixels(env);
            return pixels.size() == expected;
        })) << pixels.size()
            << " bytes, " << calls();
        ASSERT_EQ(pixels.size(), expected);
        EXPECT_TRUE(pixels[0] == 0 && pixels[1] == 0 && pixels[2] == 255) << "not the red page";
    }
}

TEST_F(DozovoChromiumBrowser, AWindowlessViewPaintsItsPixelsAndTakesInput) {
    const jlong handle = create(server.url("/red"));
    ASSERT_NE(handle, 0);
    ASSERT_EQ(Java_com_velk_dozovo_Chromium_browser_1resize(env, peer, handle, 0, 800, 600), JNI_TRUE);
    ASSERT_TRUE(called("title red")) << calls();
    std::vector<std::uint8_t> pixels;
    EXPECT_TRUE(waitFor([&] {
        pixels = dozovotest::lastPixels(env);
        return pixels.size() == 800u * 600u * 4u && pixels[0] == 0 && pixels[2] == 255;
    })) << calls();
    ASSERT_EQ(pixels.size(), 1920000u);
    bool allRed = true;
    for (std::size_t i = 0; i < pixels.size() && allRed; i += 4) {
        allRed = pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 255 && pixels[i + 3] == 255;
    }
    EXPECT_TRUE(allRed);

    // A click on the link navigates.
    ASSERT_TRUE(load(handle, server.url("/link")));
    ASSERT_TRUE(called("title link")) << calls();
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1move_1event(env, peer, handle, 50, 50, 0, JNI_FALSE);
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1click_1event(env, peer, handle, 50, 50, 0, 0, JNI_FALSE,
                                                                          1);
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1click_1event(env, peer, handle, 50, 50, 0, 0, JNI_TRUE, 1);
    EXPECT_TRUE(called("title Second")) << calls();

    // Key events type into the focused input.
    ASSERT_TRUE(load(handle, server.url("/input")));
    ASSERT_TRUE(called("title input")) << calls();
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1focus_1event(env, peer, handle, JNI_TRUE);
    for (const char c : std::string("hi")) {
        const int code = c - 'a' + 'A';
        Java_com_velk_dozovo_Chromium_browser_1osr_1send_1key_1event(env, peer, handle, 0, 0, code, 0, JNI_FALSE, c, c);
        Java_com_velk_dozovo_Chromium_browser_1osr_1send_1key_1event(env, peer, handle, 3, 0, code, 0, JNI_FALSE, c, c);
        Java_com_velk_dozovo_Chromium_browser_1osr_1send_1key_1event(env, peer, handle, 2, 0, code, 0, JNI_FALSE, c, c);
    }
    EXPECT_TRUE(called("title typed hi")) << calls();
}

namespace {

// A script that posts `body` to the native channel from `realm` and shows the outcome as the title:
// "<label> ok <status> <type> <length> <first 8 characters>" or "<label> rejected". The response
// passes the page's CORS check only with the page's own origin allowed.
std::string channelScript(const std::string& label, const std::string& realm, const std::string& method,
                          const std::string& body) {
    return realm + ".fetch('https://dozovo/call', {method: '" + method + "'" +
           (method == "POST" ? ", body: '" + body + "'" : std::string()) + "}).then(r => r.text().then(t => { " +
           "document.title = '" + label + " ok ' + r.status + ' ' + r.headers.get('content-type') + ' ' + t.length + " +
           "' ' + t.slice(0, 8); }), () => { document.title = '" + label + " rejected'; });";
}

} // namespace

TEST_F(DozovoChromiumBrowser, TheNativeChannelCallsJavaForPagesJavaLoaded) {
    const jlong handle = create(server.url("/page"));
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(called("progress 100")) << calls();
    const auto run = [&](const std::string& script) {
        dozovotest::clearCalls(env);
        jstring s = env->NewStringUTF(script.c_str());
        Java_com_velk_dozovo_Chromium_browser_1execute(env, peer, handle, s);
        env->DeleteLocalRef(s);
    };
    const std::string big(3 << 20, 'z');
    const struct {
        const char* name;
        std::optional<std::string> answer;
        std::string method;
        std::string title;
        std::string java;
    } cases[] = {
        {"echo", std::nullopt, "POST", "ok 200 application/json 3 abc", "function 61 62 63"},
        {"{}", std::string("{}"), "POST", "ok 200 application/json 2 {}", "function 61 62 63"},
        {"empty", std::string(), "POST", "ok 200 application/json 0", "function 61 62 63"},
        {"3 MiB", big, "POST", "ok 200 application/json 3145728 zzzzzzzz", "function 61 62 63"},
        {"null", std::nullopt, "POST", "rejected", "function 61 62 63"},
        {"GET", std::string("{}"), "GET", "rejected", ""},
    };
    bool first = true;
    for (const auto& c : cases) {
        if (!first) {
            dozovotest::setFunctionAnswer(env, c.answer);
        }
        first = false;
        run(channelScript(c.name, "window", c.method, "abc"));
        EXPECT_TRUE(called(std::string("title ") + c.name + " " + c.title)) << c.name << ": " << calls();
        const std::string log = calls();
        EXPECT_EQ(log.find("function") != std::string::npos, !c.java.empty()) << c.name << ": " << log;
        if (!c.java.empty()) {
            EXPECT_NE(log.find(c.java), std::string::npos) << c.name << ": " << log;
        }
    }
    EXPECT_EQ(server.count("dozovo"), 0) << server.log();

    // A subframe is refused.
    ASSERT_TRUE(load(handle, server.url("/withframe")));
    ASSERT_TRUE(called("title withframe")) << calls();
    ASSERT_TRUE(waitFor([&] { return calls().find("progress 100") != std::string::npos; }));
    dozovotest::setFunctionAnswer(env, std::string("{}"));
    run(channelScript("subframe", "document.querySelector('iframe').contentWindow", "POST", "abc"));
    EXPECT_TRUE(called("title subframe rejected")) << calls();
    EXPECT_EQ(calls().find("function"), std::string::npos) << calls();

    // A page of a second origin Java never loaded is refused.
    PageServer other{(dir / "other.log").string()};
    ASSERT_GT(other.port(), 0);
    run("location.href = '" + other.url("/second") + "';");
    ASSERT_TRUE(called("title Second")) << calls();
    run(channelScript("second origin", "window", "POST", "abc"));
    EXPECT_TRUE(called("title second origin rejected")) << calls();
    EXPECT_EQ(calls().find("function"), std::string::npos) << calls();
}

TEST_F(DozovoChromiumBrowser, OfTheNullOriginOnlyJavasOwnDocumentCallsJava) {
    // A sandboxed page sends "Origin: null" as Java's HTML document does; it starts the history.
    const jlong handle = create(server.url("/sandboxed"));
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(called("progress 100")) << calls();
    const std::string own = "<html><head><title>own</title></head><body>own</body></html>";
    const std::string ownURI = dozovo::dataURI(own, "text/html");
    const auto setHtml = [&] {
        jstring h = env->NewStringUTF(own.c_str());
        EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1set_1html(env, peer, handle, h), JNI_TRUE);
        env->DeleteLocalRef(h);
    };
    const auto execute = [&](const std::string& script) {
        jstring s = env->NewStringUTF(script.c_str());
        Java_com_velk_dozovo_Chromium_browser_1execute(env, peer, handle, s);
        env->DeleteLocalRef(s);
    };
    dozovotest::setFunctionAnswer(env, std::string("{}"));
    const struct {
        const char* name;
        std::function<void()> go; // nothing: stays on the page shown
        std::string shown;
        bool served;
    } steps[] = {
        {"sandboxed before any document", nullptr, server.url("/sandboxed"), false},
        {"own document", setHtml, ownURI, true},
        {"sandboxed page it navigates to", [&] { execute("location.href = '" + server.url("/sandboxed") + "';"); },
         server.url("/sandboxed"), false},
        {"own document again through the history",
         [&] { Java_com_velk_dozovo_Chromium_browser_1back(env, peer, handle); }, ownURI, false},
        {"own document loaded again", setHtml, ownURI, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.go) {
            dozovotest::clearCalls(env);
            s.go();
            ASSERT_TRUE(called("url " + s.shown + " false")) << calls();
            ASSERT_TRUE(called("progress 100")) << calls();
        }
        dozovotest::clearCalls(env);
        execute(channelScript(std::string(s.name) + " at ' + location.protocol + '", "window", "POST", "abc"));
        const std::string at = s.shown.substr(0, s.shown.find(':') + 1);
        EXPECT_TRUE(called(std::string("title ") + s.name + " at " + at +
                           (s.served ? " ok 200 application/json 2 {}" : " rejected")))
            << calls();
        EXPECT_EQ(calls().find("function") != std::string::npos, s.served) << calls();
    }
    EXPECT_EQ(server.count("dozovo"), 0) << server.log();
}
