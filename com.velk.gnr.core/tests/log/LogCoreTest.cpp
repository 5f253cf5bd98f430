/*
 * Checks the core logging calls from the caller's side: a record must pass the global level, then
 * each handler's own set of levels, and is then formatted and delivered. Console and file output
 * is captured or read back and compared after the time stamps are masked, as they differ from run
 * to run. Handlers made by create() are removed and then given back with destroy(), while
 * recording handlers mostly rely on a scoped Registration. Checks that need untouched process
 * state or an empty environment run in a child process and report through its exit status or the
 * file it leaves behind.
 */
#include "LogTestSupport.h"

#include "gnr/Log.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using logtest::RecordingHandler;
using logtest::Registration;

using logtest::maskStamps;

TEST(LogCore, LevelIsNoneBeforeItIsSet) {
    // Checked in a freshly started process, whatever ran before in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test binary again for this statement, so a level set by an
    // earlier test is not inherited. Only the exit code gets back to the parent, which is why both
    // results are folded into 0 or 1.
    EXPECT_EXIT(
        {
            gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
            const bool none = gnr::getLogLevel(&status) == gnr::LOG_NO && status == gnr::STATUS_OK &&
                              gnr::getLogLevel(nullptr) == gnr::LOG_NO;
            // Before a level is set only the handlers' own sets filter.
            RecordingHandler handler;
            gnr::addLogHandler(&handler);
            gnr::log(L"early", gnr::LOG_TRACE);
            gnr::removeLogHandler(&handler);
            std::exit(none && handler.records().size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogCore, GlobalLevelThenHandlerLevels) {
    RecordingHandler all;
    RecordingHandler errorsOnly({gnr::LOG_ERROR});
    Registration r1(&all), r2(&errorsOnly);

    struct Case {
        gnr::LogLevel global;
        gnr::LogLevel record;
        bool toAll;
        bool toErrorsOnly;
    };
    // The global level is a threshold, the handler's set is plain membership. With the threshold
    // at warning, info stops there and error reaches both handlers; with trace, fatal passes the
    // threshold but misses errorsOnly, although it is more severe than error.
    const std::vector<Case> cases = {
        {gnr::LOG_WARNING, gnr::LOG_INFO, false, false},
        {gnr::LOG_WARNING, gnr::LOG_WARNING, true, false},
        {gnr::LOG_WARNING, gnr::LOG_ERROR, true, true},
        {gnr::LOG_TRACE, gnr::LOG_FATAL, true, false},
        {gnr::LOG_TRACE, gnr::LOG_TRACE, true, false},
        {gnr::LOG_NO, gnr::LOG_FATAL, false, false},      // none silences all six levels
        {gnr::LOG_TRACE, gnr::LogLevel(7), false, false}, // passes the level, in no handler's set
    };
    for (const auto& c : cases) {
        ASSERT_EQ(gnr::setLogLevel(c.global), gnr::STATUS_OK);
        EXPECT_EQ(gnr::getLogLevel(), c.global);
        // Both handlers stay registered through all the cases and keep their records, so each case
        // is judged by the growth of the counts.
        const size_t before1 = all.records().size(), before2 = errorsOnly.records().size();
        // A record that is filtered out still yields STATUS_OK; the status does not tell whether a
        // handler received it.
        EXPECT_EQ(gnr::log(L"x", c.record), gnr::STATUS_OK);
        EXPECT_EQ(all.records().size() - before1, c.toAll ? 1u : 0u) << c.global << " / " << c.record;
        EXPECT_EQ(errorsOnly.records().size() - before2, c.toErrorsOnly ? 1u : 0u) << c.global << " / " << c.record;
    }
}

TEST(LogCore, LevelsOutsideTheSixRealOnes) {
    // The set names 7 and LOG_NO explicitly, so what is refused below is not refused for want of
    // an entry in the set, except for -3, which is not listed.
    RecordingHandler handler({gnr::LogLevel(7), gnr::LOG_NO}, false, true);
    Registration registration(&handler);
    gnr::setLogLevel(gnr::LOG_NO);
    gnr::log(L"seven", gnr::LogLevel(7)); // 7 < 1000: refused by the global level
    gnr::log(L"thousand", gnr::LOG_NO);   // 1000 >= 1000 passes
    gnr::setLogLevel(gnr::LOG_TRACE);
    gnr::log(L"seven", gnr::LogLevel(7));
    gnr::log(L"negative", gnr::LogLevel(-3)); // below trace
    ASSERT_EQ(handler.records().size(), 2u);
    // The prefix shows a word for LOG_NO, but the bare number for a level without a name, as in
    // [7].
    EXPECT_EQ(handler.records()[0].first, L"[none] thousand");
    EXPECT_EQ(handler.records()[0].second, gnr::LOG_NO);
    EXPECT_EQ(handler.records()[1].first, L"[7] seven");
}

TEST(LogCore, RecordFormatsOfCallerHandlers) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    struct Case {
        bool dateTime, level;
        std::wstring expected;
    };
    const std::vector<Case> cases = {
        {true, true, L"[stamp] [warning] m %1%"},
        {true, false, L"[stamp] m %1%"},
        {false, true, L"[warning] m %1%"},
        {false, false, L"m %1%"}, // exactly the message, no line end, no placeholder expansion
    };
    for (const auto& c : cases) {
        // The two pointers form a range over the first six entries of ALL, so the handler accepts
        // each of the real levels.
        RecordingHandler handler({gnr::LogHandler::ALL, gnr::LogHandler::ALL + 6}, c.dateTime, c.level);
        Registration registration(&handler);
        gnr::log(L"m %1%", gnr::LOG_WARNING);
        ASSERT_EQ(handler.records().size(), 1u);
        EXPECT_EQ(maskStamps(handler.records()[0].first), c.expected);
        EXPECT_EQ(handler.records()[0].second, gnr::LOG_WARNING);
    }
}

// Registration behaves like a set: a second add succeeds without a second entry, so one record
// arrives once, one removal is enough and the next removal fails. No Registration guards this
// handler, so it has to be removed before it goes out of scope.
TEST(LogCore, RegistrationAndRemoval) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    RecordingHandler handler;
    EXPECT_EQ(gnr::addLogHandler(nullptr), gnr::STATUS_ILLEGAL_LOG_HANDLER);
    EXPECT_EQ(gnr::removeLogHandler(nullptr), gnr::STATUS_ILLEGAL_LOG_HANDLER);
    EXPECT_EQ(gnr::removeLogHandler(&handler), gnr::STATUS_ILLEGAL_LOG_HANDLER); // never added
    EXPECT_EQ(gnr::log(nullptr, gnr::LOG_ERROR), gnr::STATUS_ILLEGAL_VALUE);

    EXPECT_EQ(gnr::addLogHandler(&handler), gnr::STATUS_OK);
    EXPECT_EQ(gnr::addLogHandler(&handler), gnr::STATUS_OK);
    gnr::log(L"once", gnr::LOG_INFO);
    EXPECT_EQ(handler.records().size(), 1u);
    EXPECT_EQ(gnr::removeLogHandler(&handler), gnr::STATUS_OK);
    EXPECT_EQ(gnr::removeLogHandler(&handler), gnr::STATUS_ILLEGAL_LOG_HANDLER);
    gnr::log(L"gone", gnr::LOG_INFO);
    EXPECT_EQ(handler.records().size(), 1u);
}

TEST(LogCore, AcceptedLevelsAreCopiedAtRegistration) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    gnr::LogLevel levels[] = {gnr::LOG_ERROR};
    gnr::ConsoleLogHandler* console = gnr::ConsoleLogHandler::create(levels, 1);
    ASSERT_EQ(gnr::addLogHandler(console), gnr::STATUS_OK);
    gnrtest::TempDir dir;
    {
        logtest::StderrCapture capture(dir / "stderr.txt");
        // Changed after registration: a handler still reading the caller's array would now write
        // the info line and drop the error line, the reverse of what is expected below.
        levels[0] = gnr::LOG_INFO;
        gnr::log(L"info", gnr::LOG_INFO);
        gnr::log(L"error", gnr::LOG_ERROR);
        const std::string text = capture.text();
        EXPECT_EQ(maskStamps(text), "[stamp] [error] error\n");
    }
    EXPECT_EQ(gnr::removeLogHandler(console), gnr::STATUS_OK);
    console->destroy();
}

