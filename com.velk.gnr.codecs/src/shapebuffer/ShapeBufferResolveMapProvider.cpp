/*
 * Reads the multipatch record behind a URI and makes a resolve map of its embedded textures. Each
 * texture becomes a composite URI that carries the position and size of its bytes, plus a query
 * with what is needed to interpret them. The numbers come from forEachTexture, so the keys equal
 * the names the decoder asks for.
 */
#include "shapebuffer/ShapeBufferResolveMapProvider.h"

#include "shapebuffer/ShapeBufferTextures.h"

#include "common/EmbeddedResourceURI.h"
#include "common/ScopedURIStream.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace shapebuffer {

namespace {

const wchar_t* const ENTRY_WARNING = L"Unable to create resolve map entry %1% for shape buffer at %2%: %3%";
const std::wstring QUERY_FLIP_H = L"flipH";
const std::wstring QUERY_ALPHA_MASK_OFFSET = L"alphaMaskOffset";

bool isJPEG(std::uint32_t tcType) {
    return tcType == common::mpr::TC_JPEG || tcType == common::mpr::TC_JPEG_2;
}
bool isRaw(std::uint32_t tcType) {
    return tcType == common::mpr::TC_RAW || tcType == common::mpr::TC_RAW_2;
}

} // namespace

// A JPEG as texture 0 at offset 500 with 2000 bytes and its alpha data at 1800, in a file with
// base name tower, gives the path /500/2000/tower_0.jpga and the query values flipH=false and
// alphaMaskOffset=1800.
gnrx::URIPtr textureURI(const gnrx::URIPtr& shapeBuffer, std::size_t number,
                        const common::mpr::MaterialPropertyTexture& texture) {
    std::map<std::wstring, std::wstring> query;
    // Raw pixels have no header of their own, so size and format must travel in the query.
    if (isRaw(texture.tcType)) {
        if (texture.bpp < 1 || texture.bpp > 4)
            throw std::invalid_argument("Unsupported number of bytes per pixel: " + std::to_string(texture.bpp));
        query[gnrx::URI::QUERY_TEXTURE_WIDTH] = std::to_wstring(texture.width);
        query[gnrx::URI::QUERY_TEXTURE_HEIGHT] = std::to_wstring(texture.height);
        query[gnrx::URI::QUERY_TEXTURE_FORMAT] = std::to_wstring(texture.bpp); // GREY8 ... RGBA8 are 1 ... 4
    }
    // An alpha offset equal to the size, or beyond it, means that no alpha data follows.
    const bool alpha = texture.alphaOffset < texture.size;
    if (isJPEG(texture.tcType)) {
        query[QUERY_FLIP_H] = L"false";
        if (alpha)
            query[QUERY_ALPHA_MASK_OFFSET] = std::to_wstring(texture.alphaOffset);
    }
    const std::wstring base = shapeBuffer->isFilePath() ? shapeBuffer->getBaseName() : TEXTURE_NAME_PREFIX;
    // A type that is neither JPEG nor raw also ends in .raw, but gets no query.
    const std::wstring extension = isJPEG(texture.tcType) ? (alpha ? L".jpga" : L".jpg") : L".raw";
    const std::wstring path = L"/" + std::to_wstring(texture.dataOffset) + L"/" + std::to_wstring(texture.size) + L"/" +
                              base + L"_" + std::to_wstring(number) + extension;
    const gnrx::URIPtr uri =
        gnrx::URIUtils::createCompositeURI(shapeBuffer, SHP_SCHEME, common::encodeResourcePath(path));
    return query.empty() ? uri : gnrx::URIUtils::addQuery(uri, query);
}

} // namespace shapebuffer

gnr::ResolveMap* ShapeBufferResolveMapProvider::createResolveMap(gnrx::URIPtr uri) const {
    const common::ScopedURIStream input(uri);
    // The test only peeks, so the record below is still read from its first byte.
    if (!shapebuffer::startsReadableRecord(input.stream()))
        return nullptr;
    const common::mpr::MultiPatchRecord record(input.stream());
    if (record.blocks.empty())
        return nullptr;

    std::unique_ptr<gnr::ResolveMapBuilder, gnrx::GNRUtils::ObjectDestroyer> builder(gnr::ResolveMapBuilder::create());
    if (builder == nullptr)
        throw gnrx::StatusException(gnr::STATUS_UNSPECIFIED_ERROR, "cannot create a resolve map builder");
    shapebuffer::forEachTexture(
        record, [&](std::size_t number, std::size_t, const common::mpr::MaterialPropertyTexture& texture) {
            const std::wstring key = shapebuffer::textureName(number);
            // The handler sits inside the loop so that one bad texture, such as raw data with 5
            // bytes per pixel, costs only its own entry. The numbers of the others do not shift.
            try {
                const gnrx::URIPtr textureURI = shapebuffer::textureURI(uri, number, texture);
                const gnr::Status status = builder->addEntry(key.c_str(), textureURI->getText().c_str(), true);
                if (status != gnr::STATUS_OK)
                    throw gnrx::StatusException(status);
            } catch (const std::exception& e) {
                gnrx::LogFormatter(gnr::LOG_WARNING, shapebuffer::ENTRY_WARNING) % key % uri % e.what();
            }
        });
    gnr::Status status = gnr::STATUS_OK;
    const gnr::ResolveMap* map = builder->createResolveMap(&status);
    if (map == nullptr)
        throw gnrx::StatusException(status);
    return const_cast<gnr::ResolveMap*>(map);
}
