// The extension manager with factories of the test itself: choice by merit, creation by id,
// failures, the listing of available extensions and destruction.
#include "../log/LogTestSupport.h"
#include "FactoryTestSupport.h"

#include "extension/ExtensionManagerImpl.h"
#include "extension/MemoryAdaptor.h"
#include "extension/SRBDecoderFactory.h"

#include "gnr/Log.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>

namespace {

using factorytest::Deaths;
using factorytest::TestAdaptorFactory;
using factorytest::TestDecoderFactory;
using factorytest::TestEncoderFactory;
using gnrx::Extension;

class ExtensionManagerTest : public testing::Test {
protected:
    // The lowest threshold matters because tests compare complete lists of messages; with a higher
    // one, records could be missing.
    ExtensionManagerTest() { gnr::setLogLevel(gnr::LOG_TRACE); }

    // Copies the texts of one level in the order they were recorded, so a test can compare both
    // content and sequence.
    std::vector<std::wstring> messages(gnr::LogLevel level) const {
        std::vector<std::wstring> out;
        for (const auto& [text, recordLevel] : recorder.records())
            if (recordLevel == level)
                out.push_back(text);
        return out;
    }

    // The order of these members matters. The registration takes the recorder's address, so the
    // recorder is built first. Destruction runs backwards: the manager goes first, and whatever is
    // logged meanwhile still meets a registered, living recorder.
    logtest::RecordingHandler recorder;
    logtest::Registration registration{&recorder};
    core::ExtensionManagerImpl manager;
};

TEST_F(ExtensionManagerTest, EqualMeritsChooseTheSmallestIdInAnyRegistrationOrder) {
    for (const bool smallFirst : {true, false}) {
        // A manager of its own for each round; the fixture's would carry the factories of the
        // first round into the second.
        core::ExtensionManagerImpl local;
        // The manager takes over the factories passed to addFactory() and deletes them, so the
        // test must not.
        auto* small = new TestAdaptorFactory(L"com.example.A", 1.0f);
        auto* large = new TestAdaptorFactory(L"com.example.B", 1.0f);
        local.addFactory(smallFirst ? small : large);
        local.addFactory(smallFirst ? large : small);
        // Both merits are 1.0, so the id decides and A comes before B. Without such a rule the
        // choice would hang on the order of registration.
        EXPECT_EQ(
            local.findBestFactoryId(Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, gnrx::URI::create(L"test:x")),
            L"com.example.A");
    }
}

TEST_F(ExtensionManagerTest, HighestMeritWinsAndNaNNeverDoes) {
    // Comparisons of order with NaN are false, so a search that lets NaN become its best value
    // could never replace it again. C is registered after B to show that it does not displace 2.5.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    manager.addFactory(new TestAdaptorFactory(L"com.example.A", 1.0f));
    manager.addFactory(new TestAdaptorFactory(L"com.example.B", 2.5f));
    manager.addFactory(new TestAdaptorFactory(L"com.example.C", nan));
    manager.addFactory(new TestAdaptorFactory(L"com.example.D", std::numeric_limits<float>::lowest()));
    EXPECT_EQ(manager.findBestFactoryId(Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, gnrx::URI::create(L"test:x")),
              L"com.example.B");

    // Without a better rival these two still lose: neither a NaN merit nor the lowest finite float
    // is enough to be chosen. A factory with such a merit cannot be found by URI.
    core::ExtensionManagerImpl onlyUnusable;
    onlyUnusable.addFactory(new TestAdaptorFactory(L"com.example.C", nan));
    onlyUnusable.addFactory(new TestAdaptorFactory(L"com.example.D", std::numeric_limits<float>::lowest()));
    EXPECT_EQ(
        onlyUnusable.findBestFactoryId(Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, gnrx::URI::create(L"test:x")),
        L"");
}

TEST_F(ExtensionManagerTest, EveryCandidateOfTheRightKindIsAskedAboutTheUri) {
    // The plain pointers stay usable after registration because the manager keeps the factories
    // alive, which lets the test read their counters.
    auto* low = new TestAdaptorFactory(L"com.example.A", 1.0f);
    auto* high = new TestAdaptorFactory(L"com.example.B", 5.0f);
    // Has the highest merit, 9.0, but is set up for another scheme and refuses "test:x". The
    // choice therefore falls to B with 5.0: merit counts only among those that accept.
    auto* refusing = new TestAdaptorFactory(L"com.example.C", 9.0f, L"other");
    auto* decoder = new TestDecoderFactory(L"com.example.D", gnr::CT_TABLE, {L".csv"});
    manager.addFactory(low);
    manager.addFactory(high);
    manager.addFactory(refusing);
    manager.addFactory(decoder);
    EXPECT_EQ(manager.findBestFactoryId(Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED, gnrx::URI::create(L"test:x")),
              L"com.example.B");
    // One question per candidate, even for A, whose 1.0 cannot beat B. canHandleURI() should thus
    // be cheap, since a search calls it on losing factories as well.
    EXPECT_EQ(low->asked, 1);
    EXPECT_EQ(high->asked, 1);
    EXPECT_EQ(refusing->asked, 1);
    // Of another content type: not a candidate, not asked.
    EXPECT_EQ(manager.findBestFactoryId(Extension::ET_STREAM_ADAPTOR, gnr::CT_TABLE, gnrx::URI::create(L"test:x")),
              L"");
    EXPECT_EQ(low->asked, 1);
}

TEST_F(ExtensionManagerTest, ListsIdsOfEachKindInAscendingOrder) {
    manager.addFactory(new TestEncoderFactory(L"com.example.Z"));
    manager.addFactory(new TestDecoderFactory(L"com.example.Y", gnr::CT_TABLE, {L".csv"}));
    manager.addFactory(new TestEncoderFactory(L"com.example.A"));
    manager.addFactory(new TestAdaptorFactory(L"com.example.M", 1.0f));
    manager.addFactory(new TestDecoderFactory(L"com.example.B", gnr::CT_STRING, {L".txt"}));
    // The list is appended to, not cleared. "kept" would sort after the "com" ids, so its place at
    // the front also shows that only the new ids are in order and the caller's entries are not
    // moved.
    std::vector<std::wstring> encoders{L"kept"};
    manager.listEncoderIds(encoders);
    EXPECT_EQ(encoders, (std::vector<std::wstring>{L"kept", L"com.example.A", L"com.example.Z"}));
    std::vector<std::wstring> decoders;
    manager.listDecoderIds(decoders);
    // The decoders are listed together although one is for strings and the other for tables.
    EXPECT_EQ(decoders, (std::vector<std::wstring>{L"com.example.B", L"com.example.Y"}));
}

TEST_F(ExtensionManagerTest, CreatesEncodersOnlyForMatchingOptionKeys) {
    manager.addFactory(new TestEncoderFactory(L"com.example.Encoder", {L"opt"}));
    const gnr::AttributeMap* good = factorytest::options({L"opt"});
    const gnr::AttributeMap* bad = factorytest::options({L"other"});
    // The manager hands the encoder out in a shared pointer, so there is no destroy() call for it,
    // unlike the option maps.
    const std::shared_ptr<gnrx::Encoder> encoder = manager.createEncoder(L"com.example.Encoder", good, nullptr);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->getID(), L"com.example.Encoder");
    try {
        // The id is known here, so the refusal is about the keys alone: "other" is not the default
        // key "opt". It is an invalid_argument and not a status.
        manager.createEncoder(L"com.example.Encoder", bad, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "The specified default options for 'com.example.Encoder' do not match the supported "
                               "option key set.");
    }
    // The maps belong to the test even after a refused call, so the bad one is destroyed here as
    // well.
    good->destroy();
    bad->destroy();
}

