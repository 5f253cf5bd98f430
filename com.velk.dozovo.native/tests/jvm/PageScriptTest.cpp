// Evaluation, windowless views and input, and cookies over FakeEngine.
#include "BrowserFixture.h"

#include "Client.h"
#include "DataURI.h"
#include "Renderer.h"

#include "JavaText.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

using Event = browserengine::Event;
using Kind = Event::Kind;

// A script context whose answers are scripted by the code it is given.
class ScriptedContext : public dozovo::ScriptContext {
public:
    // Keyed by the complete code that reaches Eval, so entries are made with
    // browserengine::evaluationCode(script) and not with the bare script. The bool of a Result is
    // true for an exception.
    std::map<std::string, Result> answers;
    // Written before the lookup, so code without a scripted answer shows up here too, as "code
    // @url:line".
    std::vector<std::string> seen;
    Result Eval(const std::string& code, const std::string& url, int line) override {
        seen.push_back(code + " @" + url + ":" + std::to_string(line));
        const auto it = answers.find(code);
        // Unlisted code answers like a script that threw, so a wrong key in answers appears as an
        // unexpected exception text in the callback.
        return it != answers.end() ? it->second : Result{true, "ReferenceError: unknown"};
    }
};

// Holds one created browser and a render half for it. Both evaluate and inject end with settle(),
// so the tests check effects directly after them.
class DozovoPageScripts : public dozovotest::BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        ASSERT_TRUE(initialize());
        handle = create();
        ASSERT_NE(handle, 0);
        // Both records have to start empty, the engine's calls and the calls seen by the Java
        // class, because tests compare them whole.
        engine().clearCalls();
        dozovotest::clearCalls(env);
    }

    // Wires the fake engine's render half to a Renderer over `context` (null: the frame has none).
    void renderWith(dozovo::ScriptContext* context) {
        // The lambda keeps the bare pointer, so the context must live for as long as evaluation
        // requests can still be rendered.
        engine().setRenderer([this, context](const browserengine::EvaluationRequest& request) {
            // The reply is dereferenced without a check: a null context must produce one as well,
            // the exception "no script context".
            return *renderer.OnProcessMessageReceived(context, request);
        });
    }

    // The answer tells just whether the evaluation was accepted. Its result reaches the callback
    // separately, during settle(), unless the engine is holding replies.
    jboolean evaluate(jobject callback, const char* script) {
        jstring s = env->NewStringUTF(script);
        const jboolean answer = Java_com_velk_dozovo_Chromium_browser_1evaluate(env, peer, handle, callback, s);
        env->DeleteLocalRef(s);
        settle();
        return answer;
    }

    // The file is opened anew on each call, so lines written since the last look are found. If it
    // can't be opened the text is empty and a search in it fails.
    std::string log() const {
        std::ifstream in(dir / "chromium.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void inject(Kind kind, const std::function<void(Event&)>& fill) {
        Event e;
        e.kind = kind;
        // The engine numbers the fixture's browser 1, as the recorded calls show. fill runs
        // afterwards and may override any field.
        e.browser = 1;
        fill(e);
        engine().inject(e);
        settle();
    }

    dozovo::Renderer renderer;
    // What Java passes to the natives. It is looked up to find the browser's record, whose
    // engineId is the number in the engine's calls.
    jlong handle = 0;
};

