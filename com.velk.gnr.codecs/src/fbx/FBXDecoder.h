#pragma once

// The FBX geometry decoder (".fbx", binary 7.x and ASCII) and its factory: the file is read
// through the FBX layer from the runtime's stream, converted to metres and Y up, and turned into
// one geometry by FBXSceneImporter. Textures named like embedded media resolve through the "fbx"
// resolve map (FBXEmbeddedMedia.h), so the factory declares embedded resources.

#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"

#include <string>

class FBXDecoder : public gnrx::GeometryDecoder {
public:
    FBXDecoder();
    ~FBXDecoder() override;

    // Appends one geometry. A stream the layer cannot read (no FBX data, truncated, 2 GiB or
    // more) throws std::runtime_error "FBXDecoder exception occurred: '...'; uri = <uri>" and
    // leaves `results` alone. `warnings` is replaced by the scene's messages, one per line.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

class FBXDecoderFactory : public gnrx::DecoderFactory {
public:
    FBXDecoderFactory();
    ~FBXDecoderFactory() override;

    gnrx::Extension* create() const override; // a new FBXDecoder
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override; // CT_GEOMETRY
};

namespace fbx {

inline constexpr const wchar_t* DECODER_ID = L"com.velk.gnr.codecs.FBXDecoder";
inline constexpr const wchar_t* DECODER_NAME = L"Autodesk FBX Decoder";
inline constexpr const wchar_t* DECODER_DESCRIPTION = L"Decodes geometry in the Autodesk Filmbox (FBX) format.";

// The name of the folder below the temporary directory that the decode reserves for extracted
// media: "%%%%-%%%%-%%%%-%%%%", each "%" a random hexadecimal digit.
std::string makeExtractionFolderName();

// The registration row's maker.
gnrx::ExtensionFactory* makeDecoderFactory();

} // namespace fbx
