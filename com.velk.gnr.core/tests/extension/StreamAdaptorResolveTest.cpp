// The default resolve of stream adaptors: stream, decoder choice, and the stream handed back on
// every way out.
#include "../log/LogTestSupport.h"
#include "FactoryTestSupport.h"

#include "extension/ExtensionManagerImpl.h"

#include "gnr/Log.h"

#include "gnrx/StatusException.h"

#include <gtest/gtest.h>

namespace {

using factorytest::CountingAdaptor;
using factorytest::TestDecoderFactory;

// Each test gets its own manager, installed as the global extension manager because resolve
// receives no manager argument. Tests steer the single decoder through its action and read the
// adaptor's created and destroyed counts afterwards.
class StreamAdaptorResolve : public testing::Test {
protected:
    StreamAdaptorResolve() {
        gnr::setLogLevel(gnr::LOG_TRACE);
        // The pointer is kept after registration so that a test can still set the decoder's
        // action.
        decoders = new TestDecoderFactory(L"com.example.Table", gnr::CT_TABLE, {L".csv"});
        manager.addFactory(decoders);
        gnrx::ExtensionManager::setInstance(&manager);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while
    // manager still exists.
    ~StreamAdaptorResolve() override { gnrx::ExtensionManager::setInstance(nullptr); }

    core::ExtensionManagerImpl manager;
    TestDecoderFactory* decoders;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    logtest::RecordingHandler recorder;
    // Declared after recorder, whose address it takes; destruction in reverse order ends the
    // registration before the recorder goes.
    logtest::Registration registration{&recorder};
};

TEST_F(StreamAdaptorResolve, DecodesTheStreamWithTheChosenDecoder) {
    std::string seen;
    decoders->action = [&seen](std::istream& stream) { std::getline(stream, seen); };
    const CountingAdaptor adaptor("a,b,c");
    adaptor.resolve(results, nullptr, L"file:/data/t.csv", gnr::CT_TABLE, nullptr, warnings);
    EXPECT_EQ(seen, "a,b,c");
    EXPECT_EQ(warnings, L"decoded");
    EXPECT_EQ(adaptor.created, 1);
    EXPECT_EQ(adaptor.destroyed, 1);
}

TEST_F(StreamAdaptorResolve, InvalidStreamIsLoggedThrownAndHandedBack) {
    const CountingAdaptor adaptor("", true);
    try {
        adaptor.resolve(results, nullptr, L"file:/data/t.csv", gnr::CT_TABLE, nullptr, warnings);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "StreamAdaptor::resolve() : invalid stream, cannot decode uri 'file:/data/t.csv'");
    }
    EXPECT_EQ(adaptor.destroyed, 1);
    // An assertion that stops the test, since back() on an empty list is undefined.
    ASSERT_FALSE(recorder.records().empty());
    EXPECT_EQ(recorder.records().back().first,
              L"StreamAdaptor::resolve() : invalid stream, cannot decode uri 'file:/data/t.csv'");
    EXPECT_EQ(recorder.records().back().second, gnr::LOG_ERROR);
}

TEST_F(StreamAdaptorResolve, StreamIsHandedBackWhenTheDecoderThrowsOrNoneFits) {
    decoders->action = [](std::istream&) { throw std::domain_error("decoder failed"); };
    const CountingAdaptor adaptor("a,b");
    // The decoder's standard exception leaves as a status, with its text.
    try {
        adaptor.resolve(results, nullptr, L"file:/data/t.csv", gnr::CT_TABLE, nullptr, warnings);
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_UNSPECIFIED_ERROR);
        EXPECT_NE(std::string(e.what()).find("decoder failed"), std::string::npos) << e.what();
    }
    EXPECT_EQ(adaptor.destroyed, 1);
    // The .txt extension does not match the only registered one, .csv, so no decoder is found. The
    // counts rise from 1 to 2 all the same: the stream is created before the decoder is chosen,
    // and this way out has to hand it back as well.
    EXPECT_THROW(adaptor.resolve(results, nullptr, L"file:/data/t.txt", gnr::CT_TABLE, nullptr, warnings),
                 std::invalid_argument);
    EXPECT_EQ(adaptor.created, 2);
    EXPECT_EQ(adaptor.destroyed, 2);
}

} // namespace