// The callback's reference serves as the key that leads a reply back to its callback. Each result
// is recorded as text and code, where 0 is a value and 1 an exception. Once it is delivered the
// key must be gone, or every evaluation would keep its callback alive.
TEST_F(DozovoPageScripts, EvaluationRepliesReachTheirOwnCallbacksAndReleaseThem) {
    ScriptedContext context;
    // evaluationCode puts the script in a function, which makes a bare return legal, and passes
    // its value through JSON.stringify, so the answer is text such as "2".
    context.answers[browserengine::evaluationCode("return 1+1;")] = {false, "2"};
    context.answers[browserengine::evaluationCode("return nope;")] = {true, "ReferenceError: nope is not defined"};
    renderWith(&context);
    const struct {
        const char* script;
        std::string result;
    } cases[] = {
        {"return 1+1;", "2 0"},
        {"return nope;", "ReferenceError: nope is not defined 1"},
    };
    for (const auto& c : cases) {
        jobject callback = dozovotest::newCallback(env);
        EXPECT_EQ(evaluate(callback, c.script), JNI_TRUE) << c.script;
        EXPECT_EQ(dozovotest::callbackResults(env, callback), c.result) << c.script;
        // collectable deletes the local reference it is given, so callback must not be used or
        // deleted after this line.
        EXPECT_TRUE(dozovotest::collectable(env, callback)) << "the key's reference was not deleted: " << c.script;
    }
    EXPECT_EQ(context.seen, (std::vector<std::string>{"JSON.stringify((function() {return 1+1;}())) @about:blank:0",
                                                      "JSON.stringify((function() {return nope;}())) @about:blank:0"}));
    EXPECT_EQ(engineCalls(), (std::vector<std::string>{"evaluate 1 return 1+1;", "evaluate 1 return nope;"}));
    // The client's table of waiting keys has to be empty too, not just the Java references.
    EXPECT_EQ(dozovo::currentApp()->find(handle)->client->pendingEvaluations(), 0u);
}

// The renderer has to reply even where it cannot run anything, since otherwise the callback would
// wait for good.
TEST_F(DozovoPageScripts, AFrameWithoutScriptContextAnswersAnException) {
    renderWith(nullptr);
    jobject callback = dozovotest::newCallback(env);
    EXPECT_EQ(evaluate(callback, "return 1;"), JNI_TRUE);
    EXPECT_EQ(dozovotest::callbackResults(env, callback), "no script context 1");
    env->DeleteLocalRef(callback);
}

// Without a callback nobody could receive the result, and handle + 100 belongs to no browser. Both
// are refused before the engine is called, and a reference taken for the callback is given up
// again.
TEST_F(DozovoPageScripts, ANullCallbackOrAnUnknownHandleSendsNothing) {
    EXPECT_EQ(evaluate(nullptr, "return 1;"), JNI_FALSE);
    jobject callback = dozovotest::newCallback(env);
    jstring s = env->NewStringUTF("return 1;");
    EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1evaluate(env, peer, handle + 100, callback, s), JNI_FALSE);
    env->DeleteLocalRef(s);
    EXPECT_EQ(engineCalls(), std::vector<std::string>{});
    EXPECT_TRUE(dozovotest::collectable(env, callback)) << "a refused evaluation kept its reference";
}

// Closing answers the waiting callback itself, with code 2. The reply that comes later finds no
// key and must not touch the callback's reference, which has been deleted by then.
TEST_F(DozovoPageScripts, ACloseBeforeTheReplyCancelsAndTheLateReplyIsOnlyLogged) {
    ScriptedContext context;
    context.answers[browserengine::evaluationCode("return 1;")] = {false, "1"};
    renderWith(&context);
    // Held replies keep the evaluation pending across settle(), so the close below really comes
    // first.
    engine().holdReplies(true);
    jobject callback = dozovotest::newCallback(env);
    EXPECT_EQ(evaluate(callback, "return 1;"), JNI_TRUE);
    EXPECT_EQ(dozovotest::callbackResults(env, callback), "");
    Java_com_velk_dozovo_Chromium_browser_1close(env, peer, handle, JNI_FALSE);
    settle();
    EXPECT_EQ(dozovotest::callbackResults(env, callback), "canceled 2");
    // Removes what the close itself reported to Java, so the empty log checked below speaks for
    // the late reply alone.
    dozovotest::clearCalls(env);
    engine().releaseReplies();
    settle();
    EXPECT_EQ(dozovotest::recordedCalls(env), "");
    // Still a single result: a second one would appear as another line.
    EXPECT_EQ(dozovotest::callbackResults(env, callback), "canceled 2");
    EXPECT_NE(log().find("OnProcessMessageReceived: callback not registered\n"), std::string::npos) << log();
    EXPECT_TRUE(dozovotest::collectable(env, callback));
}

