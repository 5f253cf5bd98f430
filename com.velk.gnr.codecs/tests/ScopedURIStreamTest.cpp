/*
 * Checks that a scoped stream holder gives back each stream it gets from a stream adaptor, and
 * that failures surface as status exceptions. An adaptor for the scheme "counting" is registered
 * once for the suite and counts the streams made and handed back in two file-wide counters. The
 * tests build a holder on a URI, then compare the counters, the captured log and the status
 * thrown.
 */
#include "CodecsTestSupport.h"

#include "common/ScopedURIStream.h"

#include "gnrx/StatusException.h"
#include "gnrx/StreamAdaptor.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using codecstest::LogCapture;

std::atomic<int> created{0};
std::atomic<int> destroyed{0};

// Streams of the scheme "counting": "/good" holds text, "/bad" is a failed stream, "/none" gives none.
class CountingAdaptor : public gnrx::StreamAdaptor {
public:
    std::istream* createStream(gnrx::URIPtr uri) const override {
        const std::wstring path = uri->getPath();
        // Leaves before the counter is raised: no stream exists, so none has to come back.
        if (path == L"/none")
            return nullptr;
        ++created;
        auto* stream = new std::istringstream("content");
        if (path == L"/bad")
            stream->setstate(std::ios_base::failbit);
        return stream;
    }
    void destroyStream(std::istream* stream) const override {
        ++destroyed;
        delete stream;
    }
};

class CountingAdaptorFactory : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override { return new CountingAdaptor; }
    // These getters return references, so the string is a member that outlives the call; it serves
    // as name and description too.
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    // The null test must come first, as the URI is dereferenced to read its scheme.
    bool canHandleURI(gnrx::URIPtr uri) const override { return uri && uri->getScheme() == L"counting"; }

private:
    std::wstring mID = L"test.CountingAdaptor";
};

class ScopedURIStreamTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        codecstest::ensureRuntime();
        gnrx::ExtensionManager::instance()->addFactory(new CountingAdaptorFactory);
    }
    void SetUp() override {
        // The counters outlive a test, so each one starts again from zero.
        created = 0;
        destroyed = 0;
    }
};

TEST_F(ScopedURIStreamTest, HandsTheStreamBackOncePerScope) {
    LogCapture log;
    for (int scope = 1; scope <= 2; ++scope) {
        {
            common::ScopedURIStream holder(gnrx::URI::create(L"counting:/good"));
            const std::string text(std::istreambuf_iterator<char>(holder.stream()), {});
            EXPECT_EQ(text, "content");
            // Inside the scope the current stream is still held: in the second round only the
            // first round's stream is back, so the count is 1.
            EXPECT_EQ(destroyed, scope - 1);
        }
        EXPECT_EQ(created, scope);
        EXPECT_EQ(destroyed, scope);
    }
    EXPECT_TRUE(log.records().empty());
}

TEST_F(ScopedURIStreamTest, FailedStreamIsStatusEightAndOneRecord) {
    for (const wchar_t* text : {L"counting:/bad", L"counting:/none"}) {
        // Made anew for each URI, so the list of exactly one message covers that URI alone.
        LogCapture log;
        created = 0;
        destroyed = 0;
        const gnrx::URIPtr uri = gnrx::URI::create(text);
        try {
            common::ScopedURIStream holder(uri);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_COULD_NOT_OPEN_FILE);
        }
        // A constructor that throws gets no destructor call for its object, so the failed stream
        // must be handed back before the exception gets out. The counts are 1 and 1 for "/bad", 0
        // and 0 for "/none".
        EXPECT_EQ(destroyed.load(), created.load()) << "every stream made is handed back";
        EXPECT_EQ(log.messages(gnr::LOG_ERROR),
                  (std::vector<std::wstring>{L"Could not open stream for " + uri->getText()}));
    }
}

TEST_F(ScopedURIStreamTest, NoAdaptorIsStatusSeventeen) {
    try {
        common::ScopedURIStream holder(gnrx::URI::create(L"nowhere:/thing"));
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_STREAMADAPTOR_NOT_FOUND);
        EXPECT_TRUE(std::string(e.what()).find("could not find a stream adaptor") != std::string::npos) << e.what();
    }
}

} // namespace
