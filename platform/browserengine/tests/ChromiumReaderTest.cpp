// The reader of the child's pipe against an in-process child (no Chromium): what a hostile child
// writes is ignored or answers with a failure; the engine never ends the process.
#include "browserengine/ChromiumEngine.h"
#include "browserenginetest/PipeChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using browserengine::ChromiumEngine;
using browserengine::Event;

namespace {

// Connects the engine to the two pipe ends of a PipeChild instead of a launched program. Each test
// starts with one open browser, number 1, whose protocol session is "session-1"; the messages
// written by hand rely on both.
class ChromiumReader : public ::testing::Test {
protected:
    void SetUp() override {
        // The child answers by itself during attach and createBrowser, which need replies to
        // succeed. Answering is then switched off, so that each test decides what comes back for
        // its own requests.
        ASSERT_TRUE(engine.attach(child.commandFd(), child.replyFd(), browserengine::Settings{}, [](std::int64_t) {}));
        browserengine::BrowserSpec spec;
        spec.windowless = true;
        ASSERT_EQ(engine.createBrowser(spec), 1);
        child.setAnswering(false);
    }

    void TearDown() override {
        // Ends the replies first, so the reader meets the end of its input before stop is called.
        child.endReplies();
        engine.stop();
    }

    // The events queued once `marker` (a frame navigation of "marker-frame") came through: the
    // reader handled everything written before it.
    std::vector<Event> eventsUntilMarker() {
        // Well formed on purpose: it must yield a LOAD_START event even if the message before it
        // was dropped. The pipe keeps order, so once this event arrives, the earlier messages have
        // been dealt with.
        child.message(
            R"({"method":"Page.frameNavigated","sessionId":"session-1","params":{"frame":{"id":"marker-frame","url":"about:blank"}}})");
        std::vector<Event> events;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Gives up after 10 seconds, so a reader that hangs or has ended fails the test instead of
        // blocking it.
        while (std::chrono::steady_clock::now() < end) {
            while (auto e = engine.nextEvent()) {
                const bool marker = e->kind == Event::Kind::LOAD_START && e->frame == "marker-frame";
                // The marker is stored too and is therefore the last element; callers look for
                // their own event just before it.
                events.push_back(std::move(*e));
                if (marker) {
                    return events;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the reader never handled the marker";
        return events;
    }

    // The id of the next request the engine sends (the child records what it reads).
    unsigned long long idOf(const std::string& method) { return child.waitFor(method); }

    // Declared before the engine, so it is destroyed after it and its descriptors outlast the
    // engine's use of them.
    browserenginetest::PipeChild child;
    ChromiumEngine engine;
};

// Builds valid JSON arrays inside one another: a depth of 2 gives [[]].
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST_F(ChromiumReader, EventsOfTheWrongShapeAreIgnoredAndTheReaderGoesOn) {
    // Each is valid JSON with a field of the wrong type, such as an array for an object or text
    // for a number. The last two carry numbers that do not fit a 32-bit integer, which must not be
    // converted unchecked.
    const char* const messages[] = {
        R"({"method":"Page.frameNavigated","sessionId":"session-1","params":[1,2]})",
        R"({"method":"Target.targetInfoChanged","params":{"targetInfo":"target-1"}})",
        R"({"method":"Target.targetCreated","params":{"targetInfo":[{"targetId":"x","openerId":"target-1"}]}})",
        R"({"method":"Page.frameNavigated","sessionId":"session-1","params":{"frame":7}})",
        R"({"method":"Page.windowOpen","sessionId":"session-1","params":{"url":"x","windowFeatures":{"left":"1"}}})",
        R"({"method":"Fetch.requestPaused","sessionId":"session-1","params":{"requestId":"r","request":[1]}})",
        R"({"method":"Fetch.requestPaused","sessionId":"session-1","params":{"requestId":"r","request":{"url":"https://a/","headers":"Origin"}}})",
        R"({"method":"Fetch.requestPaused","sessionId":"session-1","params":{"request":{"url":"https://dozovo/call","headers":[1],"postDataEntries":{"bytes":"AA=="}}}})",
        R"({"method":"Fetch.requestPaused","sessionId":"session-1","params":{"request":{"url":"https://dozovo/call","postDataEntries":7}}})",
        R"({"method":"Fetch.authRequired","sessionId":"session-1","params":{"authChallenge":"basic","request":5}})",
        R"({"method":"Network.requestWillBeSent","sessionId":"session-1","params":{"requestId":"d","type":"Document","request":"u"}})",
        R"({"method":"Network.loadingFailed","sessionId":"session-1","params":{"requestId":"d","errorText":"net::ERR_FAILED","canceled":"yes"}})",
        R"({"method":"Page.screencastFrame","sessionId":"session-1","params":{"data":"","sessionId":"one"}})",
        R"({"method":"Page.screencastFrame","sessionId":"session-1","params":{"data":"","sessionId":1e300}})",
        R"({"method":"Page.screencastFrame","sessionId":"session-1","params":{"data":"","sessionId":-99999999999}})",
    };
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        ASSERT_TRUE(child.message(message));
        // A message may still lead to events of its own, so the test asks only that the marker
        // follows and the engine runs on.
        const std::vector<Event> events = eventsUntilMarker();
        ASSERT_TRUE(engine.running());
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().browser, 1);
    }
    // The failed document load still reports its error, as canceled is no boolean.
    child.message(
        R"({"method":"Network.requestWillBeSent","sessionId":"session-1","params":{"requestId":"e","type":"Document","request":{"url":"http://a/"}}})");
    child.message(
        R"({"method":"Network.loadingFailed","sessionId":"session-1","params":{"requestId":"e","errorText":"net::ERR_CONNECTION_REFUSED","canceled":1}})");
    const std::vector<Event> events = eventsUntilMarker();
    // At least the error and the marker; the error has to come directly before the marker.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].kind, Event::Kind::LOAD_ERROR);
    // Chromium's number for ERR_CONNECTION_REFUSED, found from the error text in the message.
    EXPECT_EQ(events[events.size() - 2].code, -102);
}

// Whatever form a reply takes, the caller must get exactly one result for its key, or it would
// wait forever or be answered twice. A result of the wrong shape counts as success with empty
// text. A string value is passed on unchanged, quotes included. For exceptions the first line of
// the description is used, so "Error: x\n at y" gives "Error: x"; without a description the text
// field serves.
TEST_F(ChromiumReader, EvaluationRepliesOfTheWrongShapeAnswerOnce) {
    struct Case {
        const char* reply; // after {"id":<id>,
        int status;
        const char* text;
    } const cases[] = {
        {R"("result":5})", browserengine::EVALUATION_OK, ""},
        {R"("result":{"result":"text"}})", browserengine::EVALUATION_OK, ""},
        {R"("result":{"result":{"value":7}}})", browserengine::EVALUATION_OK, ""},
        {R"("result":{"result":{"value":"\"a\""}}})", browserengine::EVALUATION_OK, "\"a\""},
        {R"("result":{"exceptionDetails":{"exception":3,"text":"Uncaught"}}})", browserengine::EVALUATION_EXCEPTION,
         "Uncaught"},
        {R"("result":{"exceptionDetails":{"exception":{"description":"Error: x\n at y"}}}})",
         browserengine::EVALUATION_EXCEPTION, "Error: x"},
        {R"("error":{"code":-32000}})", browserengine::EVALUATION_EXCEPTION, "no script context"},
    };
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        browserengine::EvaluationRequest request;
        // A different key per case, 100, 101 and so on, so a late result of an earlier case cannot
        // pass for this one.
        request.key = 100 + static_cast<std::uint64_t>(count);
        request.script = "return 1;";
        engine.evaluate(1, request);
        // The child keeps the requests it has read, so the running count picks this round's
        // request and not the first one again.
        const unsigned long long id = child.waitFor("Runtime.evaluate", ++count);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(child.message("{\"id\":" + std::to_string(id) + "," + c.reply));
        // The same id once more: the request is no longer pending, so this copy must produce no
        // second event.
        ASSERT_TRUE(child.message("{\"id\":" + std::to_string(id) + "," + c.reply)); // answered already
        std::vector<Event> results;
        for (const Event& e : eventsUntilMarker()) {
            if (e.kind == Event::Kind::EVALUATION_RESULT) {
                results.push_back(e);
            }
        }
        // Read after the marker, so a second result from the repeated reply would be in the list
        // by now.
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].key, request.key);
        EXPECT_EQ(results[0].code, c.status);
        EXPECT_EQ(results[0].text, c.text);
    }
}