// BrowserEvaluate is called directly because this lets one key be sent twice. The second call must
// leave the first registration as it was, or the reply to the first would find nothing.
TEST_F(DozovoPageScripts, AKeyAlreadyPendingIsRefusedAndLogged) {
    const auto record = dozovo::currentApp()->find(handle);
    jobject callback = dozovotest::newCallback(env);
    // The test never deletes this global reference: the reply does, and the last check depends on
    // that.
    jobject key = env->NewGlobalRef(callback);
    std::vector<bool> answers;
    dozovo::withEngine([&](browserengine::Engine& e) {
        answers.push_back(dozovo::BrowserEvaluate(e, record->engineId, *record->client, key, "return 1;"));
        answers.push_back(dozovo::BrowserEvaluate(e, record->engineId, *record->client, key, "return 2;"));
    });
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_EQ(engineCalls(), std::vector<std::string>{"evaluate 1 return 1;"});
    EXPECT_NE(log().find("BrowserEvaluate: callback already registered\n"), std::string::npos) << log();
    // No renderer is set in this test, so the evaluation stays pending until a reply is injected
    // by hand.
    EXPECT_EQ(record->client->pendingEvaluations(), 1u);
    // The reply of the one sent releases the key.
    inject(Kind::EVALUATION_RESULT, [&](Event& e) {
        // The key travels through the engine as an integer, the value of the global reference
        // itself.
        e.key = reinterpret_cast<std::uintptr_t>(key);
        e.text = "1";
    });
    EXPECT_EQ(dozovotest::callbackResults(env, callback), "1 0");
    EXPECT_TRUE(dozovotest::collectable(env, callback));
}

// Width and height are raised to 1 separately, so -5 x 300 becomes 1 x 300 and the height is kept.
// The engine is told the corrected size, the same one that GetViewRect gives. Before the first
// resize the view is 1 x 1.
TEST_F(DozovoPageScripts, TheViewIsAtLeastOnePixelAndResizesReachTheEngine) {
    const auto record = dozovo::currentApp()->find(handle);
    EXPECT_EQ(record->client->GetViewRect(), std::make_pair(1, 1));
    const struct {
        int width, height;
        std::pair<int, int> view;
    } cases[] = {{0, 0, {1, 1}}, {800, 600, {800, 600}}, {-5, 300, {1, 300}}};
    for (const auto& c : cases) {
        engine().clearCalls();
        EXPECT_EQ(Java_com_velk_dozovo_Chromium_browser_1resize(env, peer, handle, 0, c.width, c.height), JNI_TRUE);
        EXPECT_EQ(record->client->GetViewRect(), c.view);
        EXPECT_EQ(engineCalls(), std::vector<std::string>{"resize 1 " + std::to_string(c.view.first) + " " +
                                                          std::to_string(c.view.second)});
    }
}

TEST_F(DozovoPageScripts, EveryFrameReachesJavaWithItsOwnSize) {
    const struct { int width, height; } frames[] = {{800, 600}, {120, 40}}; // the view, then a popup's own size
    for (const auto& f : frames) {
        // Four bytes for each pixel: 800 x 600 needs 1,920,000.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(f.width) * f.height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // The step of 7 makes neighbouring bytes differ, and the width sets the start, 32 for
            // the first frame (800 modulo 256) and 120 for the second. Shifted bytes or pixels
            // left from the frame before would therefore be noticed.
            pixels[i] = static_cast<std::uint8_t>(i * 7 + f.width);
        }
        dozovotest::clearCalls(env);
        inject(Kind::PAINT, [&](Event& e) {
            e.width = f.width;
            e.height = f.height;
            e.pixels = pixels;
        });
        EXPECT_EQ(dozovotest::recordedCalls(env), "paint " + std::to_string(f.width) + " " + std::to_string(f.height));
        EXPECT_EQ(dozovotest::lastPixels(env), pixels);
    }
    // A buffer that does not hold width x height pixels is no frame.
    dozovotest::clearCalls(env);
    inject(Kind::PAINT, [&](Event& e) {
        e.width = 10;
        e.height = 10;
        // One byte short of the 400 that 10 x 10 pixels take.
        e.pixels.assign(399, 0);
    });
    EXPECT_EQ(dozovotest::recordedCalls(env), "");
}

