#pragma once

// Pieces of the generate native that need no VM: the hole-face reversal, the edge-attribute
// permutation, the per-face texture indices and the state-key filter of encoder options.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gnr {
class AttributeMap;
}

namespace qnbridge {

// A holes list: groups of an outer face index, the indices of its hole faces and the terminator
// 0xFFFFFFFF. Returns the indices with the n indices of every hole face re-listed as
// new[k] = old[(shift + n - k) mod n]: shift 1 gives the reversed cycle from the old second corner,
// shift 0 the permutation that keeps each edge value with its edge after that reversal. Throws
// std::out_of_range for a hole face at or above the face count or faces beyond the indices.
std::vector<std::uint32_t> reverseHoleFaces(const std::uint32_t* indices, std::size_t indexCount,
                                            const std::uint32_t* faceCounts, std::size_t faceCount,
                                            const std::uint32_t* holes, std::size_t holeCount, unsigned shift);

// Output position p takes values[perm(p)] (p itself beyond the permutation) when that lies inside
// the values; the result ends at the last position filled, unfilled positions hold T().
template <class T>
std::vector<T> permuteEdgeValues(const T* values, std::size_t count, const std::vector<std::uint32_t>& perm) {
    std::vector<T> out;
    const std::size_t positions = count > perm.size() ? count : perm.size();
    for (std::size_t p = 0; p < positions; ++p) {
        const std::size_t source = p < perm.size() ? perm[p] : p;
        if (source < count) {
            if (out.size() < p + 1) {
                out.resize(p + 1);
            }
            out[p] = values[source];
        }
    }
    return out;
}

// The texture index of every face: texture t covers its start face up to the next texture's
// (the first start face is not read; the last texture runs to the face count). Empty with the
// offending value in `illegal` when a start face is negative or above the face count.
std::vector<std::uint32_t> perFaceTextureIndices(const std::int32_t* startFaces, std::size_t textureCount,
                                                 std::size_t faceCount, std::optional<std::int32_t>& illegal);

// A new map without the keys that end with "_state"; destroys `map`.
const gnr::AttributeMap* removeStateKeys(const gnr::AttributeMap* map);

} // namespace qnbridge
