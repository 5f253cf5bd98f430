/*
 * Prepares one triangle mesh for repeated queries: nearest surface point, containment and a sum
 * over random surface points. The constructor fills the mesh first and then builds a search tree
 * and a side tester on top of it. The queries are const and read this shared state.
 */
#include "cgaltest/PointOracles.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Random.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/point_generators_3.h>

#include <iterator>

namespace cgaltest {

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using P3 = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<P3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<Mesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;
using Side = CGAL::Side_of_triangle_mesh<Mesh, Kernel>;
} // namespace

// The tree and the side tester refer to the mesh, so it must neither change nor move once they
// exist. Declaring it first makes it the last member destroyed.
struct TriangleMeshQueries::Impl {
    Mesh mesh;
    std::unique_ptr<Tree> tree;
    std::unique_ptr<Side> side;
};

TriangleMeshQueries::TriangleMeshQueries(const std::vector<std::array<double, 3>>& points,
                                         const std::vector<std::uint32_t>& triangles)
    : mImpl(std::make_unique<Impl>()) {
    std::vector<Mesh::Vertex_index> v;
    v.reserve(points.size());
    for (const auto& p : points)
        v.push_back(mImpl->mesh.add_vertex(P3(p[0], p[1], p[2])));
    // Each index must be below the number of points, as the lookup has no range check. One or two
    // leftover indices at the end are ignored.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        mImpl->mesh.add_face(v[triangles[i]], v[triangles[i + 1]], v[triangles[i + 2]]);
    // The tree takes its face range now, so all faces have to be in the mesh before this step.
    mImpl->tree = std::make_unique<Tree>(faces(mImpl->mesh).first, faces(mImpl->mesh).second, mImpl->mesh);
    mImpl->tree->accelerate_distance_queries();
    mImpl->side = std::make_unique<Side>(mImpl->mesh);
}

// Defaulted here because Impl must be a complete type where it is deleted.
TriangleMeshQueries::~TriangleMeshQueries() = default;

// The same seed and mesh repeat the same points. All coordinates enter the sum, so each generated
// point affects the result: (1,2,3) and (0,0,1) give 7. A count of 0 gives 0.
double TriangleMeshQueries::randomSurfacePoints(std::size_t count, unsigned seed) const {
    CGAL::Random random(seed);
    CGAL::Random_points_in_triangle_mesh_3<Mesh> generator(mImpl->mesh, random);
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i, ++generator) {
        const P3& p = *generator;
        sum += p.x() + p.y() + p.z();
    }
    return sum;
}

// The nearest point may lie within a face or on an edge, not just at a vertex. The mesh needs at
// least one face.
std::array<double, 3> TriangleMeshQueries::closestPoint(const std::array<double, 3>& q) const {
    const P3 c = mImpl->tree->closest_point(P3(q[0], q[1], q[2]));
    return {c.x(), c.y(), c.z()};
}

// A point on the surface counts as inside, since only the unbounded side is excluded. The mesh
// must be closed for the sides to have a meaning.
bool TriangleMeshQueries::inside(const std::array<double, 3>& q) const {
    return (*mImpl->side)(P3(q[0], q[1], q[2])) != CGAL::ON_UNBOUNDED_SIDE;
}

} // namespace cgaltest
