/*
 * Checks ChromiumEngine against a real Chromium process, apart from two tests of its static
 * mapping functions. Each process test works in its own temporary folder and passes the profile
 * path in the settings. As that path is on the child's command line, searching the processes for
 * it shows whether the child and its helpers are still there. Start, requests, a killed child, a
 * missing program and cookies kept between two runs are covered.
 */
#include "browserengine/ChromiumEngine.h"
#include "browserenginetest/ProcessProbe.h"

#include <gtest/gtest.h>

#include <gnrtest/TempDir.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

using browserengine::ChromiumEngine;
using browserengine::Event;
using browserengine::Settings;
using browserenginetest::listeningAddresses;
using browserenginetest::processesMentioning;
using browserenginetest::waitUntilNoneMentions;

namespace {

// Upper limit for the child processes to disappear after a stop or a kill.
constexpr std::chrono::seconds GONE_TIMEOUT{20};

// Puts profile and log inside the test's folder. Port 0 stands for no debug port.
Settings settingsIn(const gnrtest::TempDir& dir, int port = 0) {
    Settings s;
    s.cachePath = (dir / "browser").string();
    s.logFile = (dir / "chromium.log").string();
    s.locale = "de-CH";
    s.remoteDebuggingPort = port;
    std::filesystem::create_directory(s.cachePath);
    return s;
}

// Binds to port 0 on loopback, which makes the system choose an unused port, reads the choice back
// with getsockname and closes the socket so that the engine can bind to it.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

} // namespace

TEST(ChromiumEngine, CommandLineKeepsTheQuietFlagsAndOnlyValidPorts) {
    Settings s;
    s.cachePath = "/c";
    // Above 65535, the highest TCP port, so no port argument may appear.
    s.remoteDebuggingPort = 70000;
    const auto args = ChromiumEngine::commandLine(s);
    const auto has = [&](const std::string& a) { return std::find(args.begin(), args.end(), a) != args.end(); };
    EXPECT_TRUE(has("--headless=new"));
    EXPECT_TRUE(has("--remote-debugging-pipe"));
    EXPECT_TRUE(has("--user-data-dir=/c"));
    EXPECT_TRUE(has("--disable-background-networking"));
    for (const std::string& a : args) {
        // rfind at position 0 tests for a prefix, so the flag is caught whatever value follows it.
        EXPECT_EQ(a.rfind("--remote-debugging-port", 0), std::string::npos) << a;
        EXPECT_EQ(a.rfind("--remote-debugging-address", 0), std::string::npos) << a;
        EXPECT_EQ(a.rfind("--accept-lang", 0), std::string::npos) << a; // empty locale
    }
    s.locale = "fr-CA";
    s.remoteDebuggingPort = 9222;
    const auto withPort = ChromiumEngine::commandLine(s);
    EXPECT_NE(std::find(withPort.begin(), withPort.end(), "--remote-debugging-port=9222"), withPort.end());
    EXPECT_NE(std::find(withPort.begin(), withPort.end(), "--accept-lang=fr-CA"), withPort.end());
}

TEST(ChromiumEngine, StartsAnswersAndLeavesNothingBehindAtStop) {
    gnrtest::TempDir dir;
    const Settings s = settingsIn(dir);
    ChromiumEngine engine;
    // The callback does nothing here: command returns its answer directly, without the event
    // queue.
    ASSERT_TRUE(engine.start(s, [](std::int64_t) {}));
    const auto version = engine.command("Browser.getVersion");
    ASSERT_TRUE(version.has_value());
    EXPECT_NE(version->find("\"product\""), std::string::npos);
    // A protocol error comes back as an empty result, just as for a stopped engine below.
    EXPECT_FALSE(engine.command("No.suchMethod").has_value());
    // Without a debug port nothing of the engine listens on TCP.
    EXPECT_TRUE(listeningAddresses(engine.pid()).empty());
    // Proves that the search finds the running child; without this, finding none after the stop
    // would mean nothing.
    EXPECT_FALSE(processesMentioning(s.cachePath).empty());
    engine.stop();
    EXPECT_FALSE(engine.running());
    EXPECT_TRUE(waitUntilNoneMentions(s.cachePath, GONE_TIMEOUT));
    EXPECT_FALSE(engine.command("Browser.getVersion").has_value());
    EXPECT_TRUE(std::filesystem::exists(s.logFile));
}

TEST(ChromiumEngine, ADebugPortListensOnLoopbackOnly) {
    gnrtest::TempDir dir;
    const int port = freePort();
    const Settings s = settingsIn(dir, port);
    ChromiumEngine engine;
    ASSERT_TRUE(engine.start(s, [](std::int64_t) {}));
    std::vector<std::string> addresses;
    // The port may open some time after start returns, so this polls up to 100 times at 100 ms,
    // about 10 seconds.
    for (int i = 0; i < 100 && addresses.empty(); ++i) {
        addresses = listeningAddresses(engine.pid());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Exactly one address: a second listener, on IPv6 or on other interfaces, would fail the test.
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], "127.0.0.1:" + std::to_string(port));
    engine.stop();
}