TEST_F(ExtensionManagerTest, WrongKindOrUnknownIdsAnswerWithTheStatusOfTheOperation) {
    manager.addFactory(new TestEncoderFactory(L"com.example.Encoder"));
    manager.addFactory(new TestDecoderFactory(L"com.example.Decoder", gnr::CT_TABLE, {L".csv"}));
    manager.addFactory(new TestAdaptorFactory(L"com.example.Adaptor", 1.0f));
    const gnr::AttributeMap* options = factorytest::options({L"opt"});
    // Turns the outcome of a call into a value that can be compared: the status of a
    // StatusException, or STATUS_OK if nothing was thrown. Exceptions of other types pass through
    // and fail the test.
    const auto statusOf = [](const auto& call) {
        try {
            call();
        } catch (const gnrx::StatusException& e) {
            return e.getStatus();
        }
        return gnr::STATUS_OK;
    };
    // The id exists but belongs to a decoder. For the caller this looks the same as an id that is
    // not registered at all.
    EXPECT_EQ(statusOf([&] { manager.createEncoder(L"com.example.Decoder", options, nullptr); }),
              gnr::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(statusOf([&] { manager.createEncoder(L"com.example.None", options, nullptr); }),
              gnr::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(statusOf([&] { manager.createDecoder(L"com.example.Adaptor"); }), gnr::STATUS_DECODER_NOT_FOUND);
    EXPECT_EQ(statusOf([&] { manager.createDecoder(L"com.example.None"); }), gnr::STATUS_DECODER_NOT_FOUND);
    EXPECT_EQ(statusOf([&] { manager.createEncoderInfo(L"com.example.Decoder"); }), gnr::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(statusOf([&] { manager.createDecoderInfo(L"com.example.Encoder"); }), gnr::STATUS_DECODER_NOT_FOUND);
    // Six calls failed, but only four messages are expected: createEncoder() and createDecoder()
    // log the unknown id, while the two info calls just throw.
    EXPECT_EQ(messages(gnr::LOG_ERROR), (std::vector<std::wstring>{L"Unknown encoder id 'com.example.Decoder'.",
                                                                   L"Unknown encoder id 'com.example.None'.",
                                                                   L"Unknown decoder id 'com.example.Adaptor'.",
                                                                   L"Unknown decoder id 'com.example.None'."}));
    // An encoder id given to createDecoder() ends differently from an adaptor id. The call gets as
    // far as the encoder factory's plain create(), which refuses with a runtime_error, so no
    // status is involved.
    try {
        manager.createDecoder(L"com.example.Encoder");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal call to gnrx::Extension::create() method. Use the public create(...) instead.");
    }
    options->destroy();
}

TEST_F(ExtensionManagerTest, FactoriesThatCreateNothingFail) {
    auto* encoders = new TestEncoderFactory(L"com.example.Encoder");
    auto* decoders = new TestDecoderFactory(L"com.example.Decoder", gnr::CT_TABLE, {L".csv"});
    auto* adaptors = new TestAdaptorFactory(L"com.example.Adaptor", 1.0f);
    // The flags are set before the factories are handed over. From then on their create calls give
    // null instead of an extension.
    encoders->returnNull = decoders->returnNull = adaptors->returnNull = true;
    manager.addFactory(encoders);
    manager.addFactory(decoders);
    manager.addFactory(adaptors);
    const gnr::AttributeMap* options = factorytest::options({L"opt"});
    // A null product is reported with the same status as an unknown id. The two cases can be told
    // apart by the log, which says "Creating ... failed!" here and "Unknown ... id" there.
    try {
        manager.createEncoder(L"com.example.Encoder", options, nullptr);
        ADD_FAILURE();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODER_NOT_FOUND);
    }
    try {
        manager.createDecoder(L"com.example.Decoder");
        ADD_FAILURE();
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_DECODER_NOT_FOUND);
    }
    // For an adaptor the failure is a runtime_error that names both the URI and the chosen
    // factory. It adds no entry to the error log, which is why the list below has only two.
    try {
        manager.createStreamAdaptor(gnrx::URI::create(L"test:x"));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Resolving URI 'test:x': could not create stream adaptor 'com.example.Adaptor'");
    }
    EXPECT_EQ(messages(gnr::LOG_ERROR), (std::vector<std::wstring>{L"Creating encoder 'com.example.Encoder' failed!",
                                                                   L"Creating decoder 'com.example.Decoder' failed!"}));
    options->destroy();
}

TEST_F(ExtensionManagerTest, NothingAcceptingTheUriIsAnInvalidArgument) {
    // This decoder takes ".txt" but gives strings, so a search for a table decoder has to pass it
    // over in spite of the matching extension.
    manager.addFactory(new TestDecoderFactory(L"com.example.Strings", gnr::CT_STRING, {L".txt"}));
    const auto textOf = [](const auto& call) {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            // Copied into a string because the exception, and the text it owns, ends with the
            // handler.
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(textOf([&] { manager.createDecoder(gnr::CT_TABLE, gnrx::URI::create(L"file:/a/b.txt")); }),
              "could not find a decoder which matches content type 'table' and can handle the uri 'file:/a/b.txt'");
    EXPECT_EQ(textOf([&] { manager.createStreamAdaptor(gnrx::URI::create(L"file:/a/b.txt")); }),
              "could not find a stream adaptor which can handle the scheme or uri: 'file:/a/b.txt'");
    EXPECT_EQ(textOf([&] { manager.createResolveMapProvider(gnrx::URI::create(L"file:/a/b.rpk")); }),
              "could not find a resolve map provider which can handle the scheme or uri: 'file:/a/b.rpk'");
    // The one that accepts gives a decoder.
    EXPECT_NE(manager.createDecoder(gnr::CT_STRING, gnrx::URI::create(L"file:/a/b.txt")), nullptr);
}

TEST_F(ExtensionManagerTest, ListingShowsEveryFactoryAndCollectsEmbeddedResourceExtensions) {
    // The two flagged extensions are the ones expected in the collected set, with ".ABC"
    // lower-cased to ".abc". ".xyz" of the next factory stays out because that factory is not
    // flagged.
    manager.addFactory(new TestDecoderFactory(L"com.example.Embedded", gnr::CT_GEOMETRY, {L".ABC", L".def"},
                                              gnrx::DecoderFactory::HAS_EMBEDDED_RESOURCES));
    manager.addFactory(new TestDecoderFactory(L"com.example.Plain", gnr::CT_GEOMETRY, {L".xyz"}));
    manager.addFactory(new TestAdaptorFactory(L"com.example.Merit", 2.5f));
    // Even with no libraries to load this call has work to do: it brings in the SRB decoder and
    // writes the listing, so it comes after the factories that should appear there.
    manager.addExtensionLibraries(nullptr, 0);

    const std::vector<std::wstring> info = messages(gnr::LOG_INFO);
    // Rows follow the ids and not the registration order, which is why Merit stands before Plain
    // though it was added later. Ids are padded so that the merits line up, and merits have one
    // decimal. The whole list is compared, so any further message at info level breaks this test.
    const std::vector<std::wstring> expected = {
        L"Available Extensions:",
        L"    com.example.Embedded                          (1.0) decodes com.example.Embedded",
        L"    com.example.Merit                             (2.5) com.example.Merit",
        L"    com.example.Plain                             (1.0) decodes com.example.Plain",
        L"    com.velk.gnr.core.SRBDecoder                  (1.0) SRB Byte Stream Reader",
    };
    EXPECT_EQ(info, expected);
    EXPECT_EQ(manager.embeddedResourceExtensions(), (std::set<std::wstring>{L".abc", L".def"}));
    std::vector<std::wstring> decoders;
    manager.listDecoderIds(decoders);
    EXPECT_NE(std::find(decoders.begin(), decoders.end(), L"com.velk.gnr.core.SRBDecoder"), decoders.end());
}

TEST_F(ExtensionManagerTest, CompiledRuleDecoderAcceptsItsExtensionsAndRefusesATruncatedFile) {
    manager.addExtensionLibraries(nullptr, 0);
    // The mixed case in "r.cLass" is deliberate: it has to match the known extension ".class".
    const std::shared_ptr<gnrx::Decoder> decoder =
        manager.createDecoder(gnr::CT_SRB, gnrx::URI::create(L"file:/r.cLass"));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->getContentType(), gnr::CT_SRB);
    const gnr::DecoderInfo* info = manager.createDecoderInfo(L"com.velk.gnr.core.SRBDecoder");
    EXPECT_STREQ(info->getName(), L"SRB Decoder");
    EXPECT_STREQ(info->getExtensions(), L".srb;.class;");
    EXPECT_FALSE(info->canHandleEmbeddedResources());
    info->destroy();
    std::vector<std::shared_ptr<gnrx::Content>> results;
    // The stream ends after four bytes, so the decoder has nothing further to read. It must report
    // this as a StatusException and add no content to the results.
    std::istringstream stream("\xCA\xFE\xBA\xBE");
    std::wstring warnings;
    EXPECT_THROW(decoder->decode(results, stream, nullptr, L"r.class", nullptr, warnings), gnrx::StatusException);
    EXPECT_TRUE(results.empty());
}

TEST(ExtensionManagerLifetime, DeletesEveryFactoryOnceIncludingReplacedOnes) {
    // Lives outside the block because the factories hold its address and report to it while the
    // manager is being destroyed.
    Deaths deaths;
    {
        core::ExtensionManagerImpl manager;
        // Both share one id, so the second takes the place of the first, and adding the first
        // again displaces the second.
        auto* first = new TestAdaptorFactory(L"com.example.Same", 1.0f, L"test", &deaths);
        auto* second = new TestAdaptorFactory(L"com.example.Same", 1.0f, L"test", &deaths);
        manager.addFactory(first);
        manager.addFactory(second);
        manager.addFactory(first); // back again: registered, so deleted only once
        manager.addFactory(new TestEncoderFactory(L"com.example.Other", {L"opt"}, &deaths));
        manager.addFactory(new TestDecoderFactory(L"com.example.Decoder", gnr::CT_TABLE, {L".csv"},
                                                  gnrx::DecoderFactory::NO_EMBEDDED_RESOURCES, &deaths));
        // Being replaced does not delete a factory. The manager holds on to it until its own end,
        // which is what makes adding the first one again legal.
        EXPECT_EQ(deaths.count, 0);
    }
    // Five addFactory() calls but four objects: first, second, the encoder factory and the decoder
    // factory. A count of 5 would mean that first was deleted twice, and 3 that a replaced one
    // leaked.
    EXPECT_EQ(deaths.count, 4);
}

TEST(ExtensionManagerLifetime, DestructionClearsTheInstanceOnlyWhileItIsThisManager) {
    // Both managers are on the heap so that the test decides when each one ends; setInstance()
    // does not delete the one it replaces.
    auto* older = new core::ExtensionManagerImpl();
    gnrx::ExtensionManager::setInstance(older);
    EXPECT_EQ(gnrx::ExtensionManager::instance(), older);
    auto* newer = new core::ExtensionManagerImpl();
    gnrx::ExtensionManager::setInstance(newer);
    // The older manager is no longer the instance, so its destructor must leave the newer one in
    // place.
    delete older;
    EXPECT_EQ(gnrx::ExtensionManager::instance(), newer);
    // This one is the current instance. Unless its destructor cleared the entry, instance() would
    // return a dangling pointer.
    delete newer;
    EXPECT_EQ(gnrx::ExtensionManager::instance(), nullptr);
}

TEST(ExtensionManagerLifetime, NullFactoryIsRefused) {
    core::ExtensionManagerImpl manager;
    // Refused at registration, so later searches never meet a null entry.
    EXPECT_THROW(manager.addFactory(nullptr), std::invalid_argument);
}

} // namespace

