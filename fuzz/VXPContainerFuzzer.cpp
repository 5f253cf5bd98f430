// The object kit's container reader over any bytes. What must hold: a container that reads has
// arrays of the lengths its counts give and references within its lists.
#include "vueexport/Reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vxp::File file;
    try {
        file = vxp::readText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const vxp::ReadError&) {
        return 0;
    }
    for (const vxp::Mesh& m : file.meshes) {
        const std::uint64_t n = m.vertexCount;
        if (m.positions.size() != 3 * n || m.normals.size() != 3 * n ||
            m.uvCoords.size() != (m.hasUVCoords ? 2 * n : 0) || m.indices.size() != 3 * std::uint64_t{m.faceCount})
            std::abort();
        for (const vxp::SubMesh& s : m.subMeshes)
            if (s.material < 0 || static_cast<std::size_t>(s.material) >= file.materials.size())
                std::abort();
    }
    for (const vxp::Node& node : file.nodes)
        if (node.mesh && *node.mesh >= file.meshes.size())
            std::abort();
    return 0;
}
