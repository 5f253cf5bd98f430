// The Chromium engine's reader of its child's DevTools pipe: after the first byte, the input is
// what the child writes (NUL-terminated JSON replies and events, cut anywhere), then the pipe
// ends. The engine is attached to an in-process child that answered the start and two browsers
// (browser 1 "session-1" windowed, browser 2 "session-2" windowless), then stopped answering;
// outstanding then are an evaluation (id 17, key 7, browser 1), a capture after a resize (id 19,
// browser 2), a continued navigation with a loadRequest override (id 21, browser 1) and, by the
// first byte modulo 4, nothing or one waiting request (id 22): canGoBack, cookies or setCookie of
// browser 1. What must hold: the engine ends (not running, every request answered), the
// evaluation is answered exactly once, the exit is the last event and comes once, every other
// event names browser 1 or 2, and a painted frame holds width * height * 4 bytes.
#include "browserengine/ChromiumEngine.h"
#include "browserenginetest/PipeChild.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "gnr fuzz finding: %s\n", what);
    std::abort();
}

constexpr std::uint64_t EVALUATION_KEY = 7;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using browserengine::Event;
    if (size == 0) {
        return 0;
    }
    browserenginetest::PipeChild child;
    browserengine::ChromiumEngine engine;
    if (!engine.attach(child.commandFd(), child.replyFd(), browserengine::Settings{}, [](std::int64_t) {})) {
        finding("the engine did not attach to the child");
    }
    browserengine::BrowserSpec windowed;
    windowed.windowless = false;
    browserengine::BrowserSpec windowless;
    windowless.backgroundColor = 0xFF336699;
    if (engine.createBrowser(windowed) != 1 || engine.createBrowser(windowless) != 2) {
        finding("the browsers were not created");
    }
    child.setAnswering(false);
    browserengine::EvaluationRequest evaluation;
    evaluation.key = EVALUATION_KEY;
    evaluation.script = "return document.title;";
    engine.evaluate(1, evaluation);
    engine.resize(2, 640, 480);
    browserengine::Request request;
    request.url = "https://example.test/form";
    request.method = "POST";
    request.body = "a=1";
    request.headers = {{"X-Test", "1"}};
    engine.loadRequest(1, request);
    engine.continueNavigation(1, "interception-1", false);
    child.waitFor("Fetch.continueRequest");

    std::thread waiting;
    switch (data[0] % 4) {
    case 1:
        waiting = std::thread([&] { engine.canGoBack(1); });
        child.waitFor("Page.getNavigationHistory");
        break;
    case 2:
        waiting = std::thread([&] { engine.cookies("https://example.test/"); });
        child.waitFor("Network.getCookies");
        break;
    case 3:
        waiting = std::thread([&] {
            browserengine::Cookie cookie;
            cookie.name = "name";
            cookie.value = "value";
            engine.setCookie("https://example.test/", cookie);
        });
        child.waitFor("Network.setCookie");
        break;
    default:
        break;
    }
    child.write(data + 1, size - 1);
    child.endReplies();
    if (waiting.joinable()) {
        waiting.join();
    }
    engine.stop();
    if (engine.running()) {
        finding("the engine runs after its pipe ended");
    }

    int evaluations = 0;
    int exits = 0;
    bool exitLast = false;
    while (const auto event = engine.nextEvent()) {
        exitLast = event->kind == Event::Kind::ENGINE_EXITED;
        if (exitLast) {
            ++exits;
            continue;
        }
        if (event->browser != 1 && event->browser != 2) {
            finding("an event names a browser that never existed");
        }
        if (event->kind == Event::Kind::EVALUATION_RESULT) {
            if (event->key != EVALUATION_KEY || event->browser != 1) {
                finding("an evaluation reply of another request");
            }
            ++evaluations;
        }
        if (event->kind == Event::Kind::PAINT &&
            (event->width <= 0 || event->height <= 0 ||
             event->pixels.size() !=
                 static_cast<std::size_t>(event->width) * static_cast<std::size_t>(event->height) * 4)) {
            finding("a painted frame of the wrong size");
        }
    }
    if (evaluations != 1) {
        finding("the evaluation was not answered exactly once");
    }
    if (exits != 1 || !exitLast) {
        finding("the end of the pipe was not reported once, last");
    }
    return 0;
}
