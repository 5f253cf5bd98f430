/*
 * Chooses a size for each atlas entry and packs them all into one image, giving up resolution
 * where the fewest world units fall on a pixel. The sizes start from the largest channel view,
 * drop to what the required world size calls for, and then shrink step by step until the summed
 * cell area fits. Area alone does not prove that the cells can be arranged, so pack keeps
 * shrinking and packing again while more than one atlas results. Both shrinking stages draw on the
 * same queue, whose indices refer to positions in the sizes vector; that vector must not be
 * reordered in between.
 */
#include "common/atlas/AtlasPacker.h"

#include "util/TexturePacker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace common::TextureAtlas {

namespace {

std::uint32_t p2(std::uint32_t v) {
    return util::TexturePackerI3s::nextPowerOfTwo(v);
}

// The largest power of two strictly below v (0 for v <= 1).
std::uint32_t powerOfTwoBelow(std::uint32_t v) {
    if (v <= 1)
        return 0;
    std::uint32_t p = 1;
    // Halving v - 1 instead of doubling p avoids overflow. For v = 64 the loop stops at 32, for v
    // = 65 at 64.
    while (p <= (v - 1) / 2)
        p <<= 1;
    return p;
}

std::uint32_t scaled(std::uint32_t v, double s, std::uint32_t minimum) {
    const double x = std::floor(v * s);
    // Also raises values that were already below the minimum: 4 becomes 10 when the minimum is 10.
    return x <= minimum ? minimum : static_cast<std::uint32_t>(x);
}

} // namespace

std::uint64_t SingleAtlasPacker::cellArea(const AtlasSize& size) const {
    return static_cast<std::uint64_t>(p2(size.width + margin)) * p2(size.height + margin);
}

std::vector<AtlasSize> AbstractAtlasPacker::collectSizes(const AtlasInput& input) const {
    const std::size_t n = input.views[0].size();
    std::vector<AtlasSize> sizes(n);
    for (std::size_t j = 0; j < n; ++j) {
        AtlasSize& size = sizes[j];
        for (int c = 0; c < 4; ++c) {
            size.width = std::max(size.width, input.views[c][j]->getWidth());
            size.height = std::max(size.height, input.views[c][j]->getHeight());
        }
        if (size.width > maxTextureSize || size.height > maxTextureSize) {
            // One factor for both sides keeps the aspect. With a limit of 2026, a 4096 x 1024
            // entry is scaled by about 0.495 and its height becomes 506.
            const double f = std::min(static_cast<double>(maxTextureSize) / size.height,
                                      static_cast<double>(maxTextureSize) / size.width);
            size.width = scaled(size.width, f, minSize);
            size.height = scaled(size.height, f, minSize);
        }
    }
    return sizes;
}

void SingleAtlasPacker::reduceByTexelSize(std::vector<AtlasSize>& sizes,
                                          const std::vector<double>& requiredSizes) const {
    for (std::size_t j = 0; j < sizes.size(); ++j) {
        AtlasSize& size = sizes[j];
        // A zero side would be a divisor in fit.
        if (size.width == 0 || size.height == 0)
            continue;
        // Wanted pixels over the mean side; 1 or more means there is no resolution to spare. The
        // negated test below also skips a NaN.
        const double d = requiredSizes[j] / texelSize / ((size.width + size.height) * 0.5);
        if (!(d < 1.0))
            continue;
        const auto fit = [&](std::uint32_t v) {
            const double wanted = std::ceil(v * std::max(d, 0.0));
            // Rounds the wanted side up to a full cell, since a smaller texture would only waste
            // the cell. For a 512 x 512 entry requiring 100 at texel size 1, 100 + 22 = 122 takes
            // a 128 cell, which leaves 106 pixels.
            return (static_cast<double>(p2(static_cast<std::uint32_t>(wanted) + margin)) - margin) / v;
        };
        // The larger factor keeps both sides from falling below what they need. At 1 or above the
        // entry stays as it is, because this step never enlarges.
        const double s = std::max(fit(size.width), fit(size.height));
        if (s < 1.0) {
            size.width = static_cast<std::uint32_t>(std::max(0.0, std::round(size.width * s)));
            size.height = static_cast<std::uint32_t>(std::max(0.0, std::round(size.height * s)));
        }
    }
}

SingleAtlasPacker::ShrinkQueue SingleAtlasPacker::createShrinkQueue(const std::vector<AtlasSize>& sizes,
                                                                    const std::vector<double>& requiredSizes) const {
    ShrinkQueue queue;
    // Entries with both sides at or below minSize are left out, as they have nothing more to give.
    for (std::size_t j = 0; j < sizes.size(); ++j)
        if (sizes[j].width > minSize || sizes[j].height > minSize)
            queue.push({requiredSizes[j] / std::max(sizes[j].width, sizes[j].height), static_cast<std::uint32_t>(j),
                        requiredSizes[j]});
    return queue;
}

