/*
 * Makes the atlas images: buildAtlases measures the used pixels of each request, has scaleTexture
 * shrink textures whose region breaks the size limit, lets a packer assign slots and fills each
 * atlas buffer through copyRegionIntoAtlas. Two sets of parallel lists carry the data: requests
 * and prepared share the request index, sizes and slots share the packed index, and sizeOwner
 * leads from the second to the first. pixelSpan serves both measuring and copying, so the two
 * round alike. Results gather in locals and enter the builder's maps after the last atlas, while
 * its running atlas count keeps names distinct across batches.
 */
#include "encodeprep/atlas/TextureAtlasBuilder.h"
#include "encodeprep/atlas/TextureAtlasSupport.h"

#include "constants/TextureConstants.h"
#include "texture/TextureImpl.h"

#include "gnr/EncoderInfo.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include "util/Log.h"
#include "util/SimpleTexture.h"
#include "util/TextureHeader.h"
#include "util/TexturePacker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace core {

namespace {

// Owners of API objects; plain unique pointers, so no new template instance is exported.
template <class T> using Owned = std::unique_ptr<T, gnrx::GNRUtils::ObjectDestroyer>;

// Same text for a missing manager, encoder info or encoder; the status beside it carries the
// cause.
const std::string CODECS_NEEDED = "Codecs.dll needed for texture atlasing.";

// Turns status codes of the gnr API into exceptions, so unwinding releases whatever the Owned
// holders have taken by then.
void check(gnr::Status status) {
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

// Start and count of the pixels [floor(size * lo), ceil(size * hi)) inside the image. A range
// narrower than one pixel is widened to the pixel it touches, so every used box gets pixels.
std::pair<std::uint32_t, std::uint32_t> pixelSpan(std::uint64_t size, float lo, float hi) {
    // Without this exit, size - 1 further down would wrap around for an empty image.
    if (size == 0)
        return {0, 0};
    const float n = static_cast<float>(size);
    // Clamped while still floating point, because converting a negative or too large double to an
    // unsigned integer is undefined. With size 256, lo 0.1 and hi 0.5, the products 25.6 and 128
    // give start 25 and a count of 103.
    const double first = std::clamp<double>(std::floor(n * lo), 0.0, static_cast<double>(size));
    const double end = std::clamp<double>(std::ceil(n * hi), 0.0, static_cast<double>(size));
    auto start = static_cast<std::uint64_t>(first);
    auto stop = static_cast<std::uint64_t>(end);
    // Examples with size 256: lo = hi = 0.5 gives start and stop 128, widened to pixel 128 alone;
    // lo = hi = 1 gives start 256, pulled back to pixel 255. A reversed range also ends up as one
    // pixel, at lo.
    if (stop <= start) {
        start = std::min<std::uint64_t>(start, size - 1);
        stop = start + 1;
    }
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(stop - start)};
}

// The count is the packer group of an atlas; everything except 1 and 3 ends in the four-channel
// format.
std::int32_t formatOfChannels(std::uint32_t channels) {
    if (channels == 1)
        return gnrx::Texture::GREY8;
    if (channels == 3)
        return gnrx::Texture::RGB8;
    return gnrx::Texture::RGBA8;
}

// Common form of the report's sizes and positions, for example "512 256". Comparing two such texts
// also serves as the size comparison in buildAtlases.
std::wstring pairText(std::uint64_t a, std::uint64_t b) {
    return std::to_wstring(a) + L" " + std::to_wstring(b);
}

// What one request turned into before packing.
struct Prepared {
    // The image to copy from: the request's own texture or its scaled copy. Null means the region
    // shrank to nothing and the request is dropped.
    TexturePtr source;
    // Decides only whether the report lists scaled sizes.
    bool scaled = false;
    bool packed = false;
};

} // namespace

// ---- helpers ----------------------------------------------------------------------------

TextureFacts TextureFacts::of(const util::Texture& texture) {
    // A missing or too short header is no error here: the caller receives the default facts.
    TextureFacts facts;
    const auto& header = texture.getHeader();
    if (!header || header->data == nullptr || header->size < util::TextureHeader::SIZE)
        return facts;
    const util::TextureHeader h = util::TextureHeader::read(header->data);
    std::memcpy(facts.leadingBytes.data(), header->data, facts.leadingBytes.size());
    facts.width = h.width;
    facts.height = h.height;
    facts.format = h.format;
    return facts;
}

