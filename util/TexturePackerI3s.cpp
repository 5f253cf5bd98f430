#include "util/TexturePacker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace util {

namespace {

// The next power of two in 64 bits: 0 stays 0, and no value wraps.
std::uint64_t roundUp(std::uint64_t v) {
    return v == 0 ? 0 : std::bit_ceil(v);
}

// The slot side of an unplaced request: its rounded side, or the side itself when the rounded
// one does not fit 32 bits.
std::uint32_t reportedSide(std::uint64_t rounded, std::uint32_t side) {
    return rounded > std::numeric_limits<std::uint32_t>::max() ? side : static_cast<std::uint32_t>(rounded);
}

} // namespace

TexturePackerI3s::Atlas::Atlas(std::uint64_t w, std::uint64_t h) : width(w), height(h), freeArea(w * h) {}

TexturePackerI3s::Atlas::~Atlas() = default;

const TexturePackerI3s::Rect* TexturePackerI3s::Atlas::findOverlap(const Rect& candidate) const {
    for (const auto& rect : placed) {
        if (rect->x0 < candidate.x1 && candidate.x0 < rect->x1 && rect->y0 < candidate.y1 && candidate.y0 < rect->y1)
            return rect.get();
    }
    return nullptr;
}

bool TexturePackerI3s::Atlas::tryPlace(Record& record) {
    const std::uint64_t w2 = record.w2;
    const std::uint64_t h2 = record.h2;
    // Larger than the atlas: no grid cell exists (checked first so the area cannot overflow).
    if (w2 > width || h2 > height)
        return false;
    if (w2 * h2 > freeArea)
        return false;
    for (std::uint64_t r = 0; (r + 1) * h2 <= height; ++r) {
        for (std::uint64_t c = 0; (c + 1) * w2 <= width;) {
            const Rect candidate{c * w2, (c + 1) * w2, r * h2, (r + 1) * h2};
            const Rect* blocker = findOverlap(candidate);
            if (blocker == nullptr) {
                placed.push_back(std::make_unique<Rect>(candidate));
                freeArea -= w2 * h2;
                record.x = candidate.x0;
                record.y = candidate.y0;
                return true;
            }
            // Skip the columns the blocker covers; a short skip only costs another probe.
            const float ratio = static_cast<float>(blocker->x1) / static_cast<float>(candidate.x1) - 1.0f;
            const auto k = static_cast<std::uint64_t>(std::ceil(std::max(ratio, 0.0f)));
            c += k + 1;
        }
        // A zero-height record fits in row 0 or nowhere; it must not loop over rows forever.
        if (h2 == 0)
            break;
    }
    return false;
}

std::uint32_t TexturePackerI3s::nextPowerOfTwo(std::uint32_t v) {
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

bool TexturePackerI3s::compareForPacking(const Record& a, const Record& b) {
    const std::uint64_t areaA = a.w2 * a.h2;
    const std::uint64_t areaB = b.w2 * b.h2;
    if (areaA != areaB)
        return areaA > areaB;
    if (a.h2 != b.h2)
        return a.h2 > b.h2;
    return a.w2 > b.w2;
}

void TexturePackerI3s::prepareSizes(std::vector<PackSize>& sizes) const {
    constexpr std::uint32_t largest = 0x80000000u;
    for (PackSize& size : sizes) {
        if (size.width <= largest)
            size.width = nextPowerOfTwo(size.width);
        if (size.height <= largest)
            size.height = nextPowerOfTwo(size.height);
    }
}

void TexturePackerI3s::pack(std::uint32_t maxWidth, std::uint32_t maxHeight, const std::vector<PackSize>& sizes,
                            std::vector<PackedAtlas>& atlases, std::vector<PackedSlot>& slots) const {
    const std::uint64_t width = std::bit_floor(static_cast<std::uint64_t>(maxWidth));
    const std::uint64_t height = std::bit_floor(static_cast<std::uint64_t>(maxHeight));

    std::vector<Record> records;
    records.reserve(sizes.size());
    for (std::uint32_t i = 0; i < sizes.size(); ++i)
        records.push_back({i, roundUp(sizes[i].width), roundUp(sizes[i].height), sizes[i].group, 0, 0});
    // Stable, so equal keys keep request order and a run is repeatable.
    std::stable_sort(records.begin(), records.end(), compareForPacking);

    std::vector<std::unique_ptr<Atlas>> work;
    work.push_back(std::make_unique<Atlas>(width, height));
    slots.assign(sizes.size(), PackedSlot{});
    for (Record& record : records) {
        std::int32_t placedIn = -1;
        for (std::size_t a = 0; a < work.size() && placedIn < 0; ++a) {
            Atlas& atlas = *work[a];
            if ((atlas.group == 0 || atlas.group == record.group) && atlas.tryPlace(record)) {
                if (atlas.group == 0)
                    atlas.group = record.group;
                placedIn = static_cast<std::int32_t>(a);
            }
        }
        if (placedIn < 0) {
            work.push_back(std::make_unique<Atlas>(width, height));
            if (work.back()->tryPlace(record)) {
                work.back()->group = record.group;
                placedIn = static_cast<std::int32_t>(work.size() - 1);
            } else {
                work.pop_back();
            }
        }
        PackedSlot& slot = slots[record.request];
        if (placedIn >= 0) {
            slot = {placedIn, static_cast<std::uint32_t>(record.x), static_cast<std::uint32_t>(record.x + record.w2),
                    static_cast<std::uint32_t>(record.y), static_cast<std::uint32_t>(record.y + record.h2)};
        } else {
            slot = {-1, 0, reportedSide(record.w2, sizes[record.request].width), 0,
                    reportedSide(record.h2, sizes[record.request].height)};
        }
    }

    atlases.clear();
    atlases.reserve(work.size());
    for (const auto& atlas : work) {
        std::uint64_t t = atlas->width;
        std::uint64_t m = atlas->height;
        const auto usedRight = [&](std::uint64_t o) {
            return std::any_of(atlas->placed.begin(), atlas->placed.end(), [&](const auto& r) {
                return r->x0 < t && o < r->x1 && r->y0 < m && r->y1 > 0;
            });
        };
        while (t > 1 && !usedRight(t / 2))
            t /= 2;
        const auto usedAbove = [&](std::uint64_t u) {
            return std::any_of(atlas->placed.begin(), atlas->placed.end(), [&](const auto& r) {
                return r->x0 < t && r->x1 > 0 && r->y0 < m && u < r->y1;
            });
        };
        while (m > 1 && !usedAbove(m / 2))
            m /= 2;
        atlases.push_back({static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(m), atlas->group});
    }
}

} // namespace util
