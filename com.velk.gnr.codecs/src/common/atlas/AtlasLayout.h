#pragma once

#include "common/atlas/TextureViews.h"

#include "gnrx/BoundingBox.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gnrx {
class Material;
class Mesh;
} // namespace gnrx

namespace common::TextureAtlas {

// One group of meshes whose materials compare equal.
struct AtlasEntry {
    std::shared_ptr<gnrx::Material> material;
    // The texture coordinates used, shifted so that the minimum lies in [0, 1).
    gnrx::BoundingBox uvBox;
    double texelScaleSum = 0.0;
    std::uint64_t texelScaleCount = 0;
};

// Per channel the view of each entry, and the world size each entry's texture must cover.
struct AtlasInput {
    std::array<ViewList, 4> views;
    std::vector<double> requiredSizes;
};

struct AtlasSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t group = 4;

    bool operator==(const AtlasSize&) const = default;
};

// The cell of one entry, margin included; bin -1 when not placed.
struct AtlasRect {
    std::int32_t bin = -1;
    std::uint32_t x0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t y1 = 0;

    bool operator==(const AtlasRect&) const = default;
};

// The atlas size, each entry's drawing size (without margin) and cell, and the entry indices.
struct AtlasLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<AtlasSize> sizes;
    std::vector<AtlasRect> rects;
    std::vector<std::uint32_t> indices;
};

// A strict weak order of materials by their colour textures (size, then pixel digest), then
// their quantised roughness, metallic and emissive values. Keeps what it read of each material, by
// material address: the materials compared must outlive the comparator.
class MaterialComparator {
public:
    MaterialComparator();
    MaterialComparator(const MaterialComparator& other);
    MaterialComparator& operator=(const MaterialComparator& other);
    virtual ~MaterialComparator();

    virtual bool compare(const gnrx::Material* a, const gnrx::Material* b);
    bool operator()(const std::shared_ptr<gnrx::Material>& a, const std::shared_ptr<gnrx::Material>& b) {
        return compare(a.get(), b.get());
    }

private:
    // What the order reads of one material, gathered once per material: per channel its first
    // colour texture's presence, area, width and digest; the quantized roughness, metallic and
    // (up to three) emissive values with the emissive count.
    struct ChannelKey {
        bool present = false;
        std::uint32_t area = 0, width = 0;
        std::array<std::uint32_t, 4> digest{};
    };
    struct Key {
        std::array<ChannelKey, 7> channels;
        int roughness = 0, metallic = 0;
        std::size_t emissiveCount = 0;
        std::array<int, 3> emissive{};
    };
    using Cache = std::unordered_map<const gnrx::Material*, Key>;
    const Key& keyOf(const gnrx::Material* material);

    std::unique_ptr<Cache> mCache;
};

// The box of UV set 0 (x u, y v, z 0), shifted so that its minimum lies in [0, 1); (0, 0, 0) to
// (1, 1, 0) without texture coordinates.
gnrx::BoundingBox getUVBoundingBox(const gnrx::Mesh& mesh);

// The average world length of one texture repeat along u and v over the third of the mesh's
// triangles with the largest UV area; (0, 0) without texture coordinates.
std::pair<double, double> computeTexelScale(const gnrx::Mesh& mesh);

// The world length of one texture repeat along u and v on one triangle.
std::pair<double, double> computeTriangleTexelScale(const std::vector<double>& vertices, const std::vector<double>& uvs,
                                                    const std::array<std::uint32_t, 3>& vertexIndices,
                                                    const std::array<std::uint32_t, 3>& uvIndices);

// The views of every entry's material, cut to the part its meshes use, with the required sizes.
AtlasInput createAtlasInput(const std::vector<AtlasEntry>& entries);

// The views resized pairwise to the sizes (a size of 0 is drawn as 1).
ViewList fitViewsToSizes(const ViewList& views, const std::vector<AtlasSize>& sizes);

void copyLayout(const AtlasLayout& from, AtlasLayout& to);
void moveAtlasInput(AtlasInput& from, AtlasInput& to);

} // namespace common::TextureAtlas
