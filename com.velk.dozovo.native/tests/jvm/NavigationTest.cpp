/*
 * Calls the navigation natives of one browser through JNI and compares what they make the engine
 * do, recorded as lines of text, with an exact list. The fixture initializes the library, creates
 * the browser and empties the record, so a test starts with no earlier calls in it. Texts go in as
 * Java strings made for one call and released after it. Checks cover both the answer returned to
 * Java and the order of the engine calls behind it.
 */
#include "BrowserFixture.h"

#include "JavaText.h"

#include <optional>

namespace {

class DozovoNavigation : public dozovotest::BrowserFixture {
protected:
    // A fatal assertion in SetUp makes googletest skip the test body, so the tests can use handle
    // without checking it for 0.
    void SetUp() override {
        BrowserFixture::SetUp();
        ASSERT_TRUE(initialize());
        handle = create();
        ASSERT_NE(handle, 0);
        // Tests compare the whole record and not its tail, so whatever creating the browser
        // recorded has to go.
        engine().clearCalls();
    }

    // browser_set_url with Java texts; nullopt elements of `headers` are null elements.
    bool setURL(const char* url, const char* post, std::optional<std::vector<std::optional<std::string>>> headers) {
        jstring u = env->NewStringUTF(url);
        // A null post stays a null jstring, which is a different input from the empty string. The
        // table below uses both and expects a plain load from each.
        jstring p = post != nullptr ? env->NewStringUTF(post) : nullptr;
        jobjectArray h = nullptr;
        // No vector passes a null array, while an empty vector passes an array of length 0.
        if (headers) {
            jclass string = env->FindClass("java/lang/String");
            h = env->NewObjectArray(static_cast<jsize>(headers->size()), string, nullptr);
            for (std::size_t i = 0; i < headers->size(); ++i) {
                // NewObjectArray filled the array with null, so skipping an element is enough to
                // leave it null.
                if ((*headers)[i]) {
                    jstring item = dozovo::toJava(env, *(*headers)[i]);
                    env->SetObjectArrayElement(h, static_cast<jsize>(i), item);
                    env->DeleteLocalRef(item);
                }
            }
            env->DeleteLocalRef(string);
        }
        const jboolean answer = Java_com_velk_dozovo_Chromium_browser_1set_1url(env, peer, handle, u, p, h);
        for (jobject o : {static_cast<jobject>(u), static_cast<jobject>(p), static_cast<jobject>(h)}) {
            if (o != nullptr) {
                env->DeleteLocalRef(o);
            }
        }
        return answer == JNI_TRUE;
    }

    jlong handle = 0;
};

} // namespace

// A load turns into a request as soon as there is post data or one header with a name. Post data
// alone decides between POST and GET. The headers "", null and ":v" have no name, so that case
// ends as a plain loadURL, while "NoColon" counts as a name with an empty value.
TEST_F(DozovoNavigation, SetURLLoadsPlainlyOrAsARequestWithTheHeaderMap) {
    using Headers = std::optional<std::vector<std::optional<std::string>>>;
    const struct {
        const char* name;
        const char* post;
        Headers headers;
        std::string call;
    } cases[] = {
        {"plain", "", std::nullopt, "loadURL 1 main http://u/"},
        {"null post data, no headers", nullptr, Headers(std::vector<std::optional<std::string>>{}),
         "loadURL 1 main http://u/"},
        {"one header", "", Headers({"X-Id:7"}), "loadRequest 1 GET http://u/ body= headers=[X-Id=7]"},
        {"nothing trimmed", "", Headers({"A: b"}), "loadRequest 1 GET http://u/ body= headers=[A= b]"},
        {"no colon; empty, null and nameless left out", "", Headers({"NoColon", "", std::nullopt, ":v"}),
         "loadRequest 1 GET http://u/ body= headers=[NoColon=]"},
        {"only nameless headers", "", Headers({"", std::nullopt, ":v"}), "loadURL 1 main http://u/"},
        {"first colon splits", "", Headers({"K:v:w"}), "loadRequest 1 GET http://u/ body= headers=[K=v:w]"},
        {"repeats stay", "", Headers({"X:1", "X:2"}), "loadRequest 1 GET http://u/ body= headers=[X=1][X=2]"},
        {"post", "k=v", Headers({"X-Id:7"}), "loadRequest 1 POST http://u/ body=k=v headers=[X-Id=7]"},
        {"post without headers", "k=\xC3\xA9", std::nullopt, "loadRequest 1 POST http://u/ body=k=\xC3\xA9 headers="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine().clearCalls();
        EXPECT_TRUE(setURL("http://u/", c.post, c.headers));
        EXPECT_EQ(engineCalls(), std::vector<std::string>{c.call});
    }
}

// Base64 uses +, / and =, which can be misread inside a URI, so they are percent-escaped. The
// second text encodes to Pz5+YWI/fj4= and so becomes Pz5%2BYWI%2Ffj4%3D. An empty document is
// still loaded, with nothing after the comma.
TEST_F(DozovoNavigation, SetHTMLLoadsADataURIWithTheBase64Escaped) {
    const struct {
        const char* html;
        const char* uri;
    } cases[] = {
        {"abc", "data:text/html;base64,YWJj"},
        {"?>~ab?~>", "data:text/html;base64,Pz5%2BYWI%2Ffj4%3D"},
        {"", "data:text/html;base64,"},
    };
    for (const auto& c : cases) {
        engine().clearCalls();
        jstring html = env->NewStringUTF(c.html);
        EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1set_1html(env, peer, handle, html), JNI_TRUE);
        env->DeleteLocalRef(html);
        EXPECT_EQ(engineCalls(), std::vector<std::string>{std::string("loadURL 1 main ") + c.uri});
    }
}

