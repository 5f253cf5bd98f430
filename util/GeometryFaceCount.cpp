#include "util/Geometry.h"

namespace util {

std::uint64_t Geometry::getFaceCount() const {
    std::uint64_t count = 0;
    for (const auto& mesh : mMeshes) {
        if (!mesh)
            continue;
        std::uint64_t holeFaces = 0;
        bool head = true;
        for (std::uint32_t entry : mesh->holes) {
            if (entry == HOLE_GROUP_END)
                head = true;
            else if (head)
                head = false;
            else
                ++holeFaces;
        }
        count += mesh->faces.size() > holeFaces ? mesh->faces.size() - holeFaces : 0;
    }
    return count;
}

} // namespace util
