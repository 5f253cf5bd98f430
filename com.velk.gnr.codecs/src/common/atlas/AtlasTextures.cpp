/*
 * Builds one atlas texture per material channel from a packed layout, plus the UV mappings and
 * metadata that describe it. createAtlasTextures drives the work: composeChannelAtlas decides
 * whether a channel is drawn, shrinks the layout by a power of two, fits the views to it and blits
 * them cell by cell. createUVMappings works from the unscaled layout, so its fractions serve the
 * channel atlases whatever their scale. createAtlasMetadata later turns those fractions back into
 * pixels of the given atlas. Views, sizes, rectangles and entries are parallel lists joined by
 * index, so their order must stay the same throughout.
 */
#include "common/atlas/AtlasTextures.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/Material.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace common::TextureAtlas {

namespace {

// Halves round away from zero: 5 scaled by 0.5 is 2.5 and becomes 3.
std::uint32_t roundScaled(std::uint32_t v, double factor) {
    return static_cast<std::uint32_t>(std::llround(static_cast<double>(v) * factor));
}

// Rounds down for negative values too, where plain division would round towards zero: 3 gives 1,
// -1 gives -1 and -3 gives -2. An odd gap thus puts its extra pixel on the right or bottom side.
std::int64_t floorHalf(std::int64_t v) {
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

// Rounding absorbs the small error of fractions kept in float precision. A negative result is
// written as 0 instead of wrapping to a huge unsigned number.
std::wstring unsignedText(double v) {
    const long long r = std::llround(v);
    return std::to_wstring(r < 0 ? 0ULL : static_cast<unsigned long long>(r));
}

std::wstring sizeText(std::uint32_t w, std::uint32_t h) {
    return std::to_wstring(w) + L"x" + std::to_wstring(h);
}

} // namespace

const std::array<ChannelDescription, CHANNEL_COUNT>& channelDescriptions() {
    // The position in the table is the channel number and must match the order in which
    // createMaterialViews fills its views.
    static const std::array<ChannelDescription, CHANNEL_COUNT> table = {{
        {L"Diffuse", L"DiffuseAtlas", {255, 255, 255}},
        {L"Occlusion-Roughness-Metallic", L"RoughnessMetallicAtlas", {255, 255, 0}},
        {L"Emissive", L"EmissiveAtlas", {0, 0, 0}},
        {L"Normal", L"NormalAtlas", {127, 127, 255}},
    }};
    return table;
}

std::wstring getChannelType(int channel) {
    // The check has to come first, since operator[] on a std::array does no range check.
    if (channel < 0 || channel >= CHANNEL_COUNT)
        throw std::invalid_argument("Unknown texture type.");
    return channelDescriptions()[channel].type;
}

const std::map<std::wstring, MetadataCallback>& metadataCallbacks() {
    // The pixel values refer to the atlas passed in, not to the layout: uMin 0.25 gives 256 in an
    // atlas 1024 wide, but 128 in a channel atlas 512 wide.
    static const std::map<std::wstring, MetadataCallback> callbacks = {
        {L"Patch Position",
         [](const gnrx::Texture& atlas, const TextureInfo& info) {
             return unsignedText(atlas.getWidth() * info.uMin) + L"," + unsignedText(atlas.getHeight() * info.vMin);
         }},
        {L"Patch Size",
         [](const gnrx::Texture& atlas, const TextureInfo& info) {
             return unsignedText(atlas.getWidth() * (info.uMax - info.uMin)) + L"x" +
                    unsignedText(atlas.getHeight() * (info.vMax - info.vMin));
         }},
        {L"Source Size",
         [](const gnrx::Texture&, const TextureInfo& info) { return sizeText(info.width, info.height); }},
        {L"Source Texture Name", [](const gnrx::Texture&, const TextureInfo& info) { return info.name; }},
    };
    return callbacks;
}

// For each view the larger of its width and height ratios counts, and the smallest of these over
// the views decides. Views with more detail than that are brought down to the scaled size later.
double getAtlasScale(const ViewList& views, const std::vector<AtlasSize>& sizes) {
    double a = 1.0;
    for (std::size_t j = 0; j < views.size() && j < sizes.size(); ++j) {
        const double r = std::max(static_cast<double>(views[j]->getWidth()) / sizes[j].width,
                                  static_cast<double>(views[j]->getHeight()) / sizes[j].height);
        a = std::min(a, r);
    }
    // A view of zero size gives a ratio of 0, whose logarithm is not finite, so the layout then
    // keeps its full size.
    if (!(a > 0.0))
        return 1.0;
    // Rounds up to the next power of two: 0.3 has a logarithm of about -1.74, which goes up to -1
    // and gives 0.5.
    return std::exp2(std::ceil(std::log2(a)));
}

// Edges are rounded one by one rather than as position plus width, so two cells that share an edge
// still share it afterwards. A size can then differ from its cell: x0 = 3, x1 = 8 and width 5 at
// 0.5 become 2, 4 and 3, a gap of -1 that blitWithMargin has to clip.
AtlasLayout scaleLayout(const AtlasLayout& layout, double factor) {
    AtlasLayout scaled;
    scaled.width = roundScaled(layout.width, factor);
    scaled.height = roundScaled(layout.height, factor);
    scaled.sizes.reserve(layout.sizes.size());
    for (const AtlasSize& s : layout.sizes)
        scaled.sizes.push_back({roundScaled(s.width, factor), roundScaled(s.height, factor), s.group});
    scaled.rects.reserve(layout.rects.size());
    for (const AtlasRect& r : layout.rects)
        scaled.rects.push_back({r.bin, roundScaled(r.x0, factor), roundScaled(r.x1, factor), roundScaled(r.y0, factor),
                                roundScaled(r.y1, factor)});
    scaled.indices = layout.indices;
    return scaled;
}

// A forced channel or one non-default view is enough. If all views are default, channels 1 and 2
// are still drawn when the first pixels of two views differ, for example a green of 127 from a
// roughness of 0.5 against 255 from 1.0.
bool isChannelNeeded(const ViewList& views, int channel, bool force) {
    if (force)
        return true;
    if (std::any_of(views.begin(), views.end(), [](const ViewPtr& v) { return !v->isDefault(); }))
        return true;
    // Default views of these channels still carry a material's constant values.
    if ((channel == 1 || channel == 2) && views.size() >= 2) {
        // Channel 1 leaves its red component out of the comparison. One pixel stands for the whole
        // view here, because a default view has a single colour.
        const std::uint32_t first = channel == 1 ? 1 : 0;
        for (std::size_t j = 1; j < views.size(); ++j)
            for (std::uint32_t k = first; k < 3; ++k)
                if (views[j]->getPixel(0, 0, k) != views[0]->getPixel(0, 0, k))
                    return true;
    }
    return false;
}

bool Atlas::isChannelNeeded(int channel) const {
    // The namespace is needed: inside the class the plain name finds the member function, which
    // hides the free one.
    return TextureAtlas::isChannelNeeded(input.views.at(channel), channel, forceAllChannels);
}

// Uses the same scale and rounding as composeChannelAtlas, so the size is known without drawing
// anything.
std::pair<std::uint32_t, std::uint32_t> Atlas::getChannelSize(int channel) const {
    if (!isChannelNeeded(channel))
        return {0, 0};
    const double s = getAtlasScale(input.views[channel], layout.sizes);
    return {roundScaled(layout.width, s), roundScaled(layout.height, s)};
}

void blitWithMargin(const gnrx::Texture& texture, const AtlasRect& cell, std::uint8_t* atlas, std::uint32_t atlasWidth,
                    std::uint32_t atlasHeight, std::uint32_t atlasBytesPerPixel) {
    const std::int64_t w = texture.getWidth();
    const std::int64_t h = texture.getHeight();
    // An empty texture has no edge pixel to repeat, and the row clamp below needs h of at least 1.
    // The subtractions that follow rely on the cell's edges being in order.
    if (w == 0 || h == 0 || cell.x1 <= cell.x0 || cell.y1 <= cell.y0)
        return;
    // A texture 7 wide in the cell from 10 to 20 leaves a gap of 3, so left is 1 and the texture
    // starts at column 11. Column 10 repeats its first column, 18 and 19 its last. A texture wider
    // than the cell gives a negative offset and is cut on both sides or on one.
    const std::int64_t left = floorHalf(static_cast<std::int64_t>(cell.x1 - cell.x0) - w);
    const std::int64_t top = floorHalf(static_cast<std::int64_t>(cell.y1 - cell.y0) - h);
    const std::int64_t tx0 = cell.x0 + left; // atlas column of the texture's first column
    const std::int64_t ty0 = cell.y0 + top;
    // Every write stays inside the cell and the atlas.
    const std::int64_t cx0 = cell.x0;
    const std::int64_t cx1 = std::min<std::int64_t>(cell.x1, atlasWidth);
    const std::int64_t cy0 = cell.y0;
    const std::int64_t cy1 = std::min<std::int64_t>(cell.y1, atlasHeight);
    if (cx0 >= cx1 || cy0 >= cy1)
        return;
    const std::size_t b = gnrx::Texture::getBytesPerPixel(texture.getFormat());
    const std::size_t c = atlasBytesPerPixel;
    const std::uint8_t* source = texture.getBuffer();
    // The span of columns the texture covers, clipped; outside it the edge columns repeat.
    const std::int64_t ix0 = std::clamp(tx0, cx0, cx1);
    // The lower bound is ix0, so the three column runs of a row follow one another without overlap
    // and fill exactly cx1 - cx0 pixels.
    const std::int64_t ix1 = std::clamp(tx0 + w, ix0, cx1);
    // Components the source lacks become 255, which makes an RGB8 source opaque in an RGBA8 atlas.
    // Components the atlas lacks are dropped.
    const auto put = [&](std::uint8_t* out, const std::uint8_t* in) {
        for (std::size_t k = 0; k < c; ++k)
            out[k] = k < b ? in[k] : 255;
    };
    for (std::int64_t ay = cy0; ay < cy1; ++ay) {
        // Rows above the texture repeat its first row and rows below it the last, so the corners
        // of the cell take the corner pixels.
        const std::int64_t ty = std::clamp<std::int64_t>(ay - ty0, 0, h - 1);
        const std::uint8_t* row = source + static_cast<std::size_t>(ty * w) * b;
        std::uint8_t* out = atlas + (static_cast<std::size_t>(ay) * atlasWidth + static_cast<std::size_t>(cx0)) * c;
        for (std::int64_t ax = cx0; ax < ix0; ++ax, out += c)
            put(out, row);
        if (b == c && ix1 > ix0) {
            const std::size_t bytes = static_cast<std::size_t>(ix1 - ix0) * c;
            std::memcpy(out, row + static_cast<std::size_t>(ix0 - tx0) * b, bytes);
            out += bytes;
        } else {
            for (std::int64_t ax = ix0; ax < ix1; ++ax, out += c)
                put(out, row + static_cast<std::size_t>(ax - tx0) * b);
        }
        const std::uint8_t* last = row + static_cast<std::size_t>(w - 1) * b;
        for (std::int64_t ax = ix1; ax < cx1; ++ax, out += c)
            put(out, last);
    }
}

TexturePtr composeChannelAtlas(const ViewList& views, const AtlasLayout& layout, int channel, bool force,
                               const std::wstring& name) {
    if (!isChannelNeeded(views, channel, force))
        return TexturePtr();
    const double s = getAtlasScale(views, layout.sizes);
    const AtlasLayout scaled = scaleLayout(layout, s);
    // Fitting must use the scaled sizes, because the rectangles drawn into below are scaled as
    // well.
    const ViewList fitted = fitViewsToSizes(views, scaled.sizes);
    gnrx::Texture::PixelFormat format = gnrx::Texture::RGB8;
    // Alpha is kept for channel 0 alone, and one RGBA8 view turns the whole atlas into RGBA8. The
    // fitted views are asked, since they are what gets drawn.
    if (channel == 0 && std::any_of(fitted.begin(), fitted.end(),
                                    [](const ViewPtr& v) { return v->getFormat() == gnrx::Texture::RGBA8; }))
        format = gnrx::Texture::RGBA8;
    const std::uint32_t c = gnrx::Texture::getBytesPerPixel(format);
    const std::size_t pixels = static_cast<std::size_t>(scaled.width) * scaled.height;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[pixels * c]());
    // Space between cells would otherwise stay zero; in this channel it gets the same constant as
    // a default normal view.
    if (channel == 3)
        for (std::size_t p = 0; p < pixels; ++p) {
            buffer[p * c] = 127;
            buffer[p * c + 1] = 127;
            buffer[p * c + 2] = 255;
        }
    for (std::size_t j = 0; j < fitted.size(); ++j) {
        // An entry without a bin is skipped before its texture is rendered, but it keeps its index
        // in the lists.
        if (scaled.rects[j].bin < 0)
            continue;
        const TexturePtr texture = fitted[j]->createTexture();
        blitWithMargin(*texture, scaled.rects[j], buffer.get(), scaled.width, scaled.height, c);
    }
    return createRawTexture(buffer.release(), scaled.width, scaled.height, format, name);
}

