#pragma once

#include "common/atlas/AtlasLayout.h"

#include <cstdint>
#include <queue>
#include <vector>

namespace common::TextureAtlas {

// A packer's settings and its size step.
class AbstractAtlasPacker {
public:
    AbstractAtlasPacker(std::uint32_t marginValue, std::uint32_t minCellValue, std::uint32_t minSizeValue,
                        std::uint32_t atlasSizeValue, std::uint32_t maxTextureSizeValue)
        : margin(marginValue), minCell(minCellValue), minSize(minSizeValue), atlasSize(atlasSizeValue),
          maxTextureSize(maxTextureSizeValue) {}
    virtual ~AbstractAtlasPacker() = default;
    virtual std::vector<AtlasLayout> pack(const AtlasInput& input) = 0;

    // The largest view size of each entry (group 4); an entry with a side above maxTextureSize
    // is scaled down keeping its aspect, each side truncated and at least minSize.
    std::vector<AtlasSize> collectSizes(const AtlasInput& input) const;

    // Added to every side before packing.
    std::uint32_t margin;
    // The smallest cell a shrinking size may take.
    std::uint32_t minCell;
    std::uint32_t minSize;
    std::uint32_t atlasSize;
    std::uint32_t maxTextureSize;
};

// Sizes every entry's texture by its required resolution, then shrinks the textures that lose
// least until all cells fit one atlas of at most atlasSize x atlasSize (power-of-two cells).
class SingleAtlasPacker : public AbstractAtlasPacker {
public:
    SingleAtlasPacker() : AbstractAtlasPacker(22, 32, 10, 2048, 2048 - 22) {}

    // One entry waiting to shrink: its index and required size; the top is the smallest
    // required size per pixel of its larger side (taken when it was queued).
    struct QueueItem {
        double priority;
        std::uint32_t index;
        double required;
    };
    struct LaterFirst {
        bool operator()(const QueueItem& a, const QueueItem& b) const {
            return a.priority != b.priority ? a.priority > b.priority : a.index > b.index;
        }
    };
    using ShrinkQueue = std::priority_queue<QueueItem, std::vector<QueueItem>, LaterFirst>;

    double texelSize = 1.0;

    // One layout. Throws std::runtime_error "Texture atlas does not fit into one <atlasSize>x
    // <atlasSize> image." when the textures at their smallest still need more than one atlas.
    std::vector<AtlasLayout> pack(const AtlasInput& input) override;

    // Reduces each size towards its required resolution (power-of-two cells kept full).
    void reduceByTexelSize(std::vector<AtlasSize>& sizes, const std::vector<double>& requiredSizes) const;
    ShrinkQueue createShrinkQueue(const std::vector<AtlasSize>& sizes, const std::vector<double>& requiredSizes) const;
    // Shrinks queued sizes until the cells' total area fits one atlas.
    void reduceToArea(std::vector<AtlasSize>& sizes, ShrinkQueue& queue) const;
    // Shrinks the top size to the next smaller cell; it stays queued while above minSize.
    void shrinkStep(std::vector<AtlasSize>& sizes, ShrinkQueue& queue) const;

    // The area of the size's power-of-two cell, margin included.
    std::uint64_t cellArea(const AtlasSize& size) const;
};

} // namespace common::TextureAtlas
