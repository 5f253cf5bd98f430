/*
 * Exercises the handler that turns the exception being handled into a status code, error log lines
 * and a message. A table pairs a throwing lambda with the outcome expected. The loop throws inside
 * a try block and calls the handler from `catch (...)`, because the handler is passed no exception
 * object and has to find the current one itself. A recording log handler is created for each case,
 * so records do not carry over.
 */
#include "../log/LogTestSupport.h"

#include "gnrx/StatusException.h"
#include "support/ApiException.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An empty `lines` means that nothing may be logged and the message must stay as it was, as in the
// std::bad_alloc case.
struct Case {
    const char* callName;
    std::function<void()> thrower;
    gnr::Status status;
    std::vector<std::wstring> lines; // error records, in order
};

} // namespace

TEST(ApiException, FormatsItsMessages) {
    EXPECT_EQ(util::formatApiExceptionMessage("gnr::init", "bad"), "gnr::init failed, exception caught: 'bad'");
    // Percent signs in the text must come through unchanged, so the text cannot be used as a
    // format string.
    EXPECT_EQ(util::formatApiExceptionMessage("f", "%1% 100%"), "f failed, exception caught: '%1% 100%'");
    // A null text selects the "unknown exception" wording, which the `throw 42` case below also
    // produces.
    EXPECT_EQ(util::formatApiExceptionMessage("gnr::createRuleFileInfo", nullptr),
              "gnr::createRuleFileInfo failed, unknown exception caught.");
}

TEST(ApiException, ClassifiesEachKindOfException) {
    gnr::setLogLevel(gnr::LOG_TRACE);
    const std::vector<Case> cases = {
        {"gnr::createEncoderInfo",
         [] { throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND); },
         gnr::STATUS_ENCODER_NOT_FOUND,
         {L"gnr::createEncoderInfo failed, exception caught: 'Encoder not found.'",
          L"Status code = 20 = Encoder not found."}},
        {"gnr::init",
         [] { throw std::invalid_argument("bad path"); },
         gnr::STATUS_UNSPECIFIED_ERROR,
         {L"gnr::init failed, exception caught: 'bad path'"}},
        {"gnr::createRuleFileInfo",
         [] { throw 42; },
         gnr::STATUS_UNSPECIFIED_ERROR,
         {L"gnr::createRuleFileInfo failed, unknown exception caught."}},
        {"merge",
         [] { throw util::RuntimeErrorST("octree \xC3\xA9"); },
         gnr::STATUS_UNSPECIFIED_ERROR,
         {L"merge failed, exception caught: 'octree \u00E9'", L"Stacktrace: <Stacktrace not available>"}},
        {"gnr::generate", [] { throw std::bad_alloc(); }, gnr::STATUS_OUT_OF_MEM, {}},
    };
    for (const auto& c : cases) {
        logtest::RecordingHandler handler({gnr::LOG_ERROR}, false, true);
        logtest::Registration registration(&handler);
        gnr::Status status = gnr::STATUS_OK;
        std::wstring message = L"untouched";
        gnr::Status result = gnr::STATUS_OK;
        try {
            c.thrower();
        } catch (...) {
            result = util::handleApiException(c.callName, &status, &message);
        }
        EXPECT_EQ(result, c.status) << c.callName;
        EXPECT_EQ(status, c.status) << c.callName;
        // ASSERT rather than EXPECT, because the loop below indexes the records by the expected
        // count.
        ASSERT_EQ(handler.records().size(), c.lines.size()) << c.callName;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(handler.records()[i].first, L"[error] " + c.lines[i]) << c.callName;
        // The message receives the first record only, without the "[error] " prefix. The status
        // code and stack trace lines go to the log alone.
        EXPECT_EQ(message, c.lines.empty() ? std::wstring(L"untouched") : c.lines[0]) << c.callName;
    }
}

// Without output pointers the return value is the one channel left, so it must still carry the
// classified status.
TEST(ApiException, NullOutputsAreNeverWritten) {
    try {
        throw gnrx::StatusException(gnr::STATUS_KEY_NOT_FOUND, "k");
    } catch (...) {
        EXPECT_EQ(util::handleApiException("f"), gnr::STATUS_KEY_NOT_FOUND);
    }
    try {
        throw std::runtime_error("x");
    } catch (...) {
        EXPECT_EQ(util::handleApiExceptionToStatus("f", nullptr), gnr::STATUS_UNSPECIFIED_ERROR);
    }
}
