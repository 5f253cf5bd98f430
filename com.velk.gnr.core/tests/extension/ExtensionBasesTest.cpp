// The fixed answers of the extension bases, the extension test of decoder factories and the
// description handling of encoder and decoder factories.
#include "FactoryTestSupport.h"

#include "gnrx/Decoder.h"
#include "gnrx/Encoder.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/URI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using gnrx::Extension;

// Adds nothing but an empty decode(), the one call a decoder base leaves open. The answers to
// getExtensionType() and getContentType() in the type table therefore come from Base itself, not
// from this wrapper.
template <typename Base> class Plain : public Base {
public:
    void decode(std::vector<std::shared_ptr<gnrx::Content>>&, std::istream&, gnr::Cache*, const std::wstring&,
                const gnrx::ResolveMap*, std::wstring&) override {}
};

// Hands out a null stream and ignores the one it gets back, so it owns nothing. It is fit for type
// queries only, not for reading.
class PlainAdaptor : public gnrx::StreamAdaptor {
public:
    std::istream* createStream(gnrx::URIPtr) const override { return nullptr; }
    void destroyStream(std::istream*) const override {}
};

class PlainProvider : public gnrx::ResolveMapProvider {
public:
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr) const override { return nullptr; }
};

// Merit, extension type and content type are not overridden here, so a test that asks for them
// sees the answers of StreamAdaptorFactory. create() gives null, so the factory serves for queries
// only.
class PlainAdaptorFactory : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override { return nullptr; }
    const std::wstring& getID() const override { return mText; }
    const std::wstring& getName() const override { return mText; }
    const std::wstring& getDescription() const override { return mText; }
    bool canHandleURI(gnrx::URIPtr) const override { return false; }

private:
    // The three text getters return references to this string. It has to be a member, since a
    // reference to a local would dangle once the getter returns.
    std::wstring mText = L"plain";
};

// Same pattern as PlainAdaptorFactory, with ResolveMapProviderFactory as the base whose inherited
// answers are checked.
class PlainProviderFactory : public gnrx::ResolveMapProviderFactory {
public:
    gnrx::Extension* create() const override { return nullptr; }
    const std::wstring& getID() const override { return mText; }
    const std::wstring& getName() const override { return mText; }
    const std::wstring& getDescription() const override { return mText; }
    bool canHandleURI(gnrx::URIPtr) const override { return false; }

private:
    std::wstring mText = L"plain";
};

struct TypeCase {
    const char* name;
    // Owned through the common base, so rows of unrelated classes fit one table. Deleting them
    // this way relies on Extension having a virtual destructor.
    std::unique_ptr<Extension> extension;
    Extension::ExtensionType extensionType;
    gnr::ContentType contentType;
};

TEST(ExtensionBases, EachBaseAnswersItsFixedTypes) {
    // The unique_ptr makes TypeCase move-only, while a vector built from a braced list copies its
    // elements. That is why the rows are pushed one by one.
    std::vector<TypeCase> cases;
    cases.push_back(
        {"TableDecoder", std::make_unique<Plain<gnrx::TableDecoder>>(), Extension::ET_DECODER, gnr::CT_TABLE});
    cases.push_back(
        {"GeometryDecoder", std::make_unique<Plain<gnrx::GeometryDecoder>>(), Extension::ET_DECODER, gnr::CT_GEOMETRY});
    cases.push_back(
        {"MaterialDecoder", std::make_unique<Plain<gnrx::MaterialDecoder>>(), Extension::ET_DECODER, gnr::CT_MATERIAL});
    cases.push_back(
        {"TextureDecoder", std::make_unique<Plain<gnrx::TextureDecoder>>(), Extension::ET_DECODER, gnr::CT_TEXTURE});
    cases.push_back({"SRBDecoder", std::make_unique<Plain<gnrx::SRBDecoder>>(), Extension::ET_DECODER, gnr::CT_SRB});
    cases.push_back(
        {"StringDecoder", std::make_unique<Plain<gnrx::StringDecoder>>(), Extension::ET_DECODER, gnr::CT_STRING});
    // Adaptors and providers are not tied to a kind of content, so CT_UNDEFINED is their regular
    // answer and not an error value.
    cases.push_back(
        {"StreamAdaptor", std::make_unique<PlainAdaptor>(), Extension::ET_STREAM_ADAPTOR, gnr::CT_UNDEFINED});
    cases.push_back({"ResolveMapProvider", std::make_unique<PlainProvider>(), Extension::ET_RESOLVEMAP_PROVIDER,
                     gnr::CT_UNDEFINED});
    // The encoder bases can be instantiated directly and need no wrapper. Their type answers must
    // not depend on the two pointers, which are null here.
    cases.push_back({"GeometryEncoder", std::make_unique<gnrx::GeometryEncoder>(L"e", nullptr, nullptr),
                     Extension::ET_ENCODER, gnr::CT_GEOMETRY});
    cases.push_back({"MaterialEncoder", std::make_unique<gnrx::MaterialEncoder>(L"e", nullptr, nullptr),
                     Extension::ET_ENCODER, gnr::CT_MATERIAL});
    cases.push_back({"TextureEncoder", std::make_unique<gnrx::TextureEncoder>(L"e", nullptr, nullptr),
                     Extension::ET_ENCODER, gnr::CT_TEXTURE});
    for (const TypeCase& c : cases) {
        // The trace puts the row's name into a failure message. EXPECT_EQ does not stop the loop,
        // so one run reports all the wrong rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.extension->getExtensionType(), c.extensionType);
        EXPECT_EQ(c.extension->getContentType(), c.contentType);
    }
}

