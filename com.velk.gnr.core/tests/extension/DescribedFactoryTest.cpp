// The plug-ins' descriptor-driven factory base.
#include "gnrplugin/DescribedFactory.h"

#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// The stream comes from new and goes back through destroyStream, which deletes it; the two methods
// have to stay a matching pair.
class NullAdaptor final : public gnrx::StreamAdaptor {
public:
    std::istream* createStream(gnrx::URIPtr) const override { return new std::istringstream; }
    void destroyStream(std::istream* stream) const override { delete stream; }
};

// Serves as the product type of the second factory; its own method is not called by the tests
// here.
class NullProvider final : public gnrx::ResolveMapProvider {
public:
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr) const override { return nullptr; }
};

// These strings need static storage: constexpr descriptors can refer to them only if their
// addresses are constant, and the first test compares those addresses.
const std::wstring ID = L"test.NullAdaptor";
const std::wstring NAME = L"Null Adaptor";
const std::wstring DESCRIPTION = L"Reads nothing.";

constexpr gnrplugin::FactoryDescriptor PLAIN{ID, NAME, DESCRIPTION};
constexpr gnrplugin::FactoryDescriptor DETAILED{ID, NAME, DESCRIPTION, 2.5f, gnr::CT_TEXTURE, L".a;.b;"};

// The descriptor is a template argument by reference, so it must be an object with static storage,
// and two descriptors give two distinct factory types.
template <class Base, class Product, const gnrplugin::FactoryDescriptor& D>
class AcceptingFactory final : public gnrplugin::DescribedFactory<Base, Product, D> {
public:
    bool canHandleURI(gnrx::URIPtr) const override { return true; }
};

TEST(DescribedFactory, AnswersFromItsDescriptor) {
    const AcceptingFactory<gnrx::StreamAdaptorFactory, NullAdaptor, PLAIN> plain;
    // The texts are the library's constants themselves, not copies.
    EXPECT_EQ(&plain.getID(), &ID);
    EXPECT_EQ(&plain.getName(), &NAME);
    EXPECT_EQ(&plain.getDescription(), &DESCRIPTION);
    // Without merit and content type the base answers: 1.0 and undefined content.
    EXPECT_EQ(plain.getMerit(), 1.0f);
    EXPECT_EQ(plain.getContentType(), gnr::CT_UNDEFINED);
    EXPECT_EQ(plain.getExtensionType(), gnrx::Extension::ET_STREAM_ADAPTOR);

    // A descriptor with merit and content type overrides the answers of the base; the extension
    // type still follows from the factory base, not from the descriptor.
    const AcceptingFactory<gnrx::ResolveMapProviderFactory, NullProvider, DETAILED> detailed;
    EXPECT_EQ(detailed.getMerit(), 2.5f);
    EXPECT_EQ(detailed.getContentType(), gnr::CT_TEXTURE);
    EXPECT_EQ(detailed.getExtensionType(), gnrx::Extension::ET_RESOLVEMAP_PROVIDER);
    EXPECT_EQ(detailed.descriptor().extensions, L".a;.b;");
}

TEST(DescribedFactory, CreatesANewProductEachCall) {
    const AcceptingFactory<gnrx::StreamAdaptorFactory, NullAdaptor, PLAIN> factory;
    // The caller owns what create returns. The first product stays alive while the second is made,
    // so equal addresses could not come from reused memory.
    const std::unique_ptr<gnrx::Extension> first(factory.create());
    const std::unique_ptr<gnrx::Extension> second(factory.create());
    EXPECT_NE(dynamic_cast<NullAdaptor*>(first.get()), nullptr);
    EXPECT_NE(first.get(), second.get());
}

} // namespace