// The four bytes F0 9F 98 80 are one character outside the basic plane, a surrogate pair in Java.
// JNI's own modified UTF-8 would give six bytes for it, so the text is read back with
// dozovo::fromJava.
TEST_F(DozovoNavigation, GetHTMLAnswersTheSourceOrEmptyNeverNull) {
    engine().setSource(std::string("<html>\xF0\x9F\x98\x80</html>"));
    jstring source = Java_com_velk_dozovo_Chromium_browser_1get_1html(env, peer, handle);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(dozovo::fromJava(env, source), "<html>\xF0\x9F\x98\x80</html>");
    env->DeleteLocalRef(source);
    engine().setSource(std::nullopt); // never arrives
    source = Java_com_velk_dozovo_Chromium_browser_1get_1html(env, peer, handle);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(env->GetStringLength(source), 0);
    env->DeleteLocalRef(source);
}

// The frame's URL is asked for first because it is handed on together with the script.
TEST_F(DozovoNavigation, ExecuteRunsInTheMainFrameAtItsURL) {
    engine().setFrameURL("http://page/");
    jstring script = env->NewStringUTF("go()");
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1execute(env, peer, handle, script), JNI_TRUE);
    env->DeleteLocalRef(script);
    EXPECT_EQ(engineCalls(), (std::vector<std::string>{"frameURL 1 main", "executeJavaScript 1 go() http://page/ 0"}));
}

// The answer comes from the query made before the move, and the move is sent even when that query
// says no. The two enabled natives query without moving, which gives the same six calls in both
// rounds.
TEST_F(DozovoNavigation, HistoryMovesAnswerTheQueryAndMoveInEveryCase) {
    for (const bool can : {false, true}) {
        engine().setHistory(can, can);
        engine().clearCalls();
        EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1back(env, peer, handle), can ? JNI_TRUE : JNI_FALSE);
        EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1forward(env, peer, handle), can ? JNI_TRUE : JNI_FALSE);
        EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1back_1enabled(env, peer, handle), can ? JNI_TRUE : JNI_FALSE);
        EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1forward_1enabled(env, peer, handle),
                  can ? JNI_TRUE : JNI_FALSE);
        EXPECT_EQ(engineCalls(), (std::vector<std::string>{"canGoBack 1", "goBack 1", "canGoForward 1", "goForward 1",
                                                           "canGoBack 1", "canGoForward 1"}));
    }
}

// Neither native queries the engine before it acts.
TEST_F(DozovoNavigation, ReloadReloadsAndStopStops) {
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1reload(env, peer, handle), JNI_TRUE);
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1stop(env, peer, handle), JNI_TRUE);
    EXPECT_EQ(engineCalls(), (std::vector<std::string>{"reload 1", "stopLoad 1"}));
}
