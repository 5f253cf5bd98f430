/*
 * Exercises the stream-like log builders: a temporary is constructed with a level, an optional
 * format and tag, takes its arguments through the % operator, and emits the finished message when
 * it is destroyed at the end of the statement. Most cases sit in one table of statements with the
 * text a handler should receive. The remaining tests cover the level passed on, filtering, wrong
 * argument counts, and errors raised by the format or by the handler.
 */
#include "LogTestSupport.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/URI.h"

#include <boost/format/exceptions.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class LogFormatterTest : public ::testing::Test {
protected:
    // Runs before each test, so the error level set by one of them does not carry over to the
    // next.
    void SetUp() override { gnr::setLogLevel(gnr::LOG_TRACE); }

    // What the handler receives from one builder statement.
    std::wstring emitted(const std::function<void()>& statement) {
        // Declared before its registration and therefore destroyed after it, so the handler is
        // unregistered while it is still alive. The builder inside the statement is gone when the
        // call returns, so its record has already been delivered.
        logtest::RecordingHandler handler;
        logtest::Registration registration(&handler);
        statement();
        EXPECT_EQ(handler.records().size(), 1u);
        // A fatal assertion cannot be used in a function that returns a value, so execution goes
        // on after a mismatch and back() must be kept away from an empty list.
        return handler.records().empty() ? L"<nothing>" : handler.records().back().first;
    }
};

// One row of the table; name is printed on a mismatch, since all rows share a single assertion.
struct Case {
    const char* name;
    std::function<void()> statement;
    std::wstring expected;
};

} // namespace

