#include "BrowserFixture.h"

#include "App.h"
#include "Client.h"

#include "util/base/Base64.h"

#include <jvmtest/EmbeddedVM.h>

#include <functional>

using browserengine::Event;
using dozovotest::recordedCalls;

namespace {

using Kind = Event::Kind;

Event event(Kind kind, std::function<void(Event&)> fill = {}) {
    Event e;
    e.kind = kind;
    e.browser = 1; // FakeEngine's first browser
    if (fill) {
        fill(e);
    }
    return e;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The page of a "data:text/html;base64,..." URI.
std::string decodedPage(const std::string& uri) {
    const std::string prefix = "data:text/html;base64,";
    EXPECT_EQ(uri.rfind(prefix, 0), 0u) << uri;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(util::decodeBase64Strict(percentDecoded(uri.substr(prefix.size())), bytes));
    return std::string(bytes.begin(), bytes.end());
}

struct EventCase {
    const char* name;
    std::vector<Event> events;
    bool cancelUrls;                      // what on_url_change answers
    const char* authAnswer;               // what on_auth_request answers
    std::string java;                     // the calls the stand-in records
    std::vector<std::string> engineCalls; // after creation
};

Event auth(const char* origin, const char* mainFrame, bool proxy = false) {
    return event(Kind::AUTH_REQUEST, [&](Event& e) {
        e.token = "a1";
        e.text = origin;
        e.mainFrameUrl = mainFrame;
        e.isProxy = proxy;
    });
}

} // namespace

class DozovoClient : public dozovotest::BrowserFixture {};

TEST_F(DozovoClient, EventsReachJavaAndTheEngineGetsTheAnswers) {
    const EventCase cases[] = {
        {"title",
         {event(Kind::TITLE_CHANGE, [](Event& e) { e.text = "T \xF0\x9F\x98\x80"; })},
         false,
         nullptr,
         "title T \xF0\x9F\x98\x80",
         {}},
        {"status", {event(Kind::STATUS_MESSAGE, [](Event& e) { e.text = "S"; })}, false, nullptr, "status S", {}},
        {"two frames",
         {event(Kind::LOAD_START,
                [](Event& e) {
                    e.frame = "main";
                    e.text = "http://a/";
                }),
          event(Kind::LOAD_START,
                [](Event& e) {
                    e.frame = "sub";
                    e.text = "http://b/";
                }),
          event(Kind::LOAD_END, [](Event& e) { e.frame = "sub"; }),
          event(Kind::LOAD_END, [](Event& e) { e.frame = "main"; })},
         true,
         nullptr,
         "url http://a/ false\nprogress 0\nurl http://b/ false\nprogress 0\nprogress 100\nprogress 100",
         {}},
        {"before-browse cancelled",
         {event(Kind::BEFORE_BROWSE,
                [](Event& e) {
                    e.token = "r1";
                    e.frame = "sub";
                    e.text = "http://c/";
                })},
         true,
         nullptr,
         "url http://c/ true",
         {"continueNavigation 1 r1 cancel"}},
        {"before-browse allowed",
         {event(Kind::BEFORE_BROWSE,
                [](Event& e) {
                    e.token = "r2";
                    e.text = "http://d/";
                })},
         false,
         nullptr,
         "url http://d/ true",
         {"continueNavigation 1 r2 go"}},
        {"popup with a position only",
         {event(Kind::POPUP_REQUEST,
                [](Event& e) {
                    e.text = "http://p/";
                    e.popup = {10, 20, 300, 0, true, true, true, false};
                })},
         false,
         nullptr,
         "popup http://p/ true 10 20 false 300 0",
         {}},
        {"credentials",
         {auth("http://127.0.0.1:8000", "http://127.0.0.1:8000/page")},
         false,
         "xpw",
         "auth",
         {"continueAuth 1 a1 password=pw"}},
        {"empty credentials",
         {auth("http://127.0.0.1:8000", "http://127.0.0.1:8000/")},
         false,
         "",
         "auth",
         {"continueAuth 1 a1 cancel"}},
        {"null credentials",
         {auth("http://localhost:8000", "http://localhost:8000/")},
         false,
         nullptr,
         "auth",
         {"continueAuth 1 a1 cancel"}},
        {"https credentials",
         {auth("https://example.org", "https://example.org/a")},
         false,
         "xpw",
         "auth",
         {"continueAuth 1 a1 password=pw"}},
        {"proxy credentials",
         {auth("http://127.0.0.1:8000", "http://127.0.0.1:8000/", true)},
         false,
         "xpw",
         "",
         {"continueAuth 1 a1 cancel"}},
        {"another host's credentials",
         {auth("http://other.test:8000", "http://127.0.0.1:8000/")},
         false,
         "xpw",
         "",
         {"continueAuth 1 a1 cancel"}},
        {"plain http credentials",
         {auth("http://example.org", "http://example.org/")},
         false,
         "xpw",
         "",
         {"continueAuth 1 a1 cancel"}},
        {"aborted load",
         {event(Kind::LOAD_ERROR,
                [](Event& e) {
                    e.code = -3;
                    e.text = "http://x/";
                })},
         false,
         nullptr,
         "",
         {}},
    };
    ASSERT_TRUE(initialize());
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        dozovotest::setUrlAnswer(env, c.cancelUrls);
        dozovotest::setAuthAnswer(env, c.authAnswer);
        dozovotest::clearCalls(env);
        engine().clearCalls();
        for (const Event& e : c.events) {
            engine().inject(e);
        }
        settle();
        EXPECT_EQ(recordedCalls(env), c.java);
        EXPECT_EQ(engineCalls(), c.engineCalls);
    }
    EXPECT_EQ(dozovo::currentApp()->browsers().size(), 1u); // no popup became a browser
}

