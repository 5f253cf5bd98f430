#pragma once

#include <map>
#include <memory>
#include <string>

namespace gnrx {
class Mesh;
}

// What the web scene writers note about one mesh that objects use: the geometry writer fills the
// name and the face count, the object writer the use counts.
struct GeometryUsage {
    // The mesh's name characters; points into the mesh, not owned.
    const wchar_t* meshName = nullptr;
    int faceCount = 0;
    // Per material name (with the object prefix): how many object geometry entries used it with
    // this mesh.
    std::map<std::wstring, int> materialUses;
    // How many object geometry entries referred to this mesh.
    int objectUses = 0;
};

// Ordered by the mesh pointer.
using GeometryUsageMap = std::map<std::shared_ptr<gnrx::Mesh>, GeometryUsage>;
