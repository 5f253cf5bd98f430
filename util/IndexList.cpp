#include "util/IndexList.h"

namespace util {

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