AtlasTextures createAtlasTextures(const AtlasLayout& layout, const std::array<ViewList, CHANNEL_COUNT>& views,
                                  const std::vector<AtlasEntry>& entries, bool force, const std::wstring& namePrefix) {
    AtlasTextures result;
    // With no entries there is no layout to draw, so each channel becomes a single pixel of its
    // constant colour, whatever force says, and the mappings stay empty.
    if (entries.empty()) {
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            const auto& constant = channelDescriptions()[c].constant;
            auto* pixel = new std::uint8_t[3]{constant[0], constant[1], constant[2]};
            result.textures[c] = createRawTexture(pixel, 1, 1, gnrx::Texture::RGB8, std::wstring());
        }
        return result;
    }
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        result.textures[c] =
            composeChannelAtlas(views[c], layout, c, force, namePrefix + channelDescriptions()[c].suffix);
    result.mappings = createUVMappings(entries, views[0], layout);
    return result;
}

// Makes one mapping per entry, also for entries without a bin, so callers can match mappings to
// entries by index. The lists are indexed unchecked and must be at least as long as entries.
std::vector<UVMapping> createUVMappings(const std::vector<AtlasEntry>& entries, const ViewList& diffuseViews,
                                        const AtlasLayout& layout) {
    std::vector<UVMapping> mappings;
    mappings.reserve(entries.size());
    const float a = static_cast<float>(layout.width);
    const float bh = static_cast<float>(layout.height);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const AtlasRect& r = layout.rects[j];
        const AtlasSize& s = layout.sizes[j];
        // The gap is split as in blitWithMargin. With x0 = 10, x1 = 20 and width 7 the gap is 3,
        // so uMin comes from column 11 and uMax from 20 - 2 = 18; the range spans the 7 texture
        // columns and leaves the margin out.
        const std::int64_t gu = static_cast<std::int64_t>(r.x1) - r.x0 - s.width;
        const std::int64_t gv = static_cast<std::int64_t>(r.y1) - r.y0 - s.height;
        UVMapping m;
        m.material = entries[j].material;
        m.uMin = static_cast<float>(r.x0 + floorHalf(gu)) / a;
        m.uMax = static_cast<float>(r.x1 - (gu - floorHalf(gu))) / a;
        m.vMin = static_cast<float>(r.y0 + floorHalf(gv)) / bh;
        m.vMax = static_cast<float>(r.y1 - (gv - floorHalf(gv))) / bh;
        const ITextureView& view = *diffuseViews[j];
        m.scaleU = view.getScaleU();
        m.offsetU = view.getOffsetU();
        m.scaleV = view.getScaleV();
        m.offsetV = view.getOffsetV();
        mappings.push_back(std::move(m));
    }
    return mappings;
}