// These calls wait for their reply and return a value, so a malformed reply must turn into a plain
// answer and not an exception or an access outside the list. The history cases try entries that
// are no array, an id that is text, and an index that is negative, at the int maximum or far
// beyond it. With 2147483647 even adding 1 to find the next entry would overflow.
TEST_F(ChromiumReader, RequestsAnsweredWithTheWrongShapeGiveNothing) {
    struct Case {
        const char* method; // the request the call sends
        const char* result;
        std::function<void(ChromiumEngine&)> call;
    } const cases[] = {
        {"Page.getNavigationHistory", R"({"currentIndex":1,"entries":{"a":{"id":1},"b":{"id":2}}})",
         [](ChromiumEngine& e) { EXPECT_FALSE(e.canGoBack(1)); }},
        {"Page.getNavigationHistory", R"({"currentIndex":1,"entries":[{"id":"3"},{"id":5}]})",
         [](ChromiumEngine& e) { EXPECT_FALSE(e.canGoBack(1)); }},
        {"Page.getNavigationHistory", R"({"currentIndex":-5,"entries":[{"id":3},{"id":5}]})",
         [](ChromiumEngine& e) { EXPECT_FALSE(e.canGoForward(1)); }},
        {"Page.getNavigationHistory", R"({"currentIndex":2147483647,"entries":[{"id":3}]})",
         [](ChromiumEngine& e) { EXPECT_FALSE(e.canGoForward(1)); }},
        {"Page.getNavigationHistory", R"({"currentIndex":1.5e300,"entries":[{"id":3},{"id":5},{"id":7}]})",
         [](ChromiumEngine& e) { EXPECT_TRUE(e.canGoForward(1)); }}, // no index: the first entry is current
        {"Network.getCookies", R"({"cookies":{"name":"k"}})",
         [](ChromiumEngine& e) { EXPECT_TRUE(e.cookies("https://a/").empty()); }},
        {"Network.getCookies", R"({"cookies":[{"name":"k","secure":"yes","session":0,"expires":"soon"},7]})",
         [](ChromiumEngine& e) {
             const auto cookies = e.cookies("https://a/");
             // The entry 7 is no object, yet it counts as a cookie with default fields, hence two
             // cookies and an empty second name.
             ASSERT_EQ(cookies.size(), 2u);
             EXPECT_EQ(cookies[0].name, "k");
             EXPECT_FALSE(cookies[0].secure);
             EXPECT_FALSE(cookies[0].expires.has_value());
             EXPECT_EQ(cookies[1].name, "");
         }},
        {"Network.setCookie", R"({"success":"no"})",
         [](ChromiumEngine& e) { EXPECT_TRUE(e.setCookie("https://a/", browserengine::Cookie{})); }},
        {"Network.setCookie", R"([false])",
         [](ChromiumEngine& e) { EXPECT_TRUE(e.setCookie("https://a/", browserengine::Cookie{})); }},
    };
    // Requests sent so far for each method. The history method is used by five cases, so its
    // replies must go to the first up to the fifth request in turn.
    std::map<std::string, int> sent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // The call below blocks until its reply arrives, so another thread has to answer. It is
        // joined before the next round, which also keeps access to the counts from overlapping.
        std::thread answer([&] {
            const unsigned long long id = child.waitFor(c.method, ++sent[c.method]);
            // A success value that is not a boolean, or a result that is not an object, is not
            // taken as a refusal: setCookie still returns true.
            child.message("{\"id\":" + std::to_string(id) + ",\"result\":" + c.result + "}");
        });
        c.call(engine);
        answer.join();
        ASSERT_TRUE(engine.running());
    }
}