// Each engine cursor type is translated to the number Java expects. A type without a counterpart,
// such as HELP or the value 30, falls back to 0, the same as POINTER.
TEST_F(DozovoPageScripts, CursorTypesReachJavaAsHostCodes) {
    using T = browserengine::CursorType;
    const struct {
        T type;
        int code;
    } cases[] = {{T::POINTER, 0},
                 {T::HAND, 21},
                 {T::IBEAM, 19},
                 {T::CROSS, 2},
                 {T::WAIT, 1},
                 {T::HELP, 0},
                 {T::NORTH_EAST_SOUTH_WEST_RESIZE, 6},
                 {T::MOVE, 5},
                 {T::NOT_ALLOWED, 20},
                 {static_cast<T>(30), 0}};
    for (const auto& c : cases) {
        dozovotest::clearCalls(env);
        inject(Kind::CURSOR_CHANGE, [&](Event& e) { e.code = static_cast<int>(c.type); });
        EXPECT_EQ(dozovotest::recordedCalls(env), "cursor " + std::to_string(c.code));
    }
    // OnCursorChange passes on what Java answers, so true here means that Java has taken care of
    // the cursor.
    dozovotest::setCursorAnswer(env, true);
    EXPECT_TRUE(dozovo::currentApp()->find(handle)->client->OnCursorChange(static_cast<int>(T::HAND)));
    // The answer is a static field of the Java class, so it is put back. From here on Java would
    // answer false as well, which is why the windowed check below also needs the empty log.
    dozovotest::setCursorAnswer(env, false);
    // A windowed client leaves the cursor to the engine without asking Java.
    dozovotest::clearCalls(env);
    // The false makes this client windowed, unlike the one belonging to the fixture's browser.
    const dozovo::RefPtr<dozovo::Client> windowed(
        new dozovo::Client(std::make_shared<dozovo::Peer>(env->NewGlobalRef(peer)), false));
    EXPECT_FALSE(windowed->OnCursorChange(static_cast<int>(T::HAND)));
    EXPECT_EQ(dozovotest::recordedCalls(env), "");
}