// The queue must not be empty. Its top is removed and put back with a new priority, so an entry is
// queued at most once and its priority matches its current size.
void SingleAtlasPacker::shrinkStep(std::vector<AtlasSize>& sizes, ShrinkQueue& queue) const {
    const QueueItem item = queue.top();
    queue.pop();
    AtlasSize& size = sizes[item.index];
    const auto factor = [&](std::uint32_t v) {
        const std::uint32_t cell = powerOfTwoBelow(v + margin);
        if (cell < minCell || v == 0)
            return 0.0;
        // A side of 106 with margin 22 fills a 128 cell; the next cell is 64, so the factor is 42
        // / 106. Below minCell the factor is 0, which lets minSize decide.
        return (static_cast<double>(cell) - margin) / v;
    };
    // Taking the larger factor steps down the side that loses least in proportion, and the other
    // follows to keep the aspect: 106 x 42 has factors 42 / 106 and 10 / 42, uses the first, and
    // its height becomes 16. Both factors are below 1, so repeated steps end at minSize.
    const double s = std::max({factor(size.width), factor(size.height), 0.0});
    size.width = scaled(size.width, s, minSize);
    size.height = scaled(size.height, s, minSize);
    if (size.width > minSize || size.height > minSize)
        queue.push({item.required / std::max(size.width, size.height), item.index, item.required});
}

void SingleAtlasPacker::reduceToArea(std::vector<AtlasSize>& sizes, ShrinkQueue& queue) const {
    std::uint64_t area = 0;
    for (const AtlasSize& size : sizes)
        area += cellArea(size);
    const std::uint64_t limit = static_cast<std::uint64_t>(atlasSize) * atlasSize;
    while (limit < area && !queue.empty()) {
        // The index has to be read first, since shrinkStep pops this item and may leave another on
        // top.
        const std::uint32_t index = queue.top().index;
        const std::uint64_t before = cellArea(sizes[index]);
        shrinkStep(sizes, queue);
        // Replaces one cell's share instead of summing again. Subtracting first cannot underflow,
        // because the total includes the old cell.
        area = area - before + cellArea(sizes[index]);
    }
}

std::vector<AtlasLayout> SingleAtlasPacker::pack(const AtlasInput& input) {
    std::vector<AtlasSize> sizes = collectSizes(input);
    reduceByTexelSize(sizes, input.requiredSizes);
    ShrinkQueue queue = createShrinkQueue(sizes, input.requiredSizes);
    reduceToArea(sizes, queue);

    const util::TexturePackerI3s packer;
    std::vector<util::PackSize> requests(sizes.size());
    std::vector<util::PackedAtlas> atlases;
    std::vector<util::PackedSlot> slots;
    const auto packAll = [&] {
        // Requests are rebuilt on each call because shrinkStep changes sizes in place. They
        // include the margin, while the layout's sizes do not.
        for (std::size_t j = 0; j < sizes.size(); ++j)
            requests[j] = {sizes[j].width + margin, sizes[j].height + margin, sizes[j].group};
        packer.pack(atlasSize, atlasSize, requests, atlases, slots);
    };
    packAll();
    // Ends when one atlas is enough or when no entry can shrink further.
    while (atlases.size() > 1 && !queue.empty()) {
        shrinkStep(sizes, queue);
        packAll();
    }
    // Cells of a second atlas (or none) would be drawn over the first: the caller must split.
    const bool unplaced =
        std::any_of(slots.begin(), slots.end(), [](const util::PackedSlot& s) { return s.atlas < 0; });
    if (atlases.size() > 1 || unplaced)
        throw std::runtime_error("Texture atlas does not fit into one " + std::to_string(atlasSize) + "x" +
                                 std::to_string(atlasSize) + " image.");

    AtlasLayout layout;
    // Without any atlas the layout keeps width and height 0.
    if (!atlases.empty()) {
        layout.width = atlases[0].width;
        layout.height = atlases[0].height;
    }
    layout.sizes = sizes;
    layout.rects.reserve(slots.size());
    // Slots are taken in request order, so rects[j] has to describe the same entry as sizes[j].
    for (const util::PackedSlot& s : slots)
        layout.rects.push_back({s.atlas, s.x0, s.x1, s.y0, s.y1});
    layout.indices.resize(sizes.size());
    for (std::size_t j = 0; j < sizes.size(); ++j)
        layout.indices[j] = static_cast<std::uint32_t>(j);
    return {layout};
}

} // namespace common::TextureAtlas