TEST(LogCore, ConsoleHandlerWritesUTF8LinesToStandardError) {
    gnr::setLogLevel(gnr::LOG_WARNING);
    gnr::ConsoleLogHandler* console = gnr::ConsoleLogHandler::create(gnr::LogHandler::ALL, gnr::LogHandler::ALL_COUNT);
    ASSERT_EQ(gnr::addLogHandler(console), gnr::STATUS_OK);
    gnrtest::TempDir dir;
    logtest::StderrCapture capture(dir / "stderr.txt");
    gnr::log(L"x", gnr::LOG_INFO); // below the global level
    gnr::log(L"x", gnr::LOG_ERROR);
    // The console handler ends each record with a line break, but adds none to a message that
    // already has one, so no blank line appears.
    gnr::log(L"ends\n", gnr::LOG_WARNING);
    // Covers a two-byte and a three-byte sequence: U+00E9 becomes C3 A9 and U+20AC becomes E2 82
    // AC.
    gnr::log(L"\u00E9\u20AC", gnr::LOG_FATAL);
    const std::string text = capture.text();
    EXPECT_EQ(maskStamps(text), "[stamp] [error] x\n[stamp] [warning] ends\n[stamp] [fatal] \xC3\xA9\xE2\x82\xAC\n");
    EXPECT_EQ(gnr::removeLogHandler(console), gnr::STATUS_OK);
    console->destroy();
}

