#pragma once

// The glTF 2.0 geometry decoder (".glb" and ".gltf") and its factory.

#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"

#include <string>

class GLTFDecoder : public gnrx::GeometryDecoder {
public:
    GLTFDecoder();
    ~GLTFDecoder() override;

    // One geometry of one mesh per placed triangle primitive; every failure is thrown and leaves
    // `results` alone. Recoverable problems are appended to `warnings`, each with a line break.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

class GLTFDecoderFactory : public gnrx::DecoderFactory {
public:
    GLTFDecoderFactory();
    ~GLTFDecoderFactory() override;

    gnrx::Extension* create() const override; // a new GLTFDecoder
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override; // CT_GEOMETRY
};

namespace gltf {

inline constexpr const wchar_t* DECODER_ID = L"com.velk.gnr.codecs.GLTFDecoder";
inline constexpr const wchar_t* DECODER_NAME = L"Khronos glTF Decoder";
inline constexpr const wchar_t* DECODER_DESCRIPTION = L"Decodes geometry from the glTF format.";

// The registration row's maker.
gnrx::ExtensionFactory* makeDecoderFactory();

} // namespace gltf
