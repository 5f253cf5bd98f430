#pragma once

// Factories of the shape-buffer decoder, resolve-map provider and stream adaptor, and the
// makers their registration rows name.

#include "gnrx/DecoderFactory.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"

#include <string>

class ShapeBufferDecoderFactory : public gnrx::DecoderFactory {
public:
    ShapeBufferDecoderFactory();
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override { return gnr::CT_GEOMETRY; }
};

// Accepts URIs whose extension is exactly ".shapebuffer" or ".multipatch" (case-sensitive).
class ShapeBufferResolveMapProviderFactory : public gnrx::ResolveMapProviderFactory {
public:
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

// Accepts composite URIs whose scheme is exactly "shp".
class ShapeBufferAdaptorFactory : public gnrx::StreamAdaptorFactory {
public:
    gnrx::Extension* create() const override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    bool canHandleURI(gnrx::URIPtr uri) const override;
};

namespace shapebuffer {

inline const std::wstring DECODER_ID = L"com.velk.gnr.codecs.ShapeBufferDecoder";
inline const std::wstring PROVIDER_ID = L"com.velk.gnr.codecs.ShapeBufferResolveMapProvider";
inline const std::wstring ADAPTOR_ID = L"com.velk.gnr.adaptors.ShapeBufferAdaptor";
inline const std::wstring EXTENSION_SHAPEBUFFER = L".shapebuffer";
inline const std::wstring EXTENSION_MULTIPATCH = L".multipatch";

gnrx::ExtensionFactory* makeDecoderFactory();
gnrx::ExtensionFactory* makeResolveMapProviderFactory();
gnrx::ExtensionFactory* makeAdaptorFactory();

} // namespace shapebuffer