TEST_F(DozovoClient, AFailedLoadShowsTheEscapedErrorPageInItsFrame) {
    ASSERT_TRUE(initialize());
    ASSERT_NE(create(), 0);
    const struct {
        std::string url;
        std::string text;
        std::string heading;
    } cases[] = {
        {"U", "T", "Failed to load URL U with error T (-105)."},
        {"http://x/<script>alert(1)</script>", "E&\"'",
         "Failed to load URL http://x/&lt;script&gt;alert(1)&lt;/script&gt; with error E&amp;&quot;&#39; (-105)."},
    };
    for (const auto& c : cases) {
        engine().clearCalls();
        engine().inject(event(Kind::LOAD_ERROR, [&](Event& e) {
            e.frame = "F7";
            e.code = -105;
            e.errorText = c.text;
            e.text = c.url;
        }));
        settle();
        const auto calls = engineCalls();
        ASSERT_EQ(calls.size(), 1u);
        const std::string prefix = "loadURL 1 F7 ";
        ASSERT_EQ(calls[0].rfind(prefix, 0), 0u) << calls[0];
        EXPECT_EQ(decodedPage(calls[0].substr(prefix.size())),
                  "<html><body bgcolor=\"white\"><h2>" + c.heading + "</h2></body></html>");
    }
}

TEST_F(DozovoClient, CloseCancelsPendingEvaluationsThenLeavesTheList) {
    ASSERT_TRUE(initialize());
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    const auto record = dozovo::currentApp()->find(handle);
    ASSERT_TRUE(record);
    for (int i = 0; i < 2; ++i) {
        jobject callback = dozovotest::newCallback(env);
        record->client->addPendingEvaluation(env->NewGlobalRef(callback));
        env->DeleteLocalRef(callback);
    }
    dozovotest::clearCalls(env);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1close(env, peer, handle, JNI_FALSE), JNI_FALSE);
    settle();
    EXPECT_EQ(recordedCalls(env), "window_close\nevaluation canceled 2\nevaluation canceled 2");
    EXPECT_EQ(record->client->pendingEvaluations(), 0u);
    EXPECT_TRUE(dozovo::currentApp()->browsers().empty());
    // The handle is gone with the browser.
    jstring html = env->NewStringUTF("abc");
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1set_1html(env, peer, handle, html), JNI_FALSE);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1close(env, peer, handle, JNI_TRUE), JNI_FALSE);
    env->DeleteLocalRef(html);
    // Events for the closed browser are dropped.
    dozovotest::clearCalls(env);
    engine().inject(event(Kind::TITLE_CHANGE, [](Event& e) { e.text = "late"; }));
    settle();
    EXPECT_EQ(recordedCalls(env), "");
}

TEST_F(DozovoClient, AWindowlessBrowserIsWhiteAndListedInOrder) {
    ASSERT_TRUE(initialize());
    const jlong first = create("http://first/");
    const jlong second = create("http://second/");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(engineCalls(),
              (std::vector<std::string>{"start", "createBrowser http://first/ windowless=1 background=ffffffff",
                                        "createBrowser http://second/ windowless=1 background=ffffffff"}));
    const auto list = dozovo::currentApp()->browsers();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->handle, first);
    EXPECT_EQ(list[1]->handle, second);
    // Shutdown closes both, in list order, and each reports its close.
    dozovotest::clearCalls(env);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1shutdown(env, peer), JNI_TRUE);
    EXPECT_EQ(recordedCalls(env), "window_close\nwindow_close");
    EXPECT_TRUE(dozovo::currentApp()->browsers().empty());
    const auto calls = engineCalls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"closeBrowser 1 force", "closeBrowser 2 force", "stop"}));
}

TEST_F(DozovoClient, NoParentWindowMakesNoBrowserAndKeepsNoReference) {
    ASSERT_TRUE(initialize());
    jobject other = dozovotest::newPeer(env);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1create(env, other, 0, nullptr), 0);
    EXPECT_TRUE(dozovo::currentApp()->browsers().empty());
    EXPECT_TRUE(dozovotest::collectable(env, other));
    // An engine that makes no browser: the same.
    engine().failCreate(true);
    jobject third = dozovotest::newPeer(env);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1create(env, third, 1, nullptr), 0);
    EXPECT_TRUE(dozovo::currentApp()->browsers().empty());
    EXPECT_TRUE(dozovotest::collectable(env, third));
}

TEST_F(DozovoClient, WindowedBrowsersAreRefusedWithOneMessage) {
    ASSERT_TRUE(initialize(false));
    jobject other = dozovotest::newPeer(env);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1create(env, other, 1, nullptr), 0);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1create(env, other, 1, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dozovo/n: windowed browsers are not supported on this platform\n");
    EXPECT_TRUE(dozovo::currentApp()->browsers().empty());
    EXPECT_EQ(engineCalls(), std::vector<std::string>{"start"});
    EXPECT_TRUE(dozovotest::collectable(env, other));
}