namespace {

// An adaptor and a provider that fail with the standard exception a test gives.
using Thrower = void (*)();
// The exception leaves from createStream(), not from the constructor, so creating the adaptor
// succeeds and the failure comes only when it is used.
class ThrowingAdaptor final : public gnrx::StreamAdaptor {
public:
    explicit ThrowingAdaptor(Thrower thrower) : mThrower(thrower) {}
    std::istream* createStream(gnrx::URIPtr) const override {
        mThrower();
        // Reached only if the function returns without throwing; it is there to complete the
        // signature.
        return nullptr;
    }
    void destroyStream(std::istream* stream) const override { delete stream; }

private:
    Thrower mThrower;
};

// Counterpart of ThrowingAdaptor: it is created normally and fails in createResolveMap().
class ThrowingProvider final : public gnrx::ResolveMapProvider {
public:
    explicit ThrowingProvider(Thrower thrower) : mThrower(thrower) {}
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr) const override {
        mThrower();
        return nullptr;
    }

private:
    Thrower mThrower;
};

// Base is the factory interface and supplies merit and types; Product is the class that create()
// builds with the given function. One template thus serves both adaptors and providers.
template <typename Base, typename Product> class ThrowingFactory final : public Base {
public:
    ThrowingFactory(std::wstring id, Thrower thrower) : mID(std::move(id)), mThrower(thrower) {}
    gnrx::Extension* create() const override { return new Product(mThrower); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mID; }
    const std::wstring& getDescription() const override { return mID; }
    // Limits the factory to the scheme of the test's own URI, "throws:/x".
    bool canHandleURI(gnrx::URIPtr uri) const override { return uri->getScheme() == L"throws"; }

private:
    std::wstring mID;
    Thrower mThrower;
};

