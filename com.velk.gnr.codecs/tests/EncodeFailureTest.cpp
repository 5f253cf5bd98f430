/*
 * Raises exceptions of several kinds and compares what the shared failure helpers make of them: a
 * status, a message, error log records and a callback to the client. The first test drives the
 * classification directly through a small wrapper, the second goes through the reporting function
 * that ends in the callbacks. A last test covers the options updater, whose pending write must
 * survive an exception. Log expectations hold per capture, so each check opens its own capture in
 * a narrow scope before anything is thrown.
 */
#include "CodecsTestSupport.h"

#include "common/EncodeFailure.h"
#include "common/OptionsUpdater.h"

#include "gnrx/StatusException.h"

#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using codecstest::LogCapture;
using codecstest::Owned;

// The helper gets no exception argument and has to find the exception in flight, so it is called
// inside the catch block. A thrower that returns normally reaches ADD_FAILURE, and the STATUS_OK
// that follows differs from the status of each case in the table.
gnr::Status describe(const std::function<void()>& thrower, gnr::Status* status, std::wstring* message) {
    try {
        thrower();
    } catch (...) {
        return common::describeCurrentException("Ctx", status, message);
    }
    ADD_FAILURE() << "nothing thrown";
    return gnr::STATUS_OK;
}

struct DescribeCase {
    const char* name;
    std::function<void()> thrower;
    gnr::Status status;
    std::wstring message; // expected in the out-parameter
    // Error-level records in the order they are logged; empty means that nothing may be logged.
    std::vector<std::wstring> records;
};

TEST(DescribeCurrentException, ClassifiesByType) {
    // Built once outside the lambda so that its stack trace is known before the throw. The lambda
    // captures it by reference and throws a copy, whose logged trace must equal this one. The
    // percent sequences have to come out verbatim, which shows that exception text is not used as
    // a format string.
    const util::RuntimeErrorST runtimeError("broken %s %1%");
    const std::wstring trace = util::fromOSNarrow(runtimeError.stackTrace());
    const std::vector<DescribeCase> cases = {
        {"runtime error",
         [&] { throw runtimeError; },
         gnr::STATUS_UNSPECIFIED_ERROR,
         L"Ctx failed, exception caught: 'broken %s %1%'",
         {L"Ctx failed, exception caught: 'broken %s %1%'", L"Stacktrace: " + trace}},
        {"status exception",
         [] { throw gnrx::StatusException(gnr::STATUS_FILE_READ_FAILED); },
         gnr::STATUS_FILE_READ_FAILED,
         L"Ctx failed, exception caught: 'Could not read from file.'",
         {L"Ctx failed, exception caught: 'Could not read from file.'",
          L"Status code = 11 = Could not read from file."}},
        {"out of memory", [] { throw std::bad_alloc(); }, gnr::STATUS_OUT_OF_MEM, L"unchanged", {}},
        {"standard exception",
         [] { throw std::out_of_range("%s and %1% stay"); },
         gnr::STATUS_UNSPECIFIED_ERROR,
         L"Ctx failed, exception caught: '%s and %1% stay'",
         {L"Ctx failed, exception caught: '%s and %1% stay'"}},
        {"anything else",
         [] { throw 7; },
         gnr::STATUS_UNSPECIFIED_ERROR,
         L"Ctx failed, unknown exception caught.",
         {L"Ctx failed, unknown exception caught."}},
    };
    for (const DescribeCase& c : cases) {
        {
            // First pass with both out-parameters. The preset message makes an untouched parameter
            // visible: for std::bad_alloc the status changes to STATUS_OUT_OF_MEM while the text
            // stays "unchanged" and no record appears.
            LogCapture log;
            gnr::Status status = gnr::STATUS_OK;
            std::wstring message = L"unchanged";
            EXPECT_EQ(describe(c.thrower, &status, &message), c.status) << c.name;
            EXPECT_EQ(status, c.status) << c.name;
            EXPECT_EQ(message, c.message) << c.name;
            EXPECT_EQ(log.messages(gnr::LOG_ERROR), c.records) << c.name;
            // Counts records of all levels, so an additional warning or info record fails the case
            // even though the error list matches.
            EXPECT_EQ(log.records().size(), c.records.size()) << c.name;
        }
        {
            // Second pass with null out-parameters: the returned status and the log must be the
            // same as before. The new capture keeps the records of the first pass out of the
            // comparison.
            LogCapture log;
            EXPECT_EQ(describe(c.thrower, nullptr, nullptr), c.status) << c.name << " without out-parameters";
            EXPECT_EQ(log.messages(gnr::LOG_ERROR), c.records) << c.name << " without out-parameters";
        }
    }
}

TEST(ReportEncodeException, ReachesGenerateError) {
    // Shared by both blocks, so its errors add up: one entry after the first report, two after the
    // second.
    codecstest::RecordingCallbacks callbacks;
    {
        LogCapture log;
        try {
            throw gnrx::StatusException(gnr::STATUS_COULD_NOT_OPEN_FILE);
        } catch (...) {
            common::reportEncodeException("OBJEncoder::encode", 3, &callbacks);
        }
        // Stops the test on a wrong count, because the following lines index into the vector.
        ASSERT_EQ(callbacks.errors.size(), 1u);
        EXPECT_EQ(callbacks.errors[0].index, 3u);
        EXPECT_EQ(callbacks.errors[0].status, gnr::STATUS_COULD_NOT_OPEN_FILE);
        EXPECT_EQ(callbacks.errors[0].message, L"OBJEncoder::encode failed, exception caught: 'Could not open file.'");
        EXPECT_EQ(log.messages(gnr::LOG_ERROR),
                  (std::vector<std::wstring>{L"OBJEncoder::encode failed, exception caught: 'Could not open file.'",
                                             L"Status code = 8 = Could not open file."}));
    }
    {
        LogCapture log;
        try {
            throw std::bad_alloc();
        } catch (...) {
            common::reportEncodeException("OBJEncoder::encode", 5, &callbacks);
        }
        ASSERT_EQ(callbacks.errors.size(), 2u);
        EXPECT_EQ(callbacks.errors[1].index, 5u);
        EXPECT_EQ(callbacks.errors[1].status, gnr::STATUS_OUT_OF_MEM);
        // Out of memory still reaches the client with its index and status, but with an empty
        // message and without a log record.
        EXPECT_EQ(callbacks.errors[1].message, L"");
        EXPECT_TRUE(log.records().empty());
    }
}

TEST(OptionsUpdater, ArmedUpdateReachesTheBuilderWhenTheComputationThrows) {
    const auto options = codecstest::makeMap([](auto& b) { b.setString(L"baseName", L""); });
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::createFromAttributeMap(options.get()));
    {
        common::OptionsUpdater updater(options.get(), builder);
        EXPECT_EQ(updater.getOptions(), options.get());
        try {
            // Must be declared before the update. Unwinding destroys locals in reverse order, so
            // the update can still read "fallback" from this variable when the exception leaves
            // the block.
            std::wstring value;
            auto update = updater.applyStringUpdate(L"baseName", value);
            value = L"fallback";
            throw std::runtime_error("computation failed");
        } catch (const std::runtime_error&) {
        }
    }
    // Taken after the updater's scope has closed, so the map is built from what the builder
    // received during unwinding.
    const Owned<const gnr::AttributeMap> result(builder->createAttributeMap());
    EXPECT_STREQ(result->getString(L"baseName"), L"fallback");
}

} // namespace