std::array<std::vector<TextureInfo>, CHANNEL_COUNT> createTextureInfos(const std::vector<UVMapping>& mappings) {
    std::array<std::vector<TextureInfo>, CHANNEL_COUNT> infos;
    for (const UVMapping& m : mappings) {
        // The views are built anew from the material, without cuts or resizing, so name and size
        // are those of the source texture and not of the patch drawn.
        const MaterialViews views = createMaterialViews(*m.material);
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            infos[c].push_back({views[c]->getName(), views[c]->getWidth(), views[c]->getHeight(), m.uMax, m.uMin,
                                m.vMax, m.vMin, m.scaleU, m.offsetU, m.scaleV, m.offsetV});
    }
    return infos;
}

std::array<gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>, CHANNEL_COUNT>
createAtlasMetadata(const std::array<TexturePtr, CHANNEL_COUNT>& textures, const std::vector<UVMapping>& mappings) {
    std::array<gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>, CHANNEL_COUNT> holders;
    const auto infos = createTextureInfos(mappings);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        if (!textures[c])
            continue;
        const gnrx::Texture& atlas = *textures[c];
        holders[c].reset(gnr::AttributeMapBuilder::create());
        gnr::AttributeMapBuilder& builder = *holders[c];
        builder.setString(L"Type", getChannelType(c).c_str());
        builder.setString(L"Atlas Size", sizeText(atlas.getWidth(), atlas.getHeight()).c_str());
        const std::vector<TextureInfo>& list = infos[c];
        // A single source is described by its name and size as plain strings. Other counts, zero
        // included, get a count and one array per key, in the order of the mappings.
        if (list.size() == 1) {
            builder.setString(L"Source Texture Name", list[0].name.c_str());
            builder.setString(L"Source Size", sizeText(list[0].width, list[0].height).c_str());
            continue;
        }
        builder.setInt(L"Subtexture Count", static_cast<std::int32_t>(list.size()));
        for (const auto& [key, make] : metadataCallbacks()) {
            std::vector<std::wstring> values;
            values.reserve(list.size());
            for (const TextureInfo& info : list)
                values.push_back(make(atlas, info));
            // The pointers are gathered after all strings are in place, because a growing vector
            // could move the strings and leave c_str results dangling.
            std::vector<const wchar_t*> pointers;
            pointers.reserve(values.size());
            for (const std::wstring& v : values)
                pointers.push_back(v.c_str());
            builder.setStringArray(key.c_str(), pointers.data(), pointers.size());
        }
    }
    return holders;
}

} // namespace common::TextureAtlas
