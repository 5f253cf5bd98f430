#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <string>
#include <utility>

namespace util {

// Meshes that need no file, each built whole by its constructor. y is up; closed ones are wound
// outward. Ring points lie at the angles -s/2, s/2, 3s/2, ... (s = 2 pi / sides), accumulated
// in float; a point at angle a on a ring of radius r and height h is (r sin a, h, r cos a).

// The unit square in y = 0 centred on the origin, one face facing +y.
class QuadMesh : public Mesh {
public:
    explicit QuadMesh(std::string name);
};

// The regular polygon of diameter 1 in y = 0, facing +y; fewer than 3 sides count as 3.
class DiskMesh : public Mesh {
public:
    DiskMesh(std::string name, std::uint64_t sides);
};

// The closed prism on y = 0 up to y = 1: top cap, bottom cap, the side quads; normals softened
// at 66 degrees. Fewer than 3 sides count as 3.
class CylinderMesh : public Mesh {
public:
    CylinderMesh(std::string name, std::uint64_t sides);
};

// The closed pyramid: base, then the side triangles to the apex (0, 1, 0).
class ConeMesh : public Mesh {
public:
    ConeMesh(std::string name, std::uint64_t sides);
};

// The sphere of diameter 1 standing on y = 0: (sides, divisions) with at least 3 sides and 2
// latitude bands; the first face is the first quad at or just below the equator.
class SphereMesh : public Mesh {
public:
    SphereMesh(std::string name, const std::pair<std::uint64_t, std::uint64_t>& sidesAndDivisions);
};

// The unit cube [0, 1]^3 with a square hole through it along y; named by sharedName().
class DonutMesh : public Mesh {
public:
    DonutMesh();
    // The name every donut gets; set once before the first donut is made.
    static std::string& sharedName();
};

} // namespace util
