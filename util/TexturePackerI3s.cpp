#include "util/TexturePacker.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <unordered_set>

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

// Every rectangle tryPlace puts down lies on the grid of its own size, so the rectangles of one
// size are the occupied cells of that grid: a query looks at the cells under the candidate, or at
// the class's rectangles when those are fewer.
struct TexturePackerI3s::Atlas::SizeClass {
    // Grids with more cells than this keep their occupied cells in a hash set instead of bits.
    static constexpr std::uint64_t denseCellLimit = std::uint64_t{1} << 24;

    SizeClass(std::uint64_t w, std::uint64_t h, std::uint64_t atlasWidth, std::uint64_t atlasHeight)
        : w(w), h(h), columns(atlasWidth / w), rows(atlasHeight / h), shiftW(shiftOf(w)), shiftH(shiftOf(h)) {
        if (columns * rows <= denseCellLimit)
            bits.assign((columns * rows + 63) / 64, 0);
    }

    // Sides are powers of two when the packer places them: cells by shifts then.
    static int shiftOf(std::uint64_t side) { return std::has_single_bit(side) ? std::countr_zero(side) : -1; }
    std::uint64_t column(std::uint64_t x) const { return shiftW >= 0 ? x >> shiftW : x / w; }
    std::uint64_t row(std::uint64_t y) const { return shiftH >= 0 ? y >> shiftH : y / h; }

    bool dense() const { return !bits.empty(); }
    bool occupied(std::uint64_t column, std::uint64_t row) const {
        const std::uint64_t cell = row * columns + column;
        return dense() ? (bits[cell / 64] >> (cell % 64)) & 1 : sparse.count(cell) != 0;
    }
    // The right edge of the run of occupied cells that starts at an occupied cell.
    std::uint64_t runEnd(std::uint64_t column, std::uint64_t row) const {
        const std::uint64_t rowStart = row * columns;
        const std::uint64_t end = rowStart + columns;
        std::uint64_t cell = rowStart + column + 1;
        if (dense()) {
            while (cell < end) {
                const std::uint64_t free = ~bits[cell / 64] >> (cell % 64);
                if (free != 0) {
                    cell += static_cast<std::uint64_t>(std::countr_zero(free));
                    break;
                }
                cell += 64 - cell % 64;
            }
        } else {
            while (cell < end && sparse.count(cell) != 0)
                ++cell;
        }
        return (std::min(cell, end) - rowStart) * w;
    }
    void occupy(std::uint64_t column, std::uint64_t row) {
        const std::uint64_t cell = row * columns + column;
        if (dense())
            bits[cell / 64] |= std::uint64_t{1} << (cell % 64);
        else
            sparse.insert(cell);
    }

    std::uint64_t w;
    std::uint64_t h;
    std::uint64_t columns;
    std::uint64_t rows;
    int shiftW;
    int shiftH;
    std::vector<std::uint64_t> bits;
    std::unordered_set<std::uint64_t> sparse;
    // Indices into `placed`.
    std::vector<std::uint32_t> members;
};

namespace {

bool overlaps(const TexturePackerI3s::Rect& a, const TexturePackerI3s::Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

} // namespace

TexturePackerI3s::Atlas::Atlas(std::uint64_t w, std::uint64_t h) : width(w), height(h), freeArea(w * h) {}

TexturePackerI3s::Atlas::~Atlas() = default;

void TexturePackerI3s::Atlas::index(const Rect& rect) {
    const std::uint64_t w = rect.x1 - rect.x0;
    const std::uint64_t h = rect.y1 - rect.y0;
    // An empty rectangle lies at the origin and overlaps nothing.
    if (w == 0 || h == 0)
        return;
    auto sizeClass =
        std::find_if(mClasses.begin(), mClasses.end(), [&](const SizeClass& k) { return k.w == w && k.h == h; });
    if (sizeClass == mClasses.end())
        sizeClass = mClasses.emplace(mClasses.end(), w, h, width, height);
    sizeClass->occupy(sizeClass->column(rect.x0), sizeClass->row(rect.y0));
    sizeClass->members.push_back(static_cast<std::uint32_t>(placed.size() - 1));
}

std::optional<TexturePackerI3s::Rect> TexturePackerI3s::Atlas::findOverlap(const Rect& candidate) const {
    return blocker(candidate, false);
}

std::optional<TexturePackerI3s::Rect> TexturePackerI3s::Atlas::blocker(const Rect& candidate, bool throughRuns) const {
    std::optional<Rect> best;
    const auto consider = [&](Rect rect, const SizeClass& k) {
        if (!overlaps(rect, candidate) || (best && rect.x1 <= best->x1))
            return;
        if (throughRuns)
            rect.x1 = k.runEnd(k.column(rect.x0), k.row(rect.y0));
        if (!best || rect.x1 > best->x1)
            best = rect;
    };
    // Nothing lies left of or below the origin.
    if (candidate.x1 == 0 || candidate.y1 == 0)
        return best;
    for (const SizeClass& k : mClasses) {
        // The cells c with c * w < x1 and x0 < (c + 1) * w, likewise for rows.
        const std::uint64_t columnLo = k.column(candidate.x0);
        const std::uint64_t columnHi = std::min(k.column(candidate.x1 - 1), k.columns - 1);
        const std::uint64_t rowLo = k.row(candidate.y0);
        const std::uint64_t rowHi = std::min(k.row(candidate.y1 - 1), k.rows - 1);
        if (columnLo > columnHi || rowLo > rowHi)
            continue;
        const std::uint64_t cells = (columnHi - columnLo + 1) * (rowHi - rowLo + 1);
        if (cells > k.members.size()) {
            for (const std::uint32_t m : k.members)
                consider(placed[m], k);
            continue;
        }
        for (std::uint64_t row = rowLo; row <= rowHi; ++row) {
            // Right to left: the first occupied cell of a row reaches furthest right.
            for (std::uint64_t column = columnHi + 1; column-- > columnLo;) {
                if (k.occupied(column, row)) {
                    consider({column * k.w, (column + 1) * k.w, row * k.h, (row + 1) * k.h}, k);
                    break;
                }
            }
        }
    }
    return best;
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
            const std::optional<Rect> blocked = blocker(candidate, true);
            if (!blocked) {
                placed.push_back(candidate);
                index(candidate);
                freeArea -= w2 * h2;
                record.x = candidate.x0;
                record.y = candidate.y0;
                return true;
            }
            // The blocker and the cells of its size that follow it in its row cover every cell
            // of this row up to their right edge (an empty candidate overlaps nothing, so w2 > 0
            // here).
            c = (blocked->x1 + w2 - 1) / w2;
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
            return std::any_of(atlas->placed.begin(), atlas->placed.end(),
                               [&](const Rect& r) { return r.x0 < t && o < r.x1 && r.y0 < m && r.y1 > 0; });
        };
        while (t > 1 && !usedRight(t / 2))
            t /= 2;
        const auto usedAbove = [&](std::uint64_t u) {
            return std::any_of(atlas->placed.begin(), atlas->placed.end(),
                               [&](const Rect& r) { return r.x0 < t && r.x1 > 0 && r.y0 < m && u < r.y1; });
        };
        while (m > 1 && !usedAbove(m / 2))
            m /= 2;
        atlases.push_back({static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(m), atlas->group});
    }
}

} // namespace util