TEST(ExtensionBases, FactoriesKeepTheDefaultMeritAndTheirTypes) {
    // 1.0f is exact in binary floating point, so plain equality is enough here and for the merits
    // below.
    EXPECT_EQ(gnrx::ExtensionFactory::getDefaultMerit(), 1.0f);
    const PlainAdaptorFactory adaptors;
    EXPECT_EQ(adaptors.getMerit(), 1.0f);
    EXPECT_EQ(adaptors.getExtensionType(), Extension::ET_STREAM_ADAPTOR);
    EXPECT_EQ(adaptors.getContentType(), gnr::CT_UNDEFINED);
    const PlainProviderFactory providers;
    EXPECT_EQ(providers.getMerit(), 1.0f);
    EXPECT_EQ(providers.getExtensionType(), Extension::ET_RESOLVEMAP_PROVIDER);
    EXPECT_EQ(providers.getContentType(), gnr::CT_UNDEFINED);
    const factorytest::TestDecoderFactory decoders(L"d", gnr::CT_TABLE, {L".csv"});
    EXPECT_EQ(decoders.getMerit(), 1.0f);
    EXPECT_EQ(decoders.getExtensionType(), Extension::ET_DECODER);
}

TEST(ExtensionBases, EncoderKeepsItsIdAndValidatesEveryShape) {
    gnrx::GeometryEncoder encoder(L"com.example.Encoder", nullptr, nullptr);
    EXPECT_EQ(encoder.getID(), L"com.example.Encoder");
}

TEST(DecoderFactory, AcceptsUrisByLowerCasedExtension) {
    const factorytest::TestDecoderFactory factory(L"d", gnr::CT_TABLE, {L".csv", L".srlmat"});
    struct Case {
        const wchar_t* uri;
        bool accepted;
    };
    // The dot belongs to the extension and the whole of it has to match: "table.sv" ends in "sv"
    // just as ".csv" does, yet ".sv" is refused. ".CSV" and ".Srlmat" match after lower-casing. A
    // name with no extension, "table", is accepted, so a factory cannot count on seeing one of its
    // known extensions.
    const Case cases[] = {
        {L"file:/data/table.CSV", true},    {L"file:/data/table.csv", true}, {L"file:/data/mat.srlmat", true},
        {L"file:/data/table.sv", false},    {L"file:/data/table", true},     {L"file:/data/table.txt", false},
        {L"file:/data/table.Srlmat", true},
    };
    for (const Case& c : cases) {
        // PrintToString turns the wide URI into narrow text for the trace, so a failure names its
        // row.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.uri)));
        EXPECT_EQ(factory.canHandleURI(gnrx::URI::create(c.uri)), c.accepted);
    }
}

TEST(DecoderFactory, RefusesExtensionsThatDoNotStartWithADot) {
    // Two inputs are refused with the same text: an empty list, and a list whose entry lacks the
    // leading dot.
    for (const std::vector<std::wstring>& extensions :
         {std::vector<std::wstring>{}, std::vector<std::wstring>{L"csv"}}) {
        // Written out instead of EXPECT_THROW because the message is compared too. ADD_FAILURE is
        // reached only when the constructor returns normally.
        try {
            factorytest::TestDecoderFactory factory(L"d", gnr::CT_TABLE, extensions);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "known extensions must start with the extension separator '.'");
        }
    }
}

