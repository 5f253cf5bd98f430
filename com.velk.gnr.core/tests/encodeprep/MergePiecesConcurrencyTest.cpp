// The merge by material as pieces (each origin's entries placed, welded and finished on the batch
// threads, converted piece by piece) against appending every entry to the merged mesh one after
// the other: the same extension meshes, for meshes with normals, UV sets and holes, welds within
// and across pieces, several entries at one origin and every finishing step.
#include "EncodeTestSupport.h"
#include "gnrtest/SameExtensionMesh.h"

#include "encodeprep/EncodePreparatorImpl.h"
#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"

#include "gnrx/Geometry.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/NamePreparator.h"

#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

bool gEntryByEntry = false;

} // namespace

namespace testseams {
bool mergesEntryByEntry() {
    return gEntryByEntry;
}
} // namespace testseams

namespace {

using core::EncodePreparatorImpl;
using Flags = gnrx::EncodePreparator::PreparationFlags;
using Finalized = gnrx::EncodePreparator::FinalizedInstance;
using util::Mesh;
using util::Vector2f;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;

// What a mesh of one shape carries besides its faces.
struct Kind {
    bool normals = false;
    bool uvs = false;       // UV sets 0 and 2
    bool hole = false;      // a face with a square hole
    bool duplicates = true; // a second quad whose vertices repeat the first's along an edge
    bool bowtie = false;    // a self-crossing quad, which the triangulator splits with a new vertex
    bool uvGap = false;     // with uvs: the second quad has no UV indices
    bool nonFinite = false; // a quad with an infinite corner, which the triangulator skips
};

// A small mesh at x0: a quad, optionally its neighbour with repeated vertices, and a pentagon with a
// hole.
std::unique_ptr<Mesh> meshOf(const Kind& kind, float x0) {
    std::vector<Vector3f> v{{x0, 0, 0}, {x0 + 1, 0, 0}, {x0 + 1, 1, 0}, {x0, 1, 0}};
    std::vector<Polygon> faces{Polygon({0, 1, 2, 3})};
    if (kind.duplicates) {
        v.insert(v.end(), {{x0 + 1, 0, 0}, {x0 + 2, 0, 0}, {x0 + 2, 1, 0}, {x0 + 1.0005f, 1, 0}});
        faces.push_back(Polygon({4, 5, 6, 7}));
    }
    std::vector<std::uint32_t> holes;
    if (kind.hole) {
        const auto b = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {{x0, 2, 0}, {x0 + 4, 2, 0}, {x0 + 5, 4, 0}, {x0 + 2, 6, 0}, {x0 - 1, 4, 0}});
        v.insert(v.end(), {{x0 + 1, 3, 0}, {x0 + 1, 4, 0}, {x0 + 3, 4, 0}, {x0 + 3, 3, 0}});
        const auto outer = static_cast<std::uint32_t>(faces.size());
        faces.push_back(Polygon({b, b + 1, b + 2, b + 3, b + 4}));
        faces.push_back(Polygon({b + 5, b + 6, b + 7, b + 8}));
        holes = {outer, outer + 1, util::HOLE_GROUP_END};
    }
    if (kind.bowtie) {
        const auto b = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {{x0, 8, 0}, {x0 + 2, 10, 0}, {x0 + 2, 8, 0}, {x0, 10, 0}});
        faces.push_back(Polygon({b, b + 1, b + 2, b + 3}));
    }
    if (kind.nonFinite) {
        const auto b = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {{x0, 12, 0}, {x0 + 1, 12, 0}, {std::numeric_limits<float>::infinity(), 13, 0}, {x0, 13, 0}});
        faces.push_back(Polygon({b, b + 1, b + 2, b + 3}));
    }
    auto mesh = std::make_unique<Mesh>("part", v, faces, holes);
    if (kind.normals) {
        for (std::size_t i = 0; i < v.size(); ++i)
            mesh->normals.push_back(i % 3 == 0 ? Vector3f{0, 0, 1} : Vector3f{0, 0.6f, 0.8f});
        for (Polygon& f : mesh->faces)
            f.normalIndices = f.indices;
    }
    if (kind.uvs) {
        for (const std::size_t set : {0u, 2u}) {
            for (const Vector3f& p : v)
                mesh->uvSets[set].push_back(Vector2f{p.x * 0.25f, p.y * 0.5f + static_cast<float>(set)});
            for (Polygon& f : mesh->faces)
                f.uvIndices[set] = f.indices;
            if (kind.uvGap && kind.duplicates)
                mesh->faces[1].uvIndices[set].clear();
        }
    }
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