TEST(LogCore, FileHandlerEmptiesAnExistingFileAtTheFirstRecord) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    gnrtest::TempDir dir;
    const auto path = dir / "run.log";
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the handler is created.
    std::ofstream(path) << "old content\n";
    gnr::FileLogHandler* file =
        gnr::FileLogHandler::create(gnr::LogHandler::ALL, gnr::LogHandler::ALL_COUNT, path.wstring().c_str());
    EXPECT_EQ(std::wstring(file->getFilePath()), path.wstring());
    ASSERT_EQ(gnr::addLogHandler(file), gnr::STATUS_OK);
    EXPECT_EQ(logtest::readFile(path), "old content\n"); // untouched until a record arrives
    gnr::log(L"first", gnr::LOG_DEBUG);
    gnr::log(L"second\n", gnr::LOG_INFO);
    EXPECT_EQ(gnr::removeLogHandler(file), gnr::STATUS_OK);
    // Reading the file after destroy() keeps the check independent of when the handler writes its
    // data out. Both lines must be there: the file is emptied for the first record only, and the
    // second is appended.
    file->destroy();
    const std::string text = logtest::readFile(path);
    EXPECT_EQ(maskStamps(text), "[stamp] [debug] first\n[stamp] [info] second\n");
}

// Run in a child started with an empty environment by the tests below; they write into the
// child's working directory.
TEST(LogCoreChild, DISABLED_WriteNonASCIIToFile) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    gnr::FileLogHandler* file =
        gnr::FileLogHandler::create(gnr::LogHandler::ALL, gnr::LogHandler::ALL_COUNT, L"utf8.log");
    ASSERT_EQ(gnr::addLogHandler(file), gnr::STATUS_OK);
    // ASSERT rather than EXPECT, so a failing step ends the test; the child then exits with a
    // non-zero status, which runChild() turns into false.
    ASSERT_EQ(gnr::log(L"\u00E9\u20AC", gnr::LOG_INFO), gnr::STATUS_OK);
    ASSERT_EQ(gnr::removeLogHandler(file), gnr::STATUS_OK);
    file->destroy();
}

// The DISABLED_ prefix keeps this test out of ordinary runs, where it would leave its file in
// whatever directory the tests were started from.
TEST(LogCoreChild, DISABLED_WriteUnderTheDefaultName) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    gnr::FileLogHandler* file = gnr::FileLogHandler::create(gnr::LogHandler::ALL, gnr::LogHandler::ALL_COUNT, L"");
    ASSERT_EQ(gnr::addLogHandler(file), gnr::STATUS_OK);
    ASSERT_EQ(gnr::log(L"default", gnr::LOG_INFO), gnr::STATUS_OK);
    ASSERT_EQ(gnr::removeLogHandler(file), gnr::STATUS_OK);
    file->destroy();
}

