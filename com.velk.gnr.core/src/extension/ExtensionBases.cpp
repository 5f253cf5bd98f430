// Out-of-line members of the extension bases: their virtual tables and type info live once, in
// the runtime library, so dynamic_cast, exceptions and virtual calls work across libraries.
#include "gnrx/Decoder.h"
#include "gnrx/Encoder.h"
#include "gnrx/Extension.h"
#include "gnrx/ExtensionFactory.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"

namespace gnrx {

Extension::Extension() = default;
Extension::~Extension() = default;

ExtensionFactory::ExtensionFactory() = default;
ExtensionFactory::~ExtensionFactory() = default;

float ExtensionFactory::getDefaultMerit() {
    return 1.0f;
}

float ExtensionFactory::getMerit() const {
    return getDefaultMerit();
}

StreamAdaptor::StreamAdaptor() = default;
StreamAdaptor::~StreamAdaptor() = default;

Extension::ExtensionType StreamAdaptor::getExtensionType() const {
    return ET_STREAM_ADAPTOR;
}

gnr::ContentType StreamAdaptor::getContentType() const {
    return gnr::CT_UNDEFINED;
}

StreamAdaptorFactory::StreamAdaptorFactory() = default;
StreamAdaptorFactory::~StreamAdaptorFactory() = default;

gnr::ContentType StreamAdaptorFactory::getContentType() const {
    return gnr::CT_UNDEFINED;
}

Extension::ExtensionType StreamAdaptorFactory::getExtensionType() const {
    return Extension::ET_STREAM_ADAPTOR;
}

ResolveMapProvider::ResolveMapProvider() = default;
ResolveMapProvider::~ResolveMapProvider() = default;

Extension::ExtensionType ResolveMapProvider::getExtensionType() const {
    return ET_RESOLVEMAP_PROVIDER;
}

gnr::ContentType ResolveMapProvider::getContentType() const {
    return gnr::CT_UNDEFINED;
}

ResolveMapProviderFactory::ResolveMapProviderFactory() = default;
ResolveMapProviderFactory::~ResolveMapProviderFactory() = default;

gnr::ContentType ResolveMapProviderFactory::getContentType() const {
    return gnr::CT_UNDEFINED;
}

Extension::ExtensionType ResolveMapProviderFactory::getExtensionType() const {
    return Extension::ET_RESOLVEMAP_PROVIDER;
}

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

Extension::ExtensionType Decoder::getExtensionType() const {
    return ET_DECODER;
}

#define GNR_TYPED_DECODER(Class, type)                                                                                 \
    Class::Class() = default;                                                                                          \
    Class::~Class() = default;                                                                                         \
    gnr::ContentType Class::getContentType() const {                                                                   \
        return type;                                                                                                   \
    }

GNR_TYPED_DECODER(GeometryDecoder, gnr::CT_GEOMETRY)
GNR_TYPED_DECODER(MaterialDecoder, gnr::CT_MATERIAL)
GNR_TYPED_DECODER(TextureDecoder, gnr::CT_TEXTURE)
GNR_TYPED_DECODER(SRBDecoder, gnr::CT_SRB)
GNR_TYPED_DECODER(StringDecoder, gnr::CT_STRING)
GNR_TYPED_DECODER(TableDecoder, gnr::CT_TABLE)

#undef GNR_TYPED_DECODER

Encoder::Encoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : mID(id), mOptions(options), mCallbacks(callbacks) {}

Encoder::~Encoder() = default;

Extension::ExtensionType Encoder::getExtensionType() const {
    return ET_ENCODER;
}

// The texts differ in their blanks on purpose: log readers match them as they are.
void Encoder::init(GenerateContext& /*context*/) {
    LogFormatter(gnr::LOG_WARNING, "detected call to generic gnrx::Encoder::init()!");
}

bool Encoder::validate(GenerateContext& /*context*/, std::size_t /*initialShapeIndex*/) const {
    return true;
}

void Encoder::encode(const std::vector<std::shared_ptr<Content>>& /*contents*/) {
    LogFormatter(gnr::LOG_WARNING, "detected call to generic  gnrx::Encoder::encode()!");
}

void Encoder::encode(GenerateContext& /*context*/, std::size_t /*initialShapeIndex*/) {
    LogFormatter(gnr::LOG_WARNING, "detected call to generic gnrx:: Encoder::encode()!");
}

void Encoder::finish(GenerateContext& /*context*/) {
    LogFormatter(gnr::LOG_WARNING, "detected call to generic  gnrx::Encoder::finish()!");
}

#define GNR_TYPED_ENCODER(Class, type)                                                                                 \
    Class::Class(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)                  \
        : Encoder(id, options, callbacks) {}                                                                           \
    Class::~Class() = default;                                                                                         \
    gnr::ContentType Class::getContentType() const {                                                                   \
        return type;                                                                                                   \
    }

GNR_TYPED_ENCODER(GeometryEncoder, gnr::CT_GEOMETRY)
GNR_TYPED_ENCODER(MaterialEncoder, gnr::CT_MATERIAL)
GNR_TYPED_ENCODER(TextureEncoder, gnr::CT_TEXTURE)

#undef GNR_TYPED_ENCODER

} // namespace gnrx
