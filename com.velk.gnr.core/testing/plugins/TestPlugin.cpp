// A configurable test extension library. Compile definitions choose what it registers:
//   PLUGIN_TAG          name in its event lines (a narrow string literal)
//   PLUGIN_KIND         0 an encoder factory, 1 a decoder factory, 2 a stream adaptor factory
//   PLUGIN_ID           the factory id (a wide string literal)
//   PLUGIN_SCHEME       the URI scheme its stream adaptor accepts (kind 2)
//   PLUGIN_MINOR        the minor version it answers (7 unless given)
//   PLUGIN_THROWS       registration throws after the factory was added
//   PLUGIN_USES_HELPER  the factory description comes from libhelper.so
#include "PluginEvents.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/DecoderFactory.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionLibraryExports.h"
#include "gnrx/StreamAdaptor.h"

#include <sstream>
#include <stdexcept>
#include <string>

#ifndef PLUGIN_MINOR
#define PLUGIN_MINOR 7
#endif

#ifdef PLUGIN_USES_HELPER
extern "C" const wchar_t* gnrTestHelperDescription();
#endif

namespace {

std::wstring description() {
#ifdef PLUGIN_USES_HELPER
    return gnrTestHelperDescription();
#else
    return L"test plug-in "
           L"" PLUGIN_ID;
#endif
}

#if PLUGIN_KIND == 0

class TestEncoder final : public gnrx::GeometryEncoder {
public:
    using gnrx::GeometryEncoder::GeometryEncoder;
};

const gnr::EncoderInfo* encoderInfo() {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(gnr::CT_GEOMETRY);
    builder.setID(PLUGIN_ID);
    builder.setName(L"Test encoder");
    builder.setDescription(description());
    gnr::AttributeMapBuilder* options = gnr::AttributeMapBuilder::create();
    options->setInt(L"opt", 1);
    builder.setDefaultOptions(options->createAttributeMap());
    options->destroy();
    return builder.create();
}

class TestFactory final : public gnrx::EncoderFactory {
public:
    TestFactory() : gnrx::EncoderFactory(encoderInfo()) {}
    ~TestFactory() override { pluginEvent(PLUGIN_TAG, "factory deleted"); }
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new TestEncoder(getID(), options, callbacks);
    }
};

#elif PLUGIN_KIND == 1

class TestDecoder final : public gnrx::GeometryDecoder {
public:
    ~TestDecoder() override { pluginEvent(PLUGIN_TAG, "decoder deleted"); }
    void decode(std::vector<std::shared_ptr<gnrx::Content>>&, std::istream&, gnr::Cache*, const std::wstring&,
                const gnrx::ResolveMap*, std::wstring& warnings) override {
        warnings += L"" PLUGIN_TAG;
    }
};

class TestFactory final : public gnrx::DecoderFactory {
public:
    TestFactory()
        : gnrx::DecoderFactory(gnr::CT_GEOMETRY, PLUGIN_ID, L"Test decoder", description(),
                               gnrx::FileExtensions(std::wstring(L".test")), nullptr, NO_EMBEDDED_RESOURCES),
          mID(PLUGIN_ID), mDescription(description()) {}
    ~TestFactory() override { pluginEvent(PLUGIN_TAG, "factory deleted"); }
    gnrx::Extension* create() const override { return new TestDecoder(); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    gnr::ContentType getContentType() const override { return gnr::CT_GEOMETRY; }

private:
    std::wstring mID;
    std::wstring mName = L"Test decoder";
    std::wstring mDescription;
};

#else

// Its streams hold the plug-in's tag, so a test sees which adaptor served a URI.
class TestAdaptor final : public gnrx::StreamAdaptor {
public:
    std::istream* createStream(gnrx::URIPtr) const override { return new std::istringstream(PLUGIN_TAG); }
    void destroyStream(std::istream* stream) const override { delete stream; }
};

class TestFactory final : public gnrx::StreamAdaptorFactory {
public:
    ~TestFactory() override { pluginEvent(PLUGIN_TAG, "factory deleted"); }
    gnrx::Extension* create() const override { return new TestAdaptor(); }
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    bool canHandleURI(gnrx::URIPtr uri) const override { return uri->getScheme() == PLUGIN_SCHEME; }

private:
    std::wstring mID = PLUGIN_ID;
    std::wstring mName = L"Test adaptor";
    std::wstring mDescription = description();
};

#endif

__attribute__((destructor)) void onUnload() {
    pluginEvent(PLUGIN_TAG, "unloaded");
}

} // namespace

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    pluginEvent(PLUGIN_TAG, "register");
    // A new object on every registration: the manager deletes what it was given.
    manager->addFactory(new TestFactory());
#ifdef PLUGIN_THROWS
    throw std::runtime_error("registration failed on purpose");
#endif
}

void unregisterExtensionFactories(gnrx::ExtensionManager*) {
    pluginEvent(PLUGIN_TAG, "unregister");
}

int getVersionMajor() {
    return 2;
}

int getVersionMinor() {
    return PLUGIN_MINOR;
}