namespace {

// Runs one LogCoreChild test in a child process with an empty environment, working in `dir`;
// true when it exited with status 0.
bool runChild(const std::filesystem::path& dir, const std::string& test) {
    const pid_t child = fork();
    if (child == -1)
        return false;
    if (child == 0) {
        // Done before execve(), which keeps the working directory, so relative log names in the
        // child resolve inside dir.
        if (chdir(dir.c_str()) != 0)
            _exit(3);
        std::string filterText = "--gtest_filter=LogCoreChild." + test;
        // On Linux this link leads to the running test binary, wherever it lies and whatever the
        // working directory is.
        char self[] = "/proc/self/exe";
        // Without this flag GoogleTest would skip the selected test because of its prefix, and no
        // log file would be written.
        char disabled[] = "--gtest_also_run_disabled_tests";
        // execve() takes arrays of writable strings that end in a null pointer, hence the local
        // char arrays and filterText.data(). An envp holding just the null means that no locale
        // variable reaches the child.
        char* argv[] = {self, filterText.data(), disabled, nullptr};
        char* envp[] = {nullptr};
        execve(self, argv, envp);
        // Reached only if execve() failed. _exit() leaves out the exit handlers and the stdio
        // flush that belong to the parent's copied state; codes 3 and 4 tell which step failed,
        // and both make runChild() return false.
        _exit(4);
    }
    int status = 0;
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; a child
    // ended by a signal counts as failed.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(LogCore, FileContentIsUTF8WithoutAnyLocaleInTheEnvironment) {
    gnrtest::TempDir dir;
    ASSERT_TRUE(runChild(dir.path(), "DISABLED_WriteNonASCIIToFile"));
    const std::string text = logtest::readFile(dir / "utf8.log");
    EXPECT_EQ(maskStamps(text), "[stamp] [info] \xC3\xA9\xE2\x82\xAC\n");
}

// An empty file name means "%5N.log": a five-digit file counter, starting at 0, in the working
// directory.
TEST(LogCore, FileHandlerWithoutANameWritesTheFirstNumberedFile) {
    gnrtest::TempDir dir;
    ASSERT_TRUE(runChild(dir.path(), "DISABLED_WriteUnderTheDefaultName"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Comparing the whole listing also catches a stray extra file. The child is a new process, so
    // numbering does not depend on files that other tests have written.
    EXPECT_EQ(names, std::vector<std::string>{"00000.log"});
    EXPECT_EQ(maskStamps(logtest::readFile(dir / "00000.log")), "[stamp] [info] default\n");
}

TEST(LogCore, DestroyingARegisteredRuntimeHandlerUnregistersIt) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    gnr::ConsoleLogHandler* console = gnr::ConsoleLogHandler::create(gnr::LogHandler::ALL, gnr::LogHandler::ALL_COUNT);
    ASSERT_EQ(gnr::addLogHandler(console), gnr::STATUS_OK);
    // Taken as a base pointer while the handler still exists. Afterwards it only identifies the
    // registration, and the illegal-handler status shows that destroy() has already dropped it.
    gnr::LogHandler* address = console;
    console->destroy();
    EXPECT_EQ(gnr::removeLogHandler(address), gnr::STATUS_ILLEGAL_LOG_HANDLER);
}

TEST(LogCore, HandlerXMLReportsNeededSizeAndStatusZeroWhenTruncated) {
    const gnr::LogLevel levels[] = {gnr::LOG_ERROR, gnr::LOG_FATAL};
    gnr::ConsoleLogHandler* console = gnr::ConsoleLogHandler::create(levels, 2);
    const std::string expected = "<ConsoleLogHandler>\n\t<attribute key=\"logLevel\" type=\"int_array\">"
                                 "<item>4</item><item>5</item></attribute>\n</ConsoleLogHandler>";
    char small[10];
    // The size goes in as the buffer's capacity and comes out as the length needed, terminator
    // included. With 10 bytes, 9 characters and the terminator fit; since the status stays
    // STATUS_OK, a caller detects truncation by comparing sizes.
    size_t size = sizeof(small);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(console->toXML(small, &size, &status), small);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(std::string(small), expected.substr(0, 9));
    // The first call left the needed length in size, so this buffer fits exactly.
    std::vector<char> whole(size);
    console->toXML(whole.data(), &size, &status);
    EXPECT_EQ(std::string(whole.data()), expected);
    console->destroy();

    gnr::FileLogHandler* file = gnr::FileLogHandler::create(levels, 1, L"a&b.log");
    char buffer[256];
    // Has to be set again, because toXML() replaced it with the length of the previous document.
    size = sizeof(buffer);
    file->toXML(buffer, &size, &status);
    EXPECT_EQ(std::string(buffer), "<FileLogHandler>\n\t<attribute key=\"logLevel\" type=\"int_array\"><item>4</item>"
                                   "</attribute>\n\t<attribute key=\"path\" value=\"a&amp;b.log\" type=\"str\"/>"
                                   "\n</FileLogHandler>");
    file->destroy();
}