StatsMap::StatsMap() : mBuilder(gnr::AttributeMapBuilder::create()) {
    if (mBuilder == nullptr)
        throw std::bad_alloc();
}

// Needs no null test: the constructor throws without a builder, and an object whose constructor
// threw is never destroyed this way.
StatsMap::~StatsMap() {
    mBuilder->destroy();
}

void StatsMap::setInt(const std::wstring& key, std::int32_t value) {
    check(mBuilder->setInt(key.c_str(), value));
}

void StatsMap::setString(const std::wstring& key, const std::wstring& value) {
    check(mBuilder->setString(key.c_str(), value.c_str()));
}

// The pointer array borrows the characters of values, so both need to live only until the call
// returns.
void StatsMap::setStrings(const std::wstring& key, const std::vector<std::wstring>& values) {
    std::vector<const wchar_t*> texts;
    texts.reserve(values.size());
    for (const std::wstring& v : values)
        texts.push_back(v.c_str());
    check(mBuilder->setStringArray(key.c_str(), texts.data(), texts.size()));
}

// The map is destroyed when this returns, so a receiver may use it only during logStats. Ownership
// is taken before the status is tested, which releases a map that arrives together with an error.
void StatsMap::send(gnr::SimpleOutputCallbacks& callbacks) {
    gnr::Status status = gnr::STATUS_OK;
    const Owned<const gnr::AttributeMap> map(mBuilder->createAttributeMap(&status));
    check(status);
    callbacks.logStats(0, nullptr, 0, gnr::CT_TEXTURE, map.get());
}

// The copying code uses this byte count as a channel count as well, which holds for formats with
// one byte per channel.
std::uint32_t TextureAtlasBuilder::getChannels(std::int32_t format) {
    return util::getBytesPerPixel(format);
}

std::wstring TextureAtlasBuilder::getSizeText(const util::Texture& texture) {
    const TextureFacts facts = TextureFacts::of(texture);
    return pairText(facts.width, facts.height);
}

// ---- scaling ----------------------------------------------------------------------------

TexturePtr TextureAtlasBuilder::scaleTexture(const TexturePtr& texture, std::uint32_t m) {
    // Scaling is an ordinary encode into memory: the target size goes in as an option, the options
    // are validated, the encoder writes to output, and the first block there becomes the pixels of
    // a new texture.
    const gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
    if (manager == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, CODECS_NEEDED);
    const std::wstring id(constants::ATLAS_ENCODER_ID);

    const Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
    if (!output)
        throw std::bad_alloc();
    Owned<const gnr::AttributeMap> options;
    {
        // The inner scope ends the builder early; the finished map lives on in options.
        const Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        if (!builder)
            throw std::bad_alloc();
        // The option is a signed 32-bit value, so larger m are capped instead of turning negative.
        check(builder->setInt(std::wstring(constants::ATLAS_OPTION_MAX_DIMENSION).c_str(),
                              static_cast<std::int32_t>(std::min<std::uint32_t>(m, 0x7FFFFFFF))));
        gnr::Status status = gnr::STATUS_OK;
        options.reset(builder->createAttributeMap(&status));
        check(status);
    }

    Owned<const gnr::EncoderInfo> info;
    try {
        info.reset(manager->createEncoderInfo(id));
    } catch (const gnrx::StatusException& e) {
        // Keeps the status of the failed lookup and replaces only the message.
        throw gnrx::StatusException(e.getStatus(), CODECS_NEEDED);
    }
    if (!info)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND, CODECS_NEEDED);
    const gnr::AttributeMap* validatedRaw = nullptr;
    const gnr::Status validation = info->createValidatedOptionsAndStates(options.get(), &validatedRaw);
    // Owned before validation is checked, so a map handed out along with a failure is released
    // too.
    const Owned<const gnr::AttributeMap> validated(validatedRaw);
    check(validation);

    std::shared_ptr<gnrx::Encoder> encoder;
    try {
        encoder = manager->createEncoder(id, validated.get(), output.get());
    } catch (const gnrx::StatusException& e) {
        throw gnrx::StatusException(e.getStatus(), CODECS_NEEDED);
    }
    if (!encoder)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND, CODECS_NEEDED);
    encoder->encode({std::make_shared<TextureImpl>(texture)});

    const TextureFacts facts = TextureFacts::of(*texture);
    // Works out the size the encoder should have produced, truncating each side. A 1024x301
    // texture with m = 256 has f = 0.25 and becomes 256x75; with 3 bytes per pixel that makes
    // 57600 bytes. Both sides must not be zero here, which buildAtlases ensures by scaling only
    // non-empty regions.
    const double f = static_cast<double>(m) / static_cast<double>(std::max(facts.width, facts.height));
    const auto width = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<double>(facts.width) * f));
    const auto height = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<double>(facts.height) * f));
    const std::uint64_t expected = static_cast<std::uint64_t>(width) * height * getChannels(facts.format);

    std::size_t size = 0;
    const std::uint8_t* block = output->getNumBlocks() > 0 ? output->getBlock(0, &size) : nullptr;
    // The exact match protects the memcpy below and also catches an encoder that rounds the sides
    // differently from the calculation above.
    if (block == nullptr || size != expected) {
        throw std::runtime_error("texture atlas: the RAW encoder wrote " +
                                 (block == nullptr ? std::string("no block") : std::to_string(size) + " bytes") +
                                 " for a scaled texture of " + std::to_string(expected) + " bytes");
    }
    // Copied because output, which holds the block, is destroyed on return.
    auto pixels = std::make_unique<std::uint8_t[]>(expected);
    std::memcpy(pixels.get(), block, expected);
    return std::make_shared<util::SimpleTexture>(texture->getName(), width, height, facts.format, std::move(pixels));
}

