/*
 * Implements the factories of the shape-buffer decoder, resolve-map provider and stream adaptor.
 * Names and descriptions come from file-local functions, the ids from constants in the header. The
 * factories hang together through URIs: the provider factory accepts a shape buffer by its
 * extension, its provider lists the embedded textures as composite URIs of the scheme SHP_SCHEME,
 * and the adaptor factory accepts those.
 */
#include "shapebuffer/ShapeBufferFactories.h"

#include "shapebuffer/ShapeBufferAdaptor.h"
#include "shapebuffer/ShapeBufferDecoder.h"
#include "shapebuffer/ShapeBufferResolveMapProvider.h"

#include "Icons.h"

#include <vector>

namespace {

// Function-local statics are built on the first call and live until exit, so the getters can
// return references to them, and they are ready whenever a factory is constructed. The other text
// functions work the same way.
const std::wstring& decoderName() {
    static const std::wstring text = L"Velk Shape Buffer Decoder";
    return text;
}
const std::wstring& decoderDescription() {
    static const std::wstring text = L"Reads Velk shape buffer geometry (only extended MultiPatch buffer).";
    return text;
}
const std::wstring& providerName() {
    static const std::wstring text = L"Shape Buffer ResolveMap Provider";
    return text;
}
const std::wstring& providerDescription() {
    static const std::wstring text = L"Enumerates embedded textures in MultiPatch Shape Buffers.";
    return text;
}
const std::wstring& adaptorName() {
    static const std::wstring text = L"Shape Buffer Stream Adaptor";
    return text;
}
const std::wstring& adaptorDescription() {
    static const std::wstring text = L"Resolves URIs within Shape Buffers.";
    return text;
}

} // namespace

// The base class gets the same id, name and description that the getters below return, so a change
// of the shared functions or constants reaches both.
ShapeBufferDecoderFactory::ShapeBufferDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_GEOMETRY, shapebuffer::DECODER_ID, decoderName(), decoderDescription(),
                           gnrx::FileExtensions(std::vector<std::wstring>{shapebuffer::EXTENSION_SHAPEBUFFER,
                                                                          shapebuffer::EXTENSION_MULTIPATCH}),
                           codecs::ICON_LERC_DXT_SHAPEBUFFER, HAS_EMBEDDED_RESOURCES) {}

// Each call allocates a new decoder and hands the raw pointer to the caller; the factory keeps no
// record of it.
gnrx::Extension* ShapeBufferDecoderFactory::create() const {
    return new ShapeBufferDecoder;
}
const std::wstring& ShapeBufferDecoderFactory::getID() const {
    return shapebuffer::DECODER_ID;
}
const std::wstring& ShapeBufferDecoderFactory::getName() const {
    return decoderName();
}
const std::wstring& ShapeBufferDecoderFactory::getDescription() const {
    return decoderDescription();
}

gnrx::Extension* ShapeBufferResolveMapProviderFactory::create() const {
    return new ShapeBufferResolveMapProvider;
}
const std::wstring& ShapeBufferResolveMapProviderFactory::getID() const {
    return shapebuffer::PROVIDER_ID;
}
const std::wstring& ShapeBufferResolveMapProviderFactory::getName() const {
    return providerName();
}
const std::wstring& ShapeBufferResolveMapProviderFactory::getDescription() const {
    return providerDescription();
}
// A null URI is refused, not an error. The comparison includes the dot, so .shapebuffer matches
// while .SHAPEBUFFER does not.
bool ShapeBufferResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    if (uri == nullptr)
        return false;
    const std::wstring& extension = uri->getExtension();
    return extension == shapebuffer::EXTENSION_SHAPEBUFFER || extension == shapebuffer::EXTENSION_MULTIPATCH;
}

gnrx::Extension* ShapeBufferAdaptorFactory::create() const {
    return new ShapeBufferAdaptor;
}
const std::wstring& ShapeBufferAdaptorFactory::getID() const {
    return shapebuffer::ADAPTOR_ID;
}
const std::wstring& ShapeBufferAdaptorFactory::getName() const {
    return adaptorName();
}
const std::wstring& ShapeBufferAdaptorFactory::getDescription() const {
    return adaptorDescription();
}
// The null test has to come first, as the other two dereference the URI. A plain file URI of a
// shape buffer is refused here because it is not composite.
bool ShapeBufferAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri != nullptr && uri->isComposite() && uri->getScheme() == shapebuffer::SHP_SCHEME;
}

namespace shapebuffer {

gnrx::ExtensionFactory* makeDecoderFactory() {
    return new ShapeBufferDecoderFactory;
}
gnrx::ExtensionFactory* makeResolveMapProviderFactory() {
    return new ShapeBufferResolveMapProviderFactory;
}
gnrx::ExtensionFactory* makeAdaptorFactory() {
    return new ShapeBufferAdaptorFactory;
}

} // namespace shapebuffer
