#pragma once

// Opens the "gltf" URIs of GLTFResolveMapProvider: path "/<offset>/<size>/<name>" inside the
// resource that the URI nests (a GLB, or a glTF buffer file). The stream holds exactly those
// bytes; the name is never interpreted.

#include "gnrplugin/DescribedFactory.h"
#include "gnrx/StreamAdaptor.h"

#include <cstdint>
#include <string>

class GLTFAdaptor : public gnrx::StreamAdaptor {
public:
    GLTFAdaptor() = default;
    ~GLTFAdaptor() override = default;

    // A new in-memory binary stream. gnrx::StatusException 30 for a path that names no offset and
    // size (a negative size included), 8 when the outer resource cannot be opened, 12 when the
    // seek fails, 1 when the bytes cannot all be read; each with its error record.
    std::istream* createStream(gnrx::URIPtr uri) const override;
    // Deletes the stream; null is ignored.
    void destroyStream(std::istream* stream) const override;
};

namespace gltf {

inline const std::wstring ADAPTOR_ID = L"com.velk.gnr.adaptors.GLTFAdaptor";
inline const std::wstring ADAPTOR_NAME = L"GLTF Adaptor";
inline const std::wstring ADAPTOR_DESCRIPTION = L"Resolves URIs within a glTF/bin or GLB resource.";
inline const std::wstring EMBEDDED_SCHEME = L"gltf";

inline constexpr gnrplugin::FactoryDescriptor ADAPTOR_FACTORY{ADAPTOR_ID, ADAPTOR_NAME, ADAPTOR_DESCRIPTION};

struct ResourceRange {
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

// The offset and size of a "/<offset>/<size>/<name>" path (runs of "/" separate once), each a
// signed 32-bit decimal. Logs the error and throws gnrx::StatusException 30 otherwise, and for a
// negative size.
ResourceRange parseResourcePath(const std::wstring& path);

gnrx::ExtensionFactory* makeAdaptorFactory();

} // namespace gltf

// Accepts composite URIs whose scheme is exactly "gltf".
class GLTFAdaptorFactory final
    : public gnrplugin::DescribedFactory<gnrx::StreamAdaptorFactory, GLTFAdaptor, gltf::ADAPTOR_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};