std::shared_ptr<gnrx::Material> named(const std::wstring& name) {
    gnrx::MaterialBuilder builder;
    builder.name(name);
    return builder.createShared();
}

// One shape of a case: its origin, mesh and material.
struct Shape {
    std::array<double, 3> origin;
    Kind kind;
    std::wstring material = L"brick";
    float x0 = 0;
};

// The fetch of the shapes with the flags.
std::vector<Finalized> fetch(const std::vector<Shape>& shapes, const Flags& flags) {
    gnrx::DefaultNamePreparator names;
    EncodePreparatorImpl preparator{true, names, names.newNamespace(), names.newNamespace(), nullptr};
    std::int32_t id = 0;
    for (const Shape& s : shapes) {
        const util::GeometryPtr geometry(new util::Geometry("g", meshOf(s.kind, s.x0)));
        preparator.addInstance(nullptr, geometry, nullptr, s.origin, encodetest::translated(0.25, 0, 0),
                               *named(s.material), 0, L"lot", nullptr, ++id, L"shape", nullptr);
    }
    std::vector<Finalized> out;
    preparator.fetchFinalizedInstances(out, flags, nullptr);
    return out;
}

// Every list of the two meshes is the same, and so are the materials' names.
void expectSameMesh(const gnrx::Mesh& a, const gnrx::Mesh& b) {
    gnrtest::expectSameMeshLists(a, b);
    ASSERT_EQ(a.getMaterials().size(), b.getMaterials().size());
    for (std::size_t m = 0; m < a.getMaterials().size(); ++m)
        EXPECT_EQ(a.getMaterials()[m]->name(), b.getMaterials()[m]->name());
}

