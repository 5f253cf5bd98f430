#pragma once

#include "common/atlas/AtlasLayout.h"

#include "gnrx/GNRUtils.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gnr {
class AttributeMapBuilder;
}

namespace common::TextureAtlas {

constexpr int CHANNEL_COUNT = 4;

// A packed atlas with what it was made from.
struct Atlas {
    AtlasLayout layout;
    AtlasInput input;
    std::vector<AtlasEntry> entries;
    // Draw every channel, also one whose views are all default.
    bool forceAllChannels = false;

    bool isChannelNeeded(int channel) const;
    // The channel atlas's size, (0, 0) when the channel is not drawn.
    std::pair<std::uint32_t, std::uint32_t> getChannelSize(int channel) const;
};

// Where one entry's texture landed, as fractions of the atlas size, and how the drawn cut relates
// to the source texture.
struct UVMapping {
    std::shared_ptr<gnrx::Material> material;
    double uMax = 0.0;
    double uMin = 0.0;
    double vMax = 0.0;
    double vMin = 0.0;
    double scaleU = 1.0;
    double offsetU = 0.0;
    double scaleV = 1.0;
    double offsetV = 0.0;
};

// The atlas textures by channel (each possibly null) and one mapping per entry.
struct AtlasTextures {
    std::array<TexturePtr, CHANNEL_COUNT> textures;
    std::vector<UVMapping> mappings;
};

// One source texture of one channel atlas.
struct TextureInfo {
    std::wstring name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double uMax = 0.0;
    double uMin = 0.0;
    double vMax = 0.0;
    double vMin = 0.0;
    double scaleU = 1.0;
    double offsetU = 0.0;
    double scaleV = 1.0;
    double offsetV = 0.0;
};

// Per channel: its "Type" value, its texture name suffix and its constant for an empty input.
struct ChannelDescription {
    const wchar_t* type;
    const wchar_t* suffix;
    std::array<std::uint8_t, 3> constant;
};
const std::array<ChannelDescription, CHANNEL_COUNT>& channelDescriptions();
// The "Type" value of a channel; std::invalid_argument "Unknown texture type." outside 0 to 3.
std::wstring getChannelType(int channel);

// The metadata keys of a multi-texture atlas, in key order, each with the value it makes.
using MetadataCallback = std::function<std::wstring(const gnrx::Texture& atlas, const TextureInfo& info)>;
const std::map<std::wstring, MetadataCallback>& metadataCallbacks();

// The power of two (at most 1) by which a channel atlas is smaller than the layout.
double getAtlasScale(const ViewList& views, const std::vector<AtlasSize>& sizes);
AtlasLayout scaleLayout(const AtlasLayout& layout, double factor);
bool isChannelNeeded(const ViewList& views, int channel, bool force);

// The atlas of one channel, or null when it is not needed.
TexturePtr composeChannelAtlas(const ViewList& views, const AtlasLayout& layout, int channel, bool force,
                               const std::wstring& name);

// Draws the texture centred in its cell and repeats its edge pixels out to the cell's border,
// every write clipped to the cell and to the atlas (width x height pixels).
void blitWithMargin(const gnrx::Texture& texture, const AtlasRect& cell, std::uint8_t* atlas, std::uint32_t atlasWidth,
                    std::uint32_t atlasHeight, std::uint32_t atlasBytesPerPixel);

AtlasTextures createAtlasTextures(const AtlasLayout& layout, const std::array<ViewList, CHANNEL_COUNT>& views,
                                  const std::vector<AtlasEntry>& entries, bool force, const std::wstring& namePrefix);

std::vector<UVMapping> createUVMappings(const std::vector<AtlasEntry>& entries, const ViewList& diffuseViews,
                                        const AtlasLayout& layout);

std::array<std::vector<TextureInfo>, CHANNEL_COUNT> createTextureInfos(const std::vector<UVMapping>& mappings);

// Per channel with an atlas texture, a builder holding its metadata; empty holders elsewhere.
std::array<gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>, CHANNEL_COUNT>
createAtlasMetadata(const std::array<TexturePtr, CHANNEL_COUNT>& textures, const std::vector<UVMapping>& mappings);

} // namespace common::TextureAtlas
