/*
 * Reverses, rotates and prints index lists, the first two in place.
 */
#include "util/IndexList.h"

#include <algorithm>

namespace util {

void reverseIndexList(std::span<std::uint32_t> list, std::size_t k) {
    // r[i] = L[(k - i) mod n]: the list reversed, then rotated right by k + 1.
    const std::size_t n = list.size();
    // Returns before the modulo by n below.
    if (n == 0)
        return;
    std::reverse(list.begin(), list.end());
    // With k = 0, {1, 2, 3, 4} is reversed to {4, 3, 2, 1} and rotated by 1 to {1, 4, 3, 2}.
    rotateIndexList(list, (k + 1) % n);
}

void rotateIndexList(std::span<std::uint32_t> list, std::size_t k) {
    const std::size_t n = list.size();
    if (n == 0)
        return;
    // Three reversals make the rotation: {1, 2, 3, 4, 5} by 2 splits after 3, becomes {3, 2, 1, 5,
    // 4} and ends as {4, 5, 1, 2, 3}.
    const auto split = list.begin() + static_cast<std::ptrdiff_t>(n - k % n);
    std::reverse(list.begin(), split);
    std::reverse(split, list.end());
    std::reverse(list.begin(), list.end());
}

std::ostream& writeIndexList(std::ostream& out, std::span<const std::uint32_t> list) {
    out << "(" << list.size() << ") ";
    if (list.empty())
        return out << "[ ]";
    out << "[ ";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            out << ", ";
        out << list[i];
    }
    return out << " ]";
}

} // namespace util