TEST_F(LogFormatterTest, Messages) {
    using gnrx::LogFormatter;
    // Two of the lambdas capture this array by reference, so it has to live until the loop below
    // has run them.
    const unsigned int values[] = {1, 2, 3};
    // A tag becomes a prefix followed by a colon and a space. An empty zero-terminated tag still
    // yields that separator, while an empty std::string yields no prefix. The tag is also read as
    // format text, which turns 100%% into 100%. Without a format the argument alone forms the
    // message.
    const std::vector<Case> cases = {
        {"positional", [] { LogFormatter(gnr::LOG_INFO, "x %1% y") % 5; }, L"x 5 y"},
        {"narrow tag", [] { LogFormatter(gnr::LOG_INFO, "file %1%", "Loader") % "a.obj"; }, L"Loader: file a.obj"},
        {"empty zero-terminated tag", [] { LogFormatter(gnr::LOG_INFO, "file %1%", "") % "a.obj"; }, L": file a.obj"},
        {"empty string tag", [] { LogFormatter(gnr::LOG_INFO, std::string("file %1%"), std::string()) % "a.obj"; },
         L"file a.obj"},
        {"wide format, narrow tag",
         [] { LogFormatter(gnr::LOG_INFO, std::wstring(L"file %1%"), std::string("W")) % L"b"; }, L"W: file b"},
        {"wide zero-terminated tag", [] { LogFormatter(gnr::LOG_INFO, L"f %1%", L"T") % L"c"; }, L"T: f c"},
        {"tag with two percent signs", [] { LogFormatter(gnr::LOG_INFO, "x", "100%%"); }, L"100%: x"},
        {"exception", [] { LogFormatter(gnr::LOG_ERROR, std::runtime_error("boom")); }, L"boom"},
        {"text and exception", [] { LogFormatter(gnr::LOG_ERROR, "Failed: ", std::runtime_error("boom")); },
         L"Failed: boom"},
        {"repeated placeholder", [] { LogFormatter(gnr::LOG_INFO, "%1% and %1%") % "a"; }, L"a and a"},
        {"printf directives", [] { LogFormatter(gnr::LOG_INFO, "%s=%d (%.3f) 50%%") % "k" % 7 % 2.5; },
         L"k=7 (2.500) 50%"},
        {"vector of doubles",
         [] {
             // The element count comes first in parentheses, then the elements in default form, so
             // 2.0 prints as 2.
             LogFormatter(gnr::LOG_INFO) % std::vector<double>{1.5, 2};
         },
         L"(2) [ 1.5, 2 ]"},
        {"empty vector of strings", [] { LogFormatter(gnr::LOG_INFO) % std::vector<std::string>{}; }, L"(0) [ ]"},
        {"vector of wide strings",
         [] {
             LogFormatter(gnr::LOG_INFO) % std::vector<std::wstring>{L"a", L"b"};
         },
         L"(2) [ a, b ]"},
        {"unsigned array", [&] { LogFormatter(gnr::LOG_INFO).log(values, 3); }, L"array (3) [1, 2, 3]"},
        {"empty unsigned array", [&] { LogFormatter(gnr::LOG_INFO).log(values, 0); }, L"array (0) []"},
        {"unsigned char", [] { LogFormatter(gnr::LOG_INFO) % static_cast<unsigned char>(200); }, L"200"},
        {"signed char", [] { LogFormatter(gnr::LOG_INFO) % static_cast<signed char>(-5); }, L"-5"},
        {"level", [] { LogFormatter(gnr::LOG_INFO) % gnr::LOG_ERROR; }, L"4"},
        {"status", [] { LogFormatter(gnr::LOG_INFO) % gnr::STATUS_ENCODER_NOT_FOUND; }, L"20"},
        {"double default form", [] { LogFormatter(gnr::LOG_INFO) % 3.14159265; }, L"3.14159"},
        {"null narrow string", [] { LogFormatter(gnr::LOG_INFO) % static_cast<const char*>(nullptr); }, L"(null)"},
        {"narrow UTF-8 argument", [] { LogFormatter(gnr::LOG_INFO) % "\xC3\xA9"; }, L"\u00E9"},
        {"URI", [] { LogFormatter(gnr::LOG_INFO, "at %1%") % gnrx::URI::create(L"file:///data/a%20b.obj"); },
         L"at file:///data/a%20b.obj"},
        {"null URI pointer", [] { LogFormatter(gnr::LOG_INFO) % gnrx::URIPtr(); }, L"(invalid url pointer)"},
        {"invalid URI", [] { LogFormatter(gnr::LOG_INFO) % gnrx::URI::create(L"file:relative/a.obj"); },
         L"(invalid url content)"},
        {"bounding box",
         [] {
             // The box takes all minima, then all maxima, but prints one pair for each axis: the
             // first is -1.5 with 3. A box without content prints the largest double as minimum
             // and its negative as maximum.
             LogFormatter(gnr::LOG_INFO, "box %1%") %
                 gnrx::BoundingBox(std::vector<double>{-1.5, 0, 2}, std::vector<double>{3, 0.25, 1e+30});
         },
         L"box [ (-1.5, 3) (0, 0.25) (2, 1e+30) ]"},
        {"empty bounding box", [] { LogFormatter(gnr::LOG_INFO) % gnrx::BoundingBox(); },
         L"[ (1.79769e+308, -1.79769e+308) (1.79769e+308, -1.79769e+308) (1.79769e+308, -1.79769e+308) ]"},
        {"fixed level", [] { gnrx::LogFwd<1, gnr::LOG_WARNING>("w %1%") % 1; }, L"w 1"},
        {"fixed level, no format", [] { gnrx::LogFwd<1, gnr::LOG_DEBUG>() % "d"; }, L"d"},
        {"fixed level, exception", [] { gnrx::LogFwd<1, gnr::LOG_FATAL>(std::string("E: "), std::runtime_error("x")); },
         L"E: x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(emitted(c.statement), c.expected) << c.name;
}

TEST_F(LogFormatterTest, LevelIsTheBuildersLevel) {
    logtest::RecordingHandler handler;
    logtest::Registration registration(&handler);
    // Each builder is an unnamed temporary that ends with its own statement, so fatal is recorded
    // before debug.
    gnrx::LogFwd<1, gnr::LOG_FATAL>("f");
    gnrx::LogFormatter(gnr::LOG_DEBUG, "d");
    ASSERT_EQ(handler.records().size(), 2u);
    EXPECT_EQ(handler.records()[0].second, gnr::LOG_FATAL);
    EXPECT_EQ(handler.records()[1].second, gnr::LOG_DEBUG);
}

TEST_F(LogFormatterTest, BelowTheGlobalLevelReachesNoHandler) {
    gnr::setLogLevel(gnr::LOG_ERROR);
    logtest::RecordingHandler handler;
    logtest::Registration registration(&handler);
    gnrx::LogFormatter(gnr::LOG_INFO, "x %1%") % 1;
    EXPECT_TRUE(handler.records().empty());
}

TEST_F(LogFormatterTest, MalformedFormatThrowsFromTheConstructorAndEmitsNothing) {
    logtest::RecordingHandler handler;
    logtest::Registration registration(&handler);
    // A lone percent sign at the end is no valid directive. As the constructor throws, there is no
    // complete object whose destructor could emit a record.
    EXPECT_THROW(gnrx::LogFormatter(gnr::LOG_INFO, "broken %"), boost::io::bad_format_string);
    EXPECT_TRUE(handler.records().empty());
}

TEST_F(LogFormatterTest, TooManyArgumentsThrowAndTheCompleteMessageIsEmitted) {
    logtest::RecordingHandler handler;
    logtest::Registration registration(&handler);
    // The first argument completes the text and the second one throws. Unwinding then destroys the
    // builder, which emits what it has, so the handler gets "a 1" despite the exception.
    EXPECT_THROW(gnrx::LogFormatter(gnr::LOG_INFO, "a %1%") % 1 % 2, boost::io::too_many_args);
    ASSERT_EQ(handler.records().size(), 1u);
    EXPECT_EQ(handler.records()[0].first, L"a 1");
}

TEST_F(LogFormatterTest, TooFewArgumentsNeitherThrowNorLoseTheMessage) {
    logtest::RecordingHandler handler;
    logtest::Registration registration(&handler);
    EXPECT_NO_THROW(gnrx::LogFormatter(gnr::LOG_INFO, "a %1% b %2%") % 1);
    ASSERT_EQ(handler.records().size(), 1u);
    // The placeholder without an argument becomes empty text, which leaves the blank after b at
    // the end.
    EXPECT_EQ(handler.records()[0].first, L"a 1 b ");
}

TEST_F(LogFormatterTest, FailingSinkDoesNotEscapeTheDestructor) {
    class Throwing : public logtest::RecordingHandler {
        void handleLogEvent(const wchar_t*, gnr::LogLevel) override { throw std::runtime_error("sink failed"); }
    } handler;
    logtest::Registration registration(&handler);
    // An exception leaving a destructor would by default end the process through std::terminate,
    // so the builder has to swallow the sink's failure, and the caller learns nothing of it.
    EXPECT_NO_THROW(gnrx::LogFormatter(gnr::LOG_INFO, "x"));
    EXPECT_EQ(gnr::log(L"x", gnr::LOG_INFO), gnr::STATUS_UNSPECIFIED_ERROR); // the API reports it
}
