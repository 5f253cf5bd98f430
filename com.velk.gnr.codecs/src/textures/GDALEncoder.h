#pragma once

// The base of the texture encoders over GDAL: per texture either the source file's bytes (the
// copy path) or the pixels encoded by GDAL (the encode path), written to one output entity
// named by "textureName", as bytes or as a Base64 data URI.

#include "textures/GDALEncodeFunctions.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/Content.h"
#include "gnrx/Encoder.h"
#include "gnrx/Texture.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace GDAL {

class GDALEncoder : public gnrx::TextureEncoder {
public:
    using gnrx::TextureEncoder::TextureEncoder;
    ~GDALEncoder() override;

    // The source file may be written as it is: same size and flip, and the encoder's format.
    virtual bool canCopySource(const gnrx::Texture& texture) const = 0;

protected:
    // Per texture in order: gnrx::StatusException 30 for a null or invalid one (ending the
    // call), else the copy path when canCopySource, else the encode path.
    void encodeTextures(const std::vector<std::shared_ptr<gnrx::Content>>& contents, TargetFormat format,
                        const std::string& mimeType);
    // The source bytes (cut at "alphaMaskOffset"); a source that cannot be read, or an output
    // that cannot be opened, goes to the encode path.
    void copySource(const gnrx::Texture& texture, TargetFormat format, const std::string& mimeType);
    // The pixels encoded by GDAL; gnrx::StatusException 43 when GDAL made no file.
    void encodeAndWrite(const gnrx::Texture& texture, TargetFormat format, const std::string& mimeType);

    // The size and flip test holds and the URI's extension is one of these (case included).
    bool sourceMatches(const gnrx::Texture& texture, std::initializer_list<const wchar_t*> extensions) const;

    // The output callbacks; gnrx::StatusException 27 for callbacks of another kind.
    gnr::SimpleOutputCallbacks* outputCallbacks() const;
    // Writes the bytes, or with "textureBase64" their data URI as text, into the opened entity;
    // a failed write raises gnrx::StatusException with its status.
    void writeOutput(gnr::SimpleOutputCallbacks& out, std::uint64_t handle, const std::uint8_t* bytes, std::size_t size,
                     const std::string& mimeType) const;
};

} // namespace GDAL
