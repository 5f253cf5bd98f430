#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace util {

// One texture to place: its size and a group; textures of different groups never share an
// atlas. The atlas builder uses the bytes per pixel as the group.
struct PackSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t group = 0;

    bool operator==(const PackSize&) const = default;
};

// One atlas made by a packer: its size and group.
struct PackedAtlas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t group = 0;

    bool operator==(const PackedAtlas&) const = default;
};

// Where one request went: columns x0 <= x < x1 and rows y0 <= y < y1 of atlas `atlas`; atlas -1
// when the request fits no atlas (then (0, width, 0, height) of the prepared size).
struct PackedSlot {
    std::int32_t atlas = -1;
    std::uint32_t x0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t y1 = 0;

    bool operator==(const PackedSlot&) const = default;
};

// Lays textures out in atlases. A packer holds no state between calls.
class ITexturePacker {
public:
    virtual ~ITexturePacker() = default;
    // Adjusts width and height of each request before packing; the group stays.
    virtual void prepareSizes(std::vector<PackSize>& sizes) const = 0;
    // Resizes `slots` to the request count and `atlases` to the number of atlases made, and
    // fills both. Never fails as a whole: a request that fits nowhere gets atlas -1.
    virtual void pack(std::uint32_t maxWidth, std::uint32_t maxHeight, const std::vector<PackSize>& sizes,
                      std::vector<PackedAtlas>& atlases, std::vector<PackedSlot>& slots) const = 0;
};

// Power-of-two packing: every size is raised to the next power of two and placed first-fit on
// the grid of its own size, largest first, into atlases of the largest power of two not above
// the maxima; each atlas then shrinks to the smallest power of two covering its slots.
class TexturePackerI3s : public ITexturePacker {
public:
    // Working record of one request during pack.
    struct Record {
        std::uint32_t request = 0;
        std::uint64_t w2 = 0;
        std::uint64_t h2 = 0;
        std::uint32_t group = 0;
        std::uint64_t x = 0;
        std::uint64_t y = 0;
    };

    struct Rect {
        std::uint64_t x0 = 0;
        std::uint64_t x1 = 0;
        std::uint64_t y0 = 0;
        std::uint64_t y1 = 0;
    };

    // A working atlas: power-of-two size, group (0 while undecided), free area and the placed
    // rectangles in placement order.
    class Atlas {
    public:
        Atlas(std::uint64_t width, std::uint64_t height);
        ~Atlas();

        // First fit on the grid of the record's size, row by row; sets the record's position on
        // success.
        bool tryPlace(Record& record);
        // Of the placed rectangles overlapping the candidate (touching is no overlap), the one
        // reaching furthest right; none when the candidate is free.
        std::optional<Rect> findOverlap(const Rect& candidate) const;

        std::uint64_t width;
        std::uint64_t height;
        std::uint32_t group = 0;
        std::uint64_t freeArea;
        // Filled by tryPlace only: the index below follows it.
        std::vector<Rect> placed;

    private:
        // The placed rectangles of one size, as occupied cells of the grid of that size.
        struct SizeClass;

        void index(const Rect& rect);
        // findOverlap; with `throughRuns` the blocker's right edge extends over the occupied
        // cells of its size that follow it in its row.
        std::optional<Rect> blocker(const Rect& candidate, bool throughRuns) const;

        std::vector<SizeClass> mClasses;
    };

    // The next power of two with 32-bit wrap-around: 0 gives 0, 300 gives 512, values above
    // 2^31 give 0.
    static std::uint32_t nextPowerOfTwo(std::uint32_t v);
    // Larger area first, then greater height, then greater width.
    static bool compareForPacking(const Record& a, const Record& b);

    // Raises each side to the next power of two; a side above 2^31 has none in 32 bits and stays
    // as it is (it fits no atlas).
    void prepareSizes(std::vector<PackSize>& sizes) const override;
    void pack(std::uint32_t maxWidth, std::uint32_t maxHeight, const std::vector<PackSize>& sizes,
              std::vector<PackedAtlas>& atlases, std::vector<PackedSlot>& slots) const override;
};

// One atlas per request, of exactly its size and group; slot i = (i, 0, width, 0, height).
class IdentityTexturePacker : public ITexturePacker {
public:
    void prepareSizes(std::vector<PackSize>& sizes) const override;
    void pack(std::uint32_t maxWidth, std::uint32_t maxHeight, const std::vector<PackSize>& sizes,
              std::vector<PackedAtlas>& atlases, std::vector<PackedSlot>& slots) const override;
};

} // namespace util
