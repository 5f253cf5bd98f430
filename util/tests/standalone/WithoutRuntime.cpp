// The geometry library without the runtime: linked with util and its tables alone
// (gnr_util_standalone), this program builds a mesh, triangulates a face with a hole and welds
// vertices. A call from util into the runtime fails its link; a runtime mapped anyway fails the run.
#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "gnr_util_without_runtime: %s\n", what);
    return 1;
}

double triangleArea(const util::Mesh& mesh, const util::Mesh::Polygon& face) {
    const util::Vector3f& a = mesh.vertices[face.indices[0]];
    const util::Vector3f& b = mesh.vertices[face.indices[1]];
    const util::Vector3f& c = mesh.vertices[face.indices[2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
}

} // namespace

int main() {
    using util::Mesh;
    // A 4 x 4 square with a 2 x 2 hole, and a 4 x 4 square beside it whose left corners lie 1e-4
    // from the first square's right corners.
    const std::vector<util::Vector3f> vertices = {{0, 0, 0},       {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                                  {1, 1, 0},       {1, 3, 0}, {3, 3, 0}, {3, 1, 0},
                                                  {4.0001f, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4.0001f, 4, 0}};
    const std::vector<Mesh::Polygon> faces = {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6, 7}),
                                              Mesh::Polygon({8, 9, 10, 11})};
    Mesh mesh("standalone", vertices, faces, {0, 1, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(mesh);

    util::Triangulator triangulator;
    std::vector<std::uint32_t> faceMap;
    const auto triangles = triangulator.triangulate(mesh, &faceMap);
    if (triangles->faces.size() != 10 || !triangles->holes.empty())
        return fail("the square with a hole and the square beside it give 8 + 2 triangles");
    double area = 0;
    for (const Mesh::Polygon& face : triangles->faces)
        area += triangleArea(*triangles, face);
    if (std::abs(area - 28.0) > 1e-3)
        return fail("the triangles cover 12 + 16 square units");

    if (util::mesh::mergeVertices(mesh, 0.001f) != 2 || mesh.vertices.size() != 10)
        return fail("the two pairs of close corners are welded");

    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libcom.velk.gnr.core") != std::string::npos)
            return fail("the runtime is mapped");
    }
    std::puts("the geometry library runs without the runtime");
    return 0;
}