// Out-of-range codes are dropped, not passed on: four buttons and five key types are sent, but
// button 3 and type 4 have no line in the expected list. Everything else arrives as given, for
// example 'H' and 'h' as 72 and 104.
TEST_F(DozovoPageScripts, InputNativesHandTheirFieldsToTheEngineUnchanged) {
    using namespace browserengine;
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1wheel_1event(env, peer, handle, 5, 6, MODIFIER_SHIFT, 0,
                                                                          -120);
    // The last flag tells leaving from moving; the position is sent in both cases.
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1move_1event(env, peer, handle, 7, 8, 0, JNI_FALSE);
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1move_1event(env, peer, handle, 7, 8, 0, JNI_TRUE);
    for (int button : {0, 1, 2, 3}) {
        Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1click_1event(
            env, peer, handle, 9, 10, MODIFIER_LEFT_BUTTON, button, JNI_FALSE, 2);
    }
    // The same native sends press and release. JNI_TRUE in the flag before the click count makes
    // it a release.
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1mouse_1click_1event(env, peer, handle, 9, 10, 0, 0, JNI_TRUE, 1);
    for (int type : {0, 1, 2, 3, 4}) {
        Java_com_velk_dozovo_Chromium_browser_1osr_1send_1key_1event(env, peer, handle, type, MODIFIER_CONTROL, 72, 43,
                                                                     JNI_TRUE, u'H', u'h');
    }
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1focus_1event(env, peer, handle, JNI_TRUE);
    Java_com_velk_dozovo_Chromium_browser_1osr_1send_1focus_1event(env, peer, handle, JNI_FALSE);
    // Takes no browser handle and adds no engine call, so the expected list ends with the focus
    // lines.
    Java_com_velk_dozovo_Chromium_browser_1osr_1was_1hidden(env, peer);
    EXPECT_EQ(engineCalls(), (std::vector<std::string>{
                                 "mouse 1 wheel 5 6 modifiers=2 button=0 clicks=0 delta=0,-120",
                                 "mouse 1 move 7 8 modifiers=0 button=0 clicks=0 delta=0,0",
                                 "mouse 1 leave 7 8 modifiers=0 button=0 clicks=0 delta=0,0",
                                 "mouse 1 press 9 10 modifiers=16 button=0 clicks=2 delta=0,0",
                                 "mouse 1 press 9 10 modifiers=16 button=1 clicks=2 delta=0,0",
                                 "mouse 1 press 9 10 modifiers=16 button=2 clicks=2 delta=0,0",
                                 "mouse 1 release 9 10 modifiers=0 button=0 clicks=1 delta=0,0",
                                 "key 1 type=0 modifiers=4 codes=72,43 system=1 chars=72,104",
                                 "key 1 type=1 modifiers=4 codes=72,43 system=1 chars=72,104",
                                 "key 1 type=2 modifiers=4 codes=72,43 system=1 chars=72,104",
                                 "key 1 type=3 modifiers=4 codes=72,43 system=1 chars=72,104",
                                 "focus 1 on",
                                 "focus 1 off",
                             }));
}

// The cookie natives take a URL and no browser handle, so these tests use the inherited browser
// just for its running engine.
class DozovoCookies : public DozovoPageScripts {
protected:
    jboolean set(const char* url, const char* name, const char* value, const char* expires, bool httpOnly = false) {
        return dozovotest::setCookie(env, peer, url, name, value, expires, httpOnly) ? JNI_TRUE : JNI_FALSE;
    }
    // A null answer from the native comes back as "(null)", which keeps it apart from an empty
    // value.
    std::string get(const char* url, const char* name) { return dozovotest::getCookie(env, peer, url, name); }
};

// Goes through one store step by step, so the order counts: later checks rely on the cookies set
// earlier.
TEST_F(DozovoCookies, SetDeleteReadAndClear) {
    // The month is a number in this format. 19 10 2022 07:28:00 GMT is 1666164480 seconds after
    // the epoch.
    EXPECT_EQ(set("http://a.test/", "k", "v", "Date: Wed, 19 10 2022 07:28:00 GMT"), JNI_TRUE);
    auto stored = engine().cookies("http://a.test/");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].expires, 1666164480.0);
    EXPECT_EQ(set("http://a.test/", "session", "s", ""), JNI_TRUE);
    // An empty expiry means a cookie without one. back() is the cookie that was just added.
    EXPECT_FALSE(engine().cookies("http://a.test/").back().expires.has_value());
    EXPECT_EQ(set("http://a.test/", "secret", "h", "", true), JNI_TRUE);

    engine().clearCalls();
    // The same date with a month name cannot be read. The call is refused as a whole, since
    // setting the cookie without an expiry would silently change how long it lives.
    EXPECT_EQ(set("http://a.test/", "bad", "v", "Date: Wed, 19 Oct 2022 07:28:00 GMT"), JNI_FALSE);
    EXPECT_EQ(engineCalls(), std::vector<std::string>{}) << "an unreadable expiry set something";
    EXPECT_NE(log().find("BrowserSetCookie: invalid expires argument 'Date: Wed, 19 Oct 2022 07:28:00 GMT'\n"),
              std::string::npos)
        << log();

    EXPECT_EQ(get("http://a.test/", "k"), "v");
    EXPECT_EQ(get("http://a.test/", "secret"), "(null)") << "an HTTP-only cookie was read";
    EXPECT_EQ(get("http://a.test/", "missing"), "(null)");
    // Put directly into the engine because the native cannot create it: an empty value there means
    // delete. Reading it gives null, just like a cookie that does not exist.
    browserengine::Cookie empty;
    empty.name = "empty";
    engine().setCookie("http://a.test/", empty);
    EXPECT_EQ(get("http://a.test/", "empty"), "(null)");

    engine().clearCalls();
    // An empty value deletes the cookie of that name at that URL and leaves the others, as session
    // shows.
    EXPECT_EQ(set("http://a.test/", "k", "", ""), JNI_TRUE);
    EXPECT_EQ(engineCalls(), std::vector<std::string>{"deleteCookies http://a.test/ k"});
    EXPECT_EQ(get("http://a.test/", "k"), "(null)");
    EXPECT_EQ(get("http://a.test/", "session"), "s");

    set("http://b.test/", "other", "o", "");
    // a.test still holds session, secret and empty here, and b.test holds other. One call has to
    // remove them for both sites, HTTP-only ones included.
    Java_com_velk_dozovo_Chromium_browser_1clear_1sessions(env, peer);
    settle();
    EXPECT_TRUE(engine().cookies("http://a.test/").empty());
    EXPECT_TRUE(engine().cookies("http://b.test/").empty());
}

} // namespace