// A value nested a million levels deep would exhaust the stack of a parser that recurses once per
// level. The reader must survive it and still find the id, so that the waiting request is
// answered.
TEST_F(ChromiumReader, DeeplyNestedRepliesStillAnswerTheirRequests) {
    const std::string deep = nested(1000000);
    browserengine::EvaluationRequest request;
    request.key = 9;
    engine.evaluate(1, request);
    const unsigned long long id = child.waitFor("Runtime.evaluate");
    ASSERT_TRUE(child.message("{\"id\":" + std::to_string(id) + ",\"result\":{\"result\":" + deep + "}}"));
    // The same depth inside an event, which has no request to answer: the reader only has to get
    // past it to the marker.
    ASSERT_TRUE(
        child.message(R"({"method":"Page.frameNavigated","sessionId":"session-1","params":{"frame":)" + deep + "}}"));
    int results = 0;
    for (const Event& e : eventsUntilMarker()) {
        // Counts by key, as the test demands one answer and leaves its status open.
        results += e.kind == Event::Kind::EVALUATION_RESULT && e.key == 9 ? 1 : 0;
    }
    EXPECT_EQ(results, 1);

    std::thread answer([&] {
        const unsigned long long history = child.waitFor("Page.getNavigationHistory");
        // Here the deep part stands before currentIndex, so the reader has to cope with it in the
        // middle of a reply to a blocking call.
        child.message("{\"id\":" + std::to_string(history) + ",\"result\":{\"entries\":" + deep +
                      ",\"currentIndex\":0}}");
    });
    EXPECT_FALSE(engine.canGoForward(1));
    answer.join();
    EXPECT_TRUE(engine.running());
}