TEST(MergePiecesConcurrency, PiecesGiveTheMeshesOfAppendingEveryEntry) {
    core::defineBuiltinShader();
    const auto lots = [](Kind kind, std::size_t count, double spacing) {
        std::vector<Shape> shapes;
        for (std::size_t i = 0; i < count; ++i)
            shapes.push_back({{spacing * static_cast<double>(i), 0.5 * static_cast<double>(i % 3), 0}, kind});
        return shapes;
    };
    Kind normals;
    normals.normals = true;
    Kind uvs;
    uvs.uvs = true;
    Kind holes;
    holes.hole = true;
    holes.uvs = true;
    Kind everything{true, true, true, true, false};
    Kind bowtie;
    bowtie.bowtie = true;
    struct Case {
        const char* what;
        std::vector<Shape> shapes;
    };
    std::vector<Case> cases = {
        {"plain quads apart", lots(Kind{}, 12, 20)},
        {"plain quads touching from one origin to the next", lots(Kind{}, 6, 2)},
        {"normals", lots(normals, 8, 20)},
        {"UV sets", lots(uvs, 8, 20)},
        {"holes and UV sets", lots(holes, 8, 20)},
        {"normals, UV sets and holes", lots(everything, 8, 20)},
        {"a self-crossing face", lots(bowtie, 6, 20)},
    };
    // Two shapes at each origin (their entries join), and an origin whose meshes lack normals.
    std::vector<Shape> joined = lots(everything, 6, 20);
    for (std::size_t i = 0; i < 6; ++i)
        joined.push_back({joined[i].origin, everything, L"brick", 3});
    cases.push_back({"two shapes at each origin", joined});
    // The same with a face that has no UV indices: appending gives it its own (0, 0).
    Kind gap = everything;
    gap.uvGap = true;
    std::vector<Shape> gaps = lots(gap, 6, 20);
    for (std::size_t i = 0; i < 6; ++i)
        gaps.push_back({gaps[i].origin, gap, L"brick", 3});
    cases.push_back({"two shapes at each origin, a face without UV indices", gaps});
    std::vector<Shape> mixed = lots(normals, 6, 20);
    mixed[3].kind.normals = false;
    cases.push_back({"normals on some origins only", mixed});
    std::vector<Shape> materials = lots(everything, 9, 20);
    for (std::size_t i = 0; i < materials.size(); i += 3)
        materials[i].material = L"glass";
    cases.push_back({"two materials", materials});
    // Pieces triangulated one by one only where that changes no other piece: one piece whose
    // triangulation adds a vertex or skips a face, among others that are plain.
    std::vector<Shape> oneBowtie = lots(uvs, 6, 20);
    oneBowtie[2].kind.bowtie = true;
    cases.push_back({"one self-crossing face among plain pieces", oneBowtie});
    std::vector<Shape> oneNaN = lots(normals, 6, 20);
    oneNaN[4].kind.nonFinite = true;
    cases.push_back({"one non-finite corner among plain pieces", oneNaN});

    using Action = gnrx::VertexNormalProcessor::Action;
    const std::vector<std::pair<const char*, std::function<void(Flags&)>>> variants = {
        {"defaults", [](Flags&) {}},
        {"no welding", [](Flags& f) { f.mergeVertices(false); }},
        {"coarse welding", [](Flags& f) { f.mergeToleranceVertices(0.2f); }},
        {"normals set where missing, merged",
         [](Flags& f) { f.processVertexNormals(gnrx::VertexNormalProcessor::SET_MISSING).cleanupVertexNormals(true); }},
        {"normals set everywhere, not merged",
         [](Flags& f) { f.processVertexNormals(Action::SET_ALL).cleanupVertexNormals(false).cleanupUVs(false); }},
        {"normals removed", [](Flags& f) { f.processVertexNormals(Action::NONE); }},
        {"triangulated", [](Flags& f) { f.triangulate(true); }},
        {"triangulated without welding", [](Flags& f) { f.triangulate(true).mergeVertices(false); }},
        {"triangulated without welding or clean-ups",
         [](Flags& f) { f.triangulate(true).mergeVertices(false).cleanupVertexNormals(false).cleanupUVs(false); }},
        {"holes triangulated", [](Flags& f) { f.processHoles(gnrx::HoleProcessor::TRIANGULATE_FACES_WITH_HOLES); }},
        {"holes deleted", [](Flags& f) { f.processHoles(gnrx::HoleProcessor::DELETE_HOLES); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, edit] : variants) {
            SCOPED_TRACE(name);
            for (const std::uint32_t workers : {0u, 4u}) {
                SCOPED_TRACE(workers);
                Flags flags;
                flags.offset(1000, 0, 5).workerThreads(workers);
                edit(flags);
                gEntryByEntry = true;
                const std::vector<Finalized> expected = fetch(c.shapes, flags);
                gEntryByEntry = false;
                const std::vector<Finalized> got = fetch(c.shapes, flags);
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t r = 0; r < got.size(); ++r) {
                    SCOPED_TRACE(r);
                    const auto& a = got[r].getGeometry()->getMeshes();
                    const auto& b = expected[r].getGeometry()->getMeshes();
                    EXPECT_EQ(got[r].getGeometry()->getURI()->getText(),
                              expected[r].getGeometry()->getURI()->getText());
                    EXPECT_EQ(got[r].getShapeId(), expected[r].getShapeId());
                    EXPECT_EQ(got[r].getInitialShapeIndex(), expected[r].getInitialShapeIndex());
                    ASSERT_EQ(a.size(), b.size());
                    for (std::size_t m = 0; m < a.size(); ++m)
                        expectSameMesh(*a[m], *b[m]);
                }
            }
        }
    }
}

} // namespace
