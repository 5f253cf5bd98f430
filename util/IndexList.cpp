#include "util/IndexList.h"

#include <algorithm>

namespace util {

void reverseIndexList(std::vector<std::uint32_t>& list, std::size_t k) {
    const std::size_t n = list.size();
    if (n == 0)
        return;
    std::vector<std::uint32_t> r(n);
    for (std::size_t j = 1; j <= n; ++j)
        r[(k + j) % n] = list[(n - j) % n];
    list.swap(r);
}

void rotateIndexList(std::vector<std::uint32_t>& list, std::size_t k) {
    const std::size_t n = list.size();
    if (n == 0)
        return;
    const auto split = list.begin() + static_cast<std::ptrdiff_t>(n - k % n);
    std::reverse(list.begin(), split);
    std::reverse(split, list.end());
    std::reverse(list.begin(), list.end());
}

std::ostream& writeIndexList(std::ostream& out, const std::vector<std::uint32_t>& list) {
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