TEST(ChromiumEngine, AKilledChildFailsRequestsReportsTheExitAndIsReaped) {
    gnrtest::TempDir dir;
    const Settings s = settingsIn(dir);
    ChromiumEngine engine;
    // Atomic, so that the engine can run the callback on another thread than the one reading the
    // count.
    std::atomic<int> asked{0};
    ASSERT_TRUE(engine.start(s, [&](std::int64_t delay) {
        // Counts requests for immediate work only; delayed ones say nothing about the exit.
        if (delay == 0) {
            ++asked;
        }
    }));
    const pid_t pid = engine.pid();
    // Clears what the start asked for, so that the count below comes from the time after the kill.
    asked = 0;
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.command("Browser.getVersion").has_value());
    // Failing sooner than the timeout shows that the child's end releases the request, not the
    // clock.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, ChromiumEngine::REQUEST_TIMEOUT);
    // The exit is queued, then work is asked for.
    for (int i = 0; i < 100 && (engine.running() || asked.load() == 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(engine.running());
    const auto event = engine.nextEvent();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->kind, Event::Kind::ENGINE_EXITED);
    EXPECT_GE(asked.load(), 1);
    EXPECT_TRUE(waitUntilNoneMentions(s.cachePath, GONE_TIMEOUT));
    engine.stop();
}

TEST(ChromiumEngine, AMissingProgramDoesNotStart) {
    gnrtest::TempDir dir;
    // The variable overrides which program is launched; it is removed at the end so that later
    // tests in this process do not inherit the bad path.
    setenv(browserengine::CHROMIUM_PROGRAM_VARIABLE, (dir / "no-such-program").c_str(), 1);
    ChromiumEngine engine;
    EXPECT_FALSE(engine.start(settingsIn(dir), [](std::int64_t) {}));
    EXPECT_FALSE(engine.running());
    unsetenv(browserengine::CHROMIUM_PROGRAM_VARIABLE);
}

TEST(ChromiumEngine, SessionCookiesOutliveAStopInTheProfileFolderOnly) {
    gnrtest::TempDir dir;
    const Settings s = settingsIn(dir);
    const std::string url = "http://cookies.test/";
    const std::string file = s.cachePath + "/" + ChromiumEngine::SESSION_COOKIE_FILE;
    {
        // The first engine lives in its own block, so it is stopped and destroyed before the
        // second opens the same profile.
        ChromiumEngine engine;
        ASSERT_TRUE(engine.start(s, [](std::int64_t) {}));
        browserengine::Cookie session;
        session.name = "s";
        session.value = "kept";
        ASSERT_TRUE(engine.setCookie(url, session)); // no browser: a blank page serves the store
        engine.stop();
    }
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask leaves the permission bits: read and write for the owner, nothing for others, as
    // the file holds cookie values.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        ChromiumEngine engine;
        ASSERT_TRUE(engine.start(s, [](std::int64_t) {}));
        const auto cookies = engine.cookies(url);
        ASSERT_EQ(cookies.size(), 1u);
        EXPECT_EQ(cookies[0].name, "s");
        EXPECT_EQ(cookies[0].value, "kept");
        // Without an expiry date it came back as a session cookie and was not turned into a
        // lasting one.
        EXPECT_FALSE(cookies[0].expires.has_value());
        // Restored into the store, the file is gone; a process that ends without a stop keeps nothing.
        EXPECT_FALSE(std::filesystem::exists(file));
        // SIGKILL leaves the child no chance to save. The stop that follows must not write the
        // file either, which the last check confirms.
        kill(engine.pid(), SIGKILL);
        EXPECT_TRUE(waitUntilNoneMentions(s.cachePath, GONE_TIMEOUT));
        engine.stop();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

// One bit set feeds two results: keys become the protocol's modifiers (Alt 1, Control 2, Command
// 4, Shift 8) and mouse buttons its button mask (left 1, right 2, middle 4). All four keys give 1
// + 2 + 4 + 8 = 15; middle button with Shift gives 8 and 4, so neither kind leaks into the other.
TEST(ChromiumEngine, ModifierBitsMapToTheProtocols) {
    using namespace browserengine;
    const struct {
        int modifiers;
        int protocol;
        int buttons;
    } cases[] = {
        {0, 0, 0},
        {MODIFIER_ALT, 1, 0},
        {MODIFIER_CONTROL, 2, 0},
        {MODIFIER_COMMAND, 4, 0},
        {MODIFIER_SHIFT, 8, 0},
        {MODIFIER_SHIFT | MODIFIER_CONTROL | MODIFIER_ALT | MODIFIER_COMMAND, 15, 0},
        {MODIFIER_LEFT_BUTTON, 0, 1},
        {MODIFIER_RIGHT_BUTTON, 0, 2},
        {MODIFIER_MIDDLE_BUTTON | MODIFIER_SHIFT, 8, 4},
        {1, 0, 0}, // caps lock: no protocol bit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChromiumEngine::protocolModifiers(c.modifiers), c.protocol) << c.modifiers;
        // The input is printed on failure, as the loop alone would not tell which case broke.
        EXPECT_EQ(ChromiumEngine::protocolButtons(c.modifiers), c.buttons) << c.modifiers;
    }
}