// Whatever standard exception an adaptor or provider throws, the manager's callers see a status.
TEST(ExtensionManagerGuards, AdaptorAndProviderFailuresLeaveAsStatuses) {
    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing and
        // so convert to it.
        Thrower thrower;
        gnr::Status status;
        std::string text;
    };
    // The expected mapping: invalid_argument and runtime_error become the unspecified error and
    // keep their text, bad_alloc becomes out of memory, and a StatusException keeps the status it
    // already had.
    const Case cases[] = {
        {[] { throw std::invalid_argument("cannot parse memory URI"); }, gnr::STATUS_UNSPECIFIED_ERROR,
         "cannot parse memory URI"},
        {[] { throw std::runtime_error("error while reading 7zip archive"); }, gnr::STATUS_UNSPECIFIED_ERROR,
         "error while reading 7zip archive"},
        {[] { throw std::bad_alloc(); }, gnr::STATUS_OUT_OF_MEM, ""},
        {[] { throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "as it was"); }, gnr::STATUS_ILLEGAL_VALUE,
         "as it was"},
    };
    const gnrx::URIPtr uri = gnrx::URI::create(L"throws:/x");
    for (const Case& c : cases) {
        // A new manager for each row, because the ids "a" and "p" are the same in all of them.
        core::ExtensionManagerImpl manager;
        manager.addFactory(new ThrowingFactory<gnrx::StreamAdaptorFactory, ThrowingAdaptor>(L"a", c.thrower));
        manager.addFactory(new ThrowingFactory<gnrx::ResolveMapProviderFactory, ThrowingProvider>(L"p", c.thrower));
        // Catches nothing but StatusException. A standard exception that got through untranslated
        // would leave the handler and fail the test, so the translation itself is covered.
        const auto check = [&](const std::function<void()>& call) {
            try {
                call();
                ADD_FAILURE() << "no exception";
            } catch (const gnrx::StatusException& e) {
                EXPECT_EQ(e.getStatus(), c.status);
                // Searches for the text instead of comparing it, which leaves room for wording
                // around the original message.
                EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
            }
        };
        // The adaptor's own createStream() throws the raw exception, yet a status has to arrive
        // here. The object that the manager returns must therefore translate on the way out and
        // cannot be the bare product. The temporary pointer keeps it alive until the end of the
        // statement.
        check([&] { manager.createStreamAdaptor(uri)->createStream(uri); });
        check([&] { manager.createResolveMapProvider(uri)->createResolveMap(uri); });
    }
}

} // namespace