#include "SchemeHandler.h"

#include <chrono>
#include <thread>

namespace {

// Tests the path from a page's request to Java and back: an injected FUNCTION_CALL is either
// refused with failRequest or handed to Java, whose bytes return through fulfillRequest. The token
// ties an answer to its request.
class DozovoChannel : public DozovoPageScripts {
protected:
    // Waits until the engine got an answer for the request token.
    std::string answerOf(const std::string& token) {
        // Looks every 5 ms for up to 30 seconds, and the steady clock keeps changes of the system
        // time from moving that limit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& line : engineCalls()) {
                // The space after the token keeps T1 from matching T10. A failure line ends with
                // the token, so it is compared whole.
                if (line.rfind("fulfillRequest 1 " + token + " ", 0) == 0 || line == "failRequest 1 " + token) {
                    return line;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Equals no expected answer, so a timeout fails the comparison with a readable text.
        return "(no answer)";
    }
};

// A call is served when it comes from the main frame, its body is exactly one element and its
// origin was loaded by Java. The port is part of the origin, so 8001 is refused although 8000 was
// loaded. The origin "null" is shared by many documents, so it counts only while the main frame
// shows the very data URI that Java loaded.
TEST_F(DozovoChannel, OnlyTheMainFrameOfAnOriginJavaLoadedCallsJava) {
    // The browser was created on about:blank; Java loads a page and an HTML document.
    jstring url = env->NewStringUTF("http://127.0.0.1:8000/a?q");
    jstring html = env->NewStringUTF("<p>x</p>");
    Java_com_velk_dozovo_Chromium_browser_1set_1url(env, peer, handle, url, nullptr, nullptr);
    Java_com_velk_dozovo_Chromium_browser_1set_1html(env, peer, handle, html);
    env->DeleteLocalRef(url);
    env->DeleteLocalRef(html);
    const std::string page = "http://127.0.0.1:8000/a?q";
    // The URI set_html builds for the same text, so it can be compared with the main frame's URL.
    const std::string document = dozovo::dataURI("<p>x</p>", "text/html");
    const struct {
        const char* token;
        const char* origin;
        bool mainFrame;
        std::string shown; // the main frame's URL
        std::vector<std::string> body;
        std::string answer;
        std::string java;
    } cases[] = {
        {"T1",
         "http://127.0.0.1:8000",
         true,
         page,
         {"abc"},
         "fulfillRequest 1 T1 origin=http://127.0.0.1:8000 body=abc",
         "function 61 62 63"},
        {"T2", "null", true, document, {"{}"}, "fulfillRequest 1 T2 origin=null body={}", "function 7b 7d"},
        {"T3", "http://127.0.0.1:8001", true, "http://127.0.0.1:8001/", {"abc"}, "failRequest 1 T3", ""},
        {"T4", "http://127.0.0.1:8000", false, page, {"abc"}, "failRequest 1 T4", ""},
        {"T5", "", true, page, {"abc"}, "failRequest 1 T5", ""},
        {"T6", "http://127.0.0.1:8000", true, page, {}, "failRequest 1 T6", ""},
        {"T7", "http://127.0.0.1:8000", true, page, {"a", "b"}, "failRequest 1 T7", ""},
        // Opaque origins other than Java's document: a sandboxed page, another data: document, a file.
        {"T8", "null", true, "http://127.0.0.1:8000/sandboxed", {"abc"}, "failRequest 1 T8", ""},
        {"T9", "null", true, dozovo::dataURI("<p>y</p>", "text/html"), {"abc"}, "failRequest 1 T9", ""},
        {"T10", "null", true, "file:///tmp/a.html", {"abc"}, "failRequest 1 T10", ""},
        {"T11", "null", false, document, {"abc"}, "failRequest 1 T11", ""},
    };
    for (const auto& c : cases) {
        engine().clearCalls();
        dozovotest::clearCalls(env);
        inject(Kind::FUNCTION_CALL, [&](Event& e) {
            e.token = c.token;
            e.origin = c.origin;
            e.mainFrame = c.mainFrame;
            e.mainFrameUrl = c.shown;
            e.method = "POST";
            e.text = "https://dozovo/call";
            e.bodyElements = c.body;
        });
        // Waiting for the answer comes first: a served call is logged by Java before its answer
        // exists, so the log can be read afterwards.
        EXPECT_EQ(answerOf(c.token), c.answer) << c.token;
        EXPECT_EQ(dozovotest::recordedCalls(env), c.java) << c.token;
    }
    // A request no browser of ours made fails too.
    engine().clearCalls();
    Event stray;
    stray.kind = Kind::FUNCTION_CALL;
    // No browser has this number. The request must still get an answer, under the same number, or
    // the page would be left waiting.
    stray.browser = 99;
    stray.token = "S";
    stray.mainFrame = true;
    stray.origin = "null";
    stray.bodyElements = {"abc"};
    engine().inject(stray);
    settle();
    EXPECT_EQ(engineCalls(), std::vector<std::string>{"failRequest 99 S"});
}

// The permission given by set_html waits for its document to commit and ends with the next
// main-frame commit of another URL. A commit that comes before the document, here about:blank,
// belongs to an older navigation and ends nothing. Subframes and reloads don't end it either, and
// returning to the document does not bring it back.
TEST_F(DozovoChannel, JavasDocumentCallsJavaUntilTheMainFrameNavigatesAway) {
    const std::string document = dozovo::dataURI("<p>x</p>", "text/html");
    const std::string other = "http://127.0.0.1:8000/sandboxed";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, bool>> commits; // after set_html: URL, whether the main frame
        bool served;
    } cases[] = {
        {"not committed yet", {}, true},
        {"committed", {{document, true}}, true},
        {"an earlier navigation commits first", {{"about:blank", true}, {document, true}}, true},
        {"a subframe navigates", {{document, true}, {other, false}}, true},
        {"reloaded", {{document, true}, {document, true}}, true},
        {"navigated away", {{document, true}, {other, true}}, false},
        {"back again after navigating away", {{document, true}, {other, true}, {document, true}}, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jstring html = env->NewStringUTF("<p>x</p>");
        // Grants the permission afresh, so a row does not depend on how the one before it ended.
        Java_com_velk_dozovo_Chromium_browser_1set_1html(env, peer, handle, html);
        env->DeleteLocalRef(html);
        for (const auto& [url, main] : c.commits) {
            inject(Kind::LOAD_START, [&](Event& e) {
                e.frame = main ? "main" : "sub";
                e.mainFrame = main;
                e.text = url;
            });
        }
        engine().clearCalls();
        dozovotest::clearCalls(env);
        // A token of its own for each row, so the answer found is the one for this row.
        const std::string token = "N" + std::to_string(i++);
        inject(Kind::FUNCTION_CALL, [&](Event& e) {
            e.token = token;
            e.origin = "null";
            e.mainFrame = true;
            // The same in every row, even after navigating away. The outcome therefore depends on
            // the commits seen and not on the URL in the request.
            e.mainFrameUrl = document;
            e.bodyElements = {"abc"};
        });
        EXPECT_EQ(answerOf(token),
                  c.served ? "fulfillRequest 1 " + token + " origin=null body=abc" : "failRequest 1 " + token);
        EXPECT_EQ(dozovotest::recordedCalls(env).find("function 61 62 63") != std::string::npos, c.served)
            << dozovotest::recordedCalls(env);
    }
}

// An empty answer is a valid body and is fulfilled, while null fails the request. The long answer
// is 3 x 1,048,576 = 3145728 bytes, which the engine's record shows as a count.
TEST_F(DozovoChannel, JavasAnswerIsTheBodyAndNullFails) {
    jstring url = env->NewStringUTF("https://example.test/");
    Java_com_velk_dozovo_Chromium_browser_1set_1url(env, peer, handle, url, nullptr, nullptr);
    env->DeleteLocalRef(url);
    const struct {
        std::optional<std::string> answer;
        std::string engine;
    } cases[] = {
        {std::string("{}"), "fulfillRequest 1 A0 origin=https://example.test body={}"},
        {std::string(), "fulfillRequest 1 A1 origin=https://example.test body="},
        {std::string(3 << 20, 'x'), "fulfillRequest 1 A2 origin=https://example.test body=3145728 bytes"},
        {std::nullopt, "failRequest 1 A3"},
    };
    int i = 0;
    for (const auto& c : cases) {
        dozovotest::setFunctionAnswer(env, c.answer);
        const std::string token = "A" + std::to_string(i++);
        // mainFrameUrl is left unset: an origin that Java loaded by URL is served without it.
        inject(Kind::FUNCTION_CALL, [&](Event& e) {
            e.token = token;
            e.origin = "https://example.test";
            e.mainFrame = true;
            e.bodyElements = {"q"};
        });
        EXPECT_EQ(answerOf(token), c.engine);
    }
}

TEST_F(DozovoChannel, AResponseIsReadWholeAndInOrderInSmallChunks) {
    std::string body;
    for (int i = 0; i < 1000; ++i) {
        // Since 31 is odd, all 256 byte values occur, zero and those above 127 included, so
        // treating the body as text would show.
        body.push_back(static_cast<char>(i * 31));
    }
    dozovo::SchemeHandler handler(std::make_shared<dozovo::Peer>(env->NewGlobalRef(peer)), "null");
    ASSERT_TRUE(handler.Open({body})); // the stand-in echoes the request
    const dozovo::ChannelResponse response = handler.GetResponseHeaders();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.mimeType, "application/json");
    EXPECT_EQ(response.headers,
              (std::vector<std::pair<std::string, std::string>>{{"Access-Control-Allow-Origin", "null"}}));
    // The length is known before the first Read.
    EXPECT_EQ(response.length, body.size());
    std::string read;
    // 1000 bytes make 142 full chunks of 7 and a last one of 6, so a partly filled chunk is
    // covered too.
    std::uint8_t chunk[7];
    std::size_t n = 0;
    // Read returns true only with at least one byte and never with more than the buffer holds. At
    // the end it returns false and sets n to 0.
    while (handler.Read(chunk, sizeof chunk, n)) {
        ASSERT_GT(n, 0u);
        ASSERT_LE(n, sizeof chunk);
        read.append(reinterpret_cast<const char*>(chunk), n);
    }
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(read, body);
    // A body in two elements is refused here as well, by the handler itself.
    EXPECT_FALSE(handler.Open({"a", "b"}));
}

} // namespace