TEST_F(ChromiumReader, AnAttachedEngineStartsThroughTheProtocolAndTheEndOfThePipeIsItsExit) {
    // Recorded during SetUp: attach first asks for the version, then turns on target discovery.
    // Later entries come from creating the browser and are not checked.
    const std::vector<std::string> methods = child.methods();
    ASSERT_GE(methods.size(), 2u);
    EXPECT_EQ(methods[0], "Browser.getVersion");
    EXPECT_EQ(methods[1], "Target.setDiscoverTargets");
    // Blocks on a reply that never comes; the end of the pipe has to release it with false.
    std::thread waiting([&] { EXPECT_FALSE(engine.canGoBack(1)); });
    // Makes sure the request is on its way before the pipe ends; otherwise canGoBack might start
    // on an engine that has already exited and wait for nothing.
    child.waitFor("Page.getNavigationHistory");
    // Half a message: the reader must drop it at the end of the input and make no event of it.
    child.write(std::string(R"({"method":"Page.frameStoppedLoading")")); // cut off by the end
    // TearDown calls this again after the test, so a second call has to be harmless.
    child.endReplies();
    waiting.join();
    std::vector<Event> events;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The exit is noticed on the reader's side, so the state is polled for up to 10 seconds before
    // the events are collected.
    while (engine.running() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    while (auto e = engine.nextEvent()) {
        events.push_back(std::move(*e));
    }
    EXPECT_FALSE(engine.running());
    // The exit alone: neither the cut-off message nor the released request adds an event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Kind::ENGINE_EXITED);
}