// ---- copying ----------------------------------------------------------------------------

AtlasPlacement TextureAtlasBuilder::copyRegionIntoAtlas(const util::Texture& source, const std::array<float, 4>& box,
                                                        const std::array<std::uint32_t, 4>& slot,
                                                        std::uint32_t atlasWidth, std::uint32_t atlasHeight,
                                                        std::uint32_t atlasChannels, std::uint8_t* atlasPixels,
                                                        std::int32_t& x, std::int32_t& y, std::uint32_t& rw,
                                                        std::uint32_t& rh) {
    const TextureFacts facts = TextureFacts::of(source);
    const std::uint64_t ws = facts.width;
    const std::uint64_t hs = facts.height;
    const std::uint64_t d = getChannels(facts.format);
    const std::uint64_t c = atlasChannels;
    const auto data = source.getData();
    // The row copies below trust ws, hs and d, so the buffer must cover all of them before the
    // first read.
    if (!data || data->data == nullptr || data->size < ws * hs * d) {
        throw std::runtime_error("texture atlas: a texture holds " + std::to_string(data ? data->size : 0) +
                                 " pixel bytes, its size needs " + std::to_string(ws * hs * d));
    }

    // The slot, kept inside the atlas.
    const std::uint64_t x0 = std::min<std::uint64_t>(slot[0], atlasWidth);
    // The slot is ordered left, right, top, bottom, with right and bottom exclusive. Clamping the
    // far edge to at least the near one keeps slotW and slotH from wrapping below zero.
    const std::uint64_t x1 = std::clamp<std::uint64_t>(slot[1], x0, atlasWidth);
    const std::uint64_t y0 = std::min<std::uint64_t>(slot[2], atlasHeight);
    const std::uint64_t y1 = std::clamp<std::uint64_t>(slot[3], y0, atlasHeight);
    const std::uint64_t slotW = x1 - x0;
    const std::uint64_t slotH = y1 - y0;

    // The box is normalised, so the same values select the matching part of the full texture or of
    // its scaled copy.
    auto [sc, w] = pixelSpan(ws, box[0], box[2]);
    auto [sr, h] = pixelSpan(hs, box[1], box[3]);
    // A scaled region may come out one pixel larger than what was packed: clip it to the slot.
    w = static_cast<std::uint32_t>(std::min<std::uint64_t>(w, slotW));
    h = static_cast<std::uint32_t>(std::min<std::uint64_t>(h, slotH));
    rw = w;
    rh = h;

    // Centres the region; an odd remainder goes to the right and bottom. A slot 107 wide with a
    // region of 96 gets ml = 5 and mr = 6.
    const std::uint64_t ml = (slotW - w) / 2;
    const std::uint64_t mt = (slotH - h) / 2;
    const std::uint64_t mr = slotW - ml - w;
    const std::uint64_t mb = slotH - mt - h;
    const std::uint64_t rx = x0 + ml;
    const std::uint64_t ry = y0 + mt;
    x = static_cast<std::int32_t>(rx);
    y = static_cast<std::int32_t>(ry);

    const auto atlasAt = [&](std::uint64_t col, std::uint64_t row) {
        return atlasPixels + (row * atlasWidth + col) * c;
    };
    // An empty region has no edge pixels to repeat, and h - 1 or w - 1 would wrap, so its slot
    // stays untouched.
    if (w > 0 && h > 0) {
        // When channel counts differ, the shared leading bytes are copied and extra atlas channels
        // are set to 255. RGB in a four-channel atlas thus gets an opaque alpha, while RGBA in a
        // three-channel one loses its fourth byte.
        const std::uint64_t common = std::min(c, d);
        for (std::uint64_t row = 0; row < h; ++row) {
            const std::uint8_t* src = data->data + ((sr + row) * ws + sc) * d;
            std::uint8_t* dst = atlasAt(rx, ry + row);
            if (c == d) {
                std::memcpy(dst, src, w * d);
                continue;
            }
            for (std::uint64_t col = 0; col < w; ++col, src += d, dst += c) {
                std::memcpy(dst, src, common);
                if (c > d)
                    std::memset(dst + d, 255, c - d);
            }
        }
        // Top and bottom borders are filled first, only as wide as the region, by repeating its
        // first and last row.
        const std::uint64_t rowBytes = w * c;
        for (std::uint64_t r = 0; r < mt; ++r)
            std::memcpy(atlasAt(rx, y0 + r), atlasAt(rx, ry), rowBytes);
        for (std::uint64_t r = 0; r < mb; ++r)
            std::memcpy(atlasAt(rx, ry + h + r), atlasAt(rx, ry + h - 1), rowBytes);
        // Runs over all slot rows, including the border rows just written, so the corners take the
        // region's corner pixels. Doing the sides before the top and bottom would leave the
        // corners unfilled.
        for (std::uint64_t row = y0; row < y1; ++row) {
            const std::uint8_t* first = atlasAt(rx, row);
            const std::uint8_t* last = atlasAt(rx + w - 1, row);
            for (std::uint64_t k = 0; k < ml; ++k)
                std::memcpy(atlasAt(x0 + k, row), first, c);
            for (std::uint64_t k = 0; k < mr; ++k)
                std::memcpy(atlasAt(rx + w + k, row), last, c);
        }
    }

    AtlasPlacement place;
    place.x = x;
    place.y = y;
    // Stored from the whole pixels actually copied, not from the requested box. With ws = 256 and
    // a requested range of 0.1 to 0.5, the place holds 25/256 to 128/256.
    place.ulo = static_cast<float>(static_cast<double>(sc) / static_cast<double>(ws));
    place.vlo = static_cast<float>(static_cast<double>(sr) / static_cast<double>(hs));
    place.uhi = static_cast<float>(static_cast<double>(sc + w) / static_cast<double>(ws));
    place.vhi = static_cast<float>(static_cast<double>(sr + h) / static_cast<double>(hs));
    place.sourceWidth = static_cast<std::uint32_t>(ws);
    place.sourceHeight = static_cast<std::uint32_t>(hs);
    return place;
}

