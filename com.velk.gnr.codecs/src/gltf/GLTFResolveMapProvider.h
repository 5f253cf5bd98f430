#pragma once

// Lists the images stored in the buffer views of a ".glb" or ".gltf" asset as a resolve map: key
// "img" + image index, value a "gltf" composite URI that names the image's byte range in the GLB
// itself or in the buffer file beside the ".gltf" (GLTFAdaptor serves it).

#include "gltf/GLTFDocument.h"

#include "gnrplugin/DescribedFactory.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/URI.h"

#include <cstdint>
#include <string>

class GLTFResolveMapProvider : public gnrx::ResolveMapProvider {
public:
    GLTFResolveMapProvider() = default;
    ~GLTFResolveMapProvider() override = default;

    // A new map the caller destroys. Images that cannot be served are skipped with a warning (or
    // silently: relative file uris, other data uris). A stream that cannot be opened throws
    // gnrx::StatusException 8, an extension other than ".glb"/".gltf" status 1, a malformed
    // document gltf::invalid_gltf_document, a URI that cannot be made std::invalid_argument.
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override;
};

namespace gltf {

inline const std::wstring PROVIDER_ID = L"com.velk.gnr.codecs.GLTFResolveMapProvider";
inline const std::wstring PROVIDER_NAME = L"ResolveMapProvider for GLTF inline images";
inline const std::wstring PROVIDER_DESCRIPTION = L"Resolves URIs for GLTF embedded data.";

inline constexpr gnrplugin::FactoryDescriptor PROVIDER_FACTORY{PROVIDER_ID, PROVIDER_NAME, PROVIDER_DESCRIPTION};

// "/" offset "/" size "/" name + the extension of the image's MIME type, unencoded; the offset is
// baseOffset + the view's byteOffset in 64 bits.
std::wstring buildResourcePath(const BufferView& view, std::uint64_t baseOffset, const Image& image,
                               const std::wstring& name);

gnrx::ExtensionFactory* makeResolveMapProviderFactory();

} // namespace gltf

// Accepts URIs whose path extension is exactly ".glb" or ".gltf" (case counts), any scheme.
class GLTFResolveMapProviderFactory final
    : public gnrplugin::DescribedFactory<gnrx::ResolveMapProviderFactory, GLTFResolveMapProvider,
                                         gltf::PROVIDER_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};