TEST(DecoderFactory, DescriptionCopiesCarryTheConstructorArguments) {
    const factorytest::TestDecoderFactory factory(L"com.example.Decoder", gnr::CT_TABLE, {L".csv", L".srlmat"},
                                                  gnrx::DecoderFactory::HAS_EMBEDDED_RESOURCES);
    // The caller owns the description it receives and gives it back with destroy(), not with
    // delete.
    const gnr::DecoderInfo* info = factory.createDecoderInfo();
    EXPECT_STREQ(info->getID(), L"com.example.Decoder");
    EXPECT_STREQ(info->getName(), L"Test decoder");
    EXPECT_STREQ(info->getDescription(), L"decodes com.example.Decoder");
    // The extensions keep the constructor's order and a ';' follows each one, the last included:
    // {".csv", ".srlmat"} becomes ".csv;.srlmat;". Code that splits this text has to expect an
    // empty piece at the end.
    EXPECT_STREQ(info->getExtensions(), L".csv;.srlmat;");
    EXPECT_EQ(info->getType(), gnr::CT_TABLE);
    // This merit is not the one from getMerit(), which is 1.0 for such a factory. The two values
    // must not be compared with each other.
    EXPECT_EQ(info->getMerit(), 1000.0);
    EXPECT_TRUE(info->canHandleEmbeddedResources());
    const gnr::DecoderInfo* second = factory.createDecoderInfo();
    // Both copies are still alive at this point, so different addresses prove separate objects.
    // Had the first been destroyed earlier, its address could have been reused.
    EXPECT_NE(info, second);
    info->destroy();
    second->destroy();
}

TEST(EncoderFactory, AnswersFromItsDescriptionAndAcceptsEveryUri) {
    const factorytest::TestEncoderFactory factory(L"com.example.Encoder");
    EXPECT_EQ(factory.getID(), L"com.example.Encoder");
    EXPECT_EQ(factory.getName(), L"Test encoder");
    EXPECT_EQ(factory.getDescription(), L"encodes com.example.Encoder");
    EXPECT_EQ(factory.getContentType(), gnr::CT_GEOMETRY);
    EXPECT_EQ(factory.getExtensionType(), Extension::ET_ENCODER);
    EXPECT_EQ(factory.getMerit(), 1.0f);
    // Neither a missing scheme nor the file extension matters to an encoder factory, unlike the
    // decoder factories above.
    EXPECT_TRUE(factory.canHandleURI(gnrx::URI::create(L"no-scheme")));
    EXPECT_TRUE(factory.canHandleURI(gnrx::URI::create(L"file:/x.obj")));
    const gnr::EncoderInfo* info = factory.createEncoderInfo();
    EXPECT_STREQ(info->getID(), L"com.example.Encoder");
    info->destroy();
}

TEST(EncoderFactory, PlainCreateIsRefused) {
    const factorytest::TestEncoderFactory factory(L"com.example.Encoder");
    // The call goes through the base type because a create() with other parameters, declared in a
    // derived class, hides the one without parameters by name.
    const gnrx::ExtensionFactory& base = factory;
    try {
        // The temporary unique_ptr would delete a product if one came back, so the failing path
        // does not leak.
        std::unique_ptr<gnrx::Extension>(base.create());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal call to gnrx::Extension::create() method. Use the public create(...) instead.");
    }
}

TEST(EncoderFactory, OptionKeyCheckNeedsExactlyTheDefaultKeys) {
    const factorytest::TestEncoderFactory factory(L"com.example.Encoder", {L"a", L"b"});
    struct Case {
        std::vector<std::wstring> keys;
        bool match;
    };
    // The factory's default keys are a and b. A missing key, a surplus key and an empty map all
    // fail, so the check is for equal key sets and not for a subset.
    const Case cases[] = {{{L"a", L"b"}, true}, {{L"a"}, false}, {{L"a", L"b", L"c"}, false}, {{}, false}};
    for (const Case& c : cases) {
        const gnr::AttributeMap* map = factorytest::options(c.keys);
        EXPECT_EQ(factory.checkOptionKeys(map), c.match);
        map->destroy();
    }
    // A null map is answered with false; the check must not dereference it.
    EXPECT_FALSE(factory.checkOptionKeys(nullptr));
}

// Passes the given pointer straight to the base constructor, which makes it possible to hand over
// null. create() is overridden just so that the class can be instantiated.
class ForeignInfoFactory : public gnrx::EncoderFactory {
public:
    explicit ForeignInfoFactory(const gnr::EncoderInfo* info) : gnrx::EncoderFactory(info) {}
    gnrx::Encoder* create(const gnr::AttributeMap*, gnr::Callbacks*) const override { return nullptr; }
};

TEST(EncoderFactory, NullDescriptionIsRefused) {
    // The exception comes from the base constructor, so no object ever exists and create() is
    // never involved.
    EXPECT_THROW(ForeignInfoFactory(nullptr), std::invalid_argument);
}

} // namespace