// ---- building ---------------------------------------------------------------------------

std::int32_t TextureAtlasBuilder::buildAtlases(const std::vector<AtlasRequest>& requests,
                                               gnr::SimpleOutputCallbacks* callbacks, bool createTextureAtlases,
                                               bool forceAtlasing, std::uint32_t maxTexSize) {
    if (requests.empty())
        return 0;
    // Every format is known before anything is scaled or packed.
    std::vector<std::uint32_t> channels;
    channels.reserve(requests.size());
    for (const AtlasRequest& request : requests)
        channels.push_back(getChannels(TextureFacts::of(*request.texture).format));

    // Both settings share the whole path below; only the packer differs.
    std::unique_ptr<util::ITexturePacker> packer;
    if (createTextureAtlases)
        packer = std::make_unique<util::TexturePackerI3s>();
    else
        packer = std::make_unique<util::IdentityTexturePacker>();

    // The border depends on the atlas side, not on the texture: a side of 2048 gives 11 + 1 = 12
    // pixels, so 24 per slot and axis. Without wrap borders it is 0.
    const std::uint64_t bx = borderX();
    const std::uint64_t by = borderY();
    std::vector<Prepared> prepared(requests.size());
    std::vector<util::PackSize> sizes;
    std::vector<std::size_t> sizeOwner; // request index of each packed size
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const AtlasRequest& request = requests[i];
        const TextureFacts facts = TextureFacts::of(*request.texture);
        const auto [sc, rw] = pixelSpan(facts.width, request.ulo, request.uhi);
        const auto [sr, rh] = pixelSpan(facts.height, request.vlo, request.vhi);
        double j = 1.0;
        // A limit of 0 means no limit. Only the used region counts against it, not the whole
        // texture.
        if (maxTexSize != 0 && rw > 0 && rh > 0) {
            // Signed: a border that fills maxTexSize leaves no room (factor 0), it does not wrap.
            const double roomX = static_cast<double>(maxTexSize) - 2.0 * static_cast<double>(bx);
            const double roomY = static_cast<double>(maxTexSize) - 2.0 * static_cast<double>(by);
            // One factor for both axes keeps the proportions, and it never enlarges. With a limit
            // of 2048 and borders of 12, the room is 2024; a region of 4048x1000 gets j = 0.5 and
            // becomes 2024x500.
            j = std::max(0.0, std::min({1.0, roomX / rw, roomY / rh}));
        }
        // Truncation can bring a thin region to 0: one pixel at j = 0.5 vanishes, and the request
        // then has no source.
        const auto srw = static_cast<std::uint64_t>(rw * j);
        const auto srh = static_cast<std::uint64_t>(rh * j);
        Prepared& p = prepared[i];
        if (srw == rw && srh == rh) {
            p.source = request.texture;
        } else if (srw > 0 && srh > 0) {
            // scaleTexture works on whole textures, so m is the larger side of the full image, not
            // of the region. For 8192x4096 and j = 0.5 it is 4096.
            const auto m = std::max(static_cast<std::uint32_t>(static_cast<double>(facts.width) * j),
                                    static_cast<std::uint32_t>(static_cast<double>(facts.height) * j));
            p.source = scaleTexture(request.texture, m);
            p.scaled = true;
        }
        if (!p.source)
            continue; // scales to nothing: left out like a texture that fits no atlas
        const std::uint64_t packW = srw + 2 * bx;
        const std::uint64_t packH = srh + 2 * by;
        // Packer sides are 32 bits wide, hence the 64-bit sums above. A request dropped here gets
        // no place, but its source is still recorded at the end.
        if (packW > std::numeric_limits<std::uint32_t>::max() || packH > std::numeric_limits<std::uint32_t>::max())
            continue;
        p.packed = true;
        // The channel count comes back as the group of an atlas and is used there as its bytes per
        // pixel. Both lists must grow together, or slots would be credited to the wrong request.
        sizes.push_back({static_cast<std::uint32_t>(packW), static_cast<std::uint32_t>(packH), channels[i]});
        sizeOwner.push_back(i);
    }

    packer->prepareSizes(sizes);
    std::vector<util::PackedAtlas> atlases;
    std::vector<util::PackedSlot> slots;
    packer->pack(mWidth, mHeight, sizes, atlases, slots);

    // Everything below is committed only once every atlas exists.
    std::vector<std::pair<TexturePtr, AtlasPlacement>> made;
    std::int32_t written = 0;
    for (std::size_t a = 0; a < atlases.size(); ++a) {
        std::vector<std::size_t> members; // indices into sizes
        // A slot whose atlas number matches none of the atlases joins no member list, so its
        // texture receives no placement.
        for (std::size_t s = 0; s < slots.size(); ++s) {
            if (slots[s].atlas == static_cast<std::int32_t>(a))
                members.push_back(s);
        }
        if (members.empty())
            continue;
        const std::uint64_t w = std::max<std::uint32_t>(atlases[a].width, 1);
        const std::uint64_t h = std::max<std::uint32_t>(atlases[a].height, 1);
        const std::uint64_t c = atlases[a].group;
        // A lone texture is worth an atlas only if that has fewer pixels than the original,
        // unscaled texture. An atlas of 124x124 (15376) is made for a 128x128 texture (16384) but
        // not for a 120x120 one (14400).
        if (members.size() == 1 && !forceAtlasing) {
            const TextureFacts single = TextureFacts::of(*requests[sizeOwner[members[0]]].texture);
            if (w * h >= single.width * single.height)
                continue; // the cut-out is not smaller than the texture
        }
        // Skipped atlases use up no number: with three from earlier batches and one written here,
        // the next is textureatlas_4.
        const std::wstring name = L"textureatlas_" + std::to_wstring(static_cast<std::uint64_t>(mAtlasCount) +
                                                                     static_cast<std::uint64_t>(written));
        const std::uint64_t bytes = w * h * c;
        // 32768x32768 with 4 channels is 4294967296 bytes, one more than the limit, while 3
        // channels still pass. The members of a skipped atlas stay without a place.
        if (bytes > std::numeric_limits<std::uint32_t>::max()) {
            util::logWarning(L"texture atlas " + name + L" of " + std::to_wstring(w) + L"x" + std::to_wstring(h) +
                             L"x" + std::to_wstring(c) + L" exceeds 4 GiB and is not written");
            continue;
        }
        // make_unique zeroes the array, so pixels outside the filled slots are 0.
        auto pixels = std::make_unique<std::uint8_t[]>(bytes);

        std::vector<std::wstring> names, sourceSizes, scaledSizes, positions, regionSizes;
        bool sourceSizeDiffers = false;
        bool anyScaled = false;
        // Marks where this atlas's entries start in made; their atlas pointer is filled in once
        // the texture object exists.
        const std::size_t firstOfAtlas = made.size();
        for (const std::size_t s : members) {
            const std::size_t i = sizeOwner[s];
            const AtlasRequest& request = requests[i];
            const Prepared& p = prepared[i];
            std::int32_t x = 0, y = 0;
            std::uint32_t rw = 0, rh = 0;
            const AtlasPlacement place = copyRegionIntoAtlas(
                *p.source, {request.ulo, request.vlo, request.uhi, request.vhi},
                {slots[s].x0, slots[s].x1, slots[s].y0, slots[s].y1}, static_cast<std::uint32_t>(w),
                static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(c), pixels.get(), x, y, rw, rh);
            // Filed under the requested texture even when the pixels came from a scaled copy,
            // since that is the texture the meshes' materials refer to.
            made.emplace_back(request.texture, place);
            if (callbacks != nullptr) {
                names.push_back(request.texture->getName());
                sourceSizes.push_back(getSizeText(*request.texture));
                scaledSizes.push_back(getSizeText(*p.source));
                positions.push_back(pairText(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
                regionSizes.push_back(pairText(rw, rh));
                // Stays false while each region covers its whole texture unscaled, and the report
                // then omits the source sizes.
                sourceSizeDiffers = sourceSizeDiffers || sourceSizes.back() != regionSizes.back();
                anyScaled = anyScaled || p.scaled;
            }
        }
        // Sent before anything is stored in the builder, so an exception raised while reporting
        // abandons the whole build.
        if (callbacks != nullptr) {
            StatsMap stats;
            stats.setString(name, std::to_wstring(members.size()) + L" textures, size " + std::to_wstring(w) + L"x" +
                                      std::to_wstring(h) + L"x" + std::to_wstring(c));
            stats.setStrings(L"Name", names);
            if (sourceSizeDiffers)
                stats.setStrings(L"Source size", sourceSizes);
            if (anyScaled)
                stats.setStrings(L"Scaled size", scaledSizes);
            stats.setStrings(L"Pos in atlas", positions);
            stats.setStrings(L"Size in atlas", regionSizes);
            stats.send(*callbacks);
        }

        // Must follow the copying, because it is given the filled buffer, and must precede the
        // move below, which leaves pixels null.
        const gnrx::URIPtr uri = gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels.get(), bytes, L".raw"),
                                                          gnrx::URI::QUERY_TEXTURE_NAME, name);
        const auto atlas = std::make_shared<util::SimpleTexture>(
            uri->getText(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
            formatOfChannels(static_cast<std::uint32_t>(c)), std::move(pixels));
        for (std::size_t k = firstOfAtlas; k < made.size(); ++k)
            made[k].second.atlas = atlas;
        ++written;
    }

    // Also covers textures that got no place, as long as they have a source. A later batch
    // replaces the entry of the same texture.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (prepared[i].source)
            mSources[requests[i].texture] = prepared[i].source;
    }
    // Appends instead of replacing, so a texture can keep several places with different regions,
    // oldest first.
    for (auto& [texture, place] : made)
        mPlacements[texture].push_back(std::move(place));
    mAtlasCount += static_cast<std::uint32_t>(written);
    return written;
}

} // namespace core
