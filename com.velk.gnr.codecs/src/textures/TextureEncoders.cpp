/*
 * Implements the encode step of the four texture encoders and says which sources each may copy.
 * PNG and TIFF pass the whole list on to encodeTextures with their format and MIME type, whereas
 * RAW and JPG walk the list themselves.
 */
#include "textures/TextureEncoders.h"

#include "textures/LosslessJPEG.h"

#include "gnrx/StatusException.h"

void PNGEncoder::encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) {
    encodeTextures(contents, GDAL::TargetFormat::PNG, "image/png");
}

bool PNGEncoder::canCopySource(const gnrx::Texture& texture) const {
    return sourceMatches(texture, {L".png"});
}

void TIFFEncoder::encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) {
    encodeTextures(contents, GDAL::TargetFormat::TIFF, "image/tiff");
}

bool TIFFEncoder::canCopySource(const gnrx::Texture& texture) const {
    return sourceMatches(texture, {L".tif", L".tiff"});
}

void RAWEncoder::encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) {
    for (const std::shared_ptr<gnrx::Content>& content : contents) {
        const auto* texture = dynamic_cast<const gnrx::Texture*>(content.get());
        // The cast gives null for a null element as well as for content that is no texture. The
        // check runs per element, so textures ahead of a bad one have already been handled when it
        // throws.
        if (texture == nullptr || texture->getBufferSize() == 0 || texture->getBuffer() == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
        encodeAndWrite(*texture, GDAL::TargetFormat::RAW, "image/RAW");
    }
}

bool RAWEncoder::canCopySource(const gnrx::Texture& /*texture*/) const {
    return false;
}

void JPGEncoder::encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) {
    for (const std::shared_ptr<gnrx::Content>& content : contents) {
        if (!content)
            continue;
        const auto* texture = dynamic_cast<const gnrx::Texture*>(content.get());
        // A true result means the texture is done; otherwise it goes on to the general path below.
        if (texture != nullptr && textures::transformSourceJPEG(*texture, getOptions(), getCallbacks()))
            continue;
        // Passed as a list of one, so each texture gets its own choice of path. Content that is no
        // texture also arrives here.
        encodeTextures({content}, GDAL::TargetFormat::JPG, "image/jpeg");
    }
}

bool JPGEncoder::canCopySource(const gnrx::Texture& texture) const {
    return sourceMatches(texture, {L".jpg", L".jpeg", L".jpga"});
}
