// The merge path of a fetch: groups by material, kind and origin, merging by action with the
// identity and report rules, far translations, texture region tables and the atlas hand-off.
#include "../encodeprep/AtlasTestSupport.h"
#include "EncodeTestSupport.h"

#include "encodeprep/EncodePreparatorImpl.h"
#include "extgeometry/GeometryImpl.h"
#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"

#include "gnrx/Geometry.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/Reports.h"

#include "gnrtest/LogRecorder.h"
#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using core::EncodePreparatorImpl;
using core::TextureRegionRecord;
using Flags = gnrx::EncodePreparator::PreparationFlags;
using Finalized = gnrx::EncodePreparator::FinalizedInstance;
using Regions = EncodePreparatorImpl::MeshTextureRegions;
using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;
using encodetest::Trafo;
using encodetest::translated;
// The value the tests expect from getInitialShapeIndex and getShapeId when merged shapes disagree
// on that index.
constexpr std::uint32_t NONE = 0xFFFFFFFFu;

// A unit square in the plane z = 0 whose left edge is at x0. It has four unshared vertices and one
// polygon, so one quad fills 12 coordinate values; tests that index into coordinates or count
// faces depend on this. Normals are computed from the polygon after the mesh is built.
std::unique_ptr<Mesh> quad(float x0 = 0) {
    std::vector<Vector3f> v{{x0, 0, 0}, {x0 + 1, 0, 0}, {x0 + 1, 1, 0}, {x0, 1, 0}};
    auto mesh = std::make_unique<Mesh>("quad", v, std::vector<Polygon>{Polygon({0, 1, 2, 3})});
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

// Two connected two-vertex lines with explicit normals and no faces. PrimitiveKinds expects kind 2
// for this mesh, which keeps it apart from quads in the grouping tests.
std::unique_ptr<Mesh> edges() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    return std::make_unique<Mesh>("edges", v, std::vector<Polygon>{Polygon(0, 1, {0, 0, 1}), Polygon(1, 2, {0, 0, 1})},
                                  std::vector<Polygon>{}, util::Material());
}

// Takes over the mesh; the returned pointer manages the geometry that now owns it.
util::GeometryPtr geometryOf(std::unique_ptr<Mesh> mesh) {
    return util::GeometryPtr(new util::Geometry("g", std::move(mesh)));
}

std::shared_ptr<gnrx::Material> named(const std::wstring& name, double red = 1.0) {
    gnrx::MaterialBuilder builder;
    builder.name(name);
    builder.color_r(red);
    return builder.createShared();
}

// The reference cast throws std::bad_cast if the material is not a core::MaterialImpl. The
// returned reference may live only as long as the material passed in, so a caller with a temporary
// has to copy the result within the same expression, as the ordering test does when it fills its
// tuples.
const util::Material& coreOf(const gnrx::Material& material) {
    return dynamic_cast<const core::MaterialImpl&>(material).getCoreMaterial();
}

// One float entry under the fixed key "area". Since reports share the key, joining two of them
// shows up as two entries, not as one summed or replaced value.
std::shared_ptr<gnrx::Reports> reportOf(double value) {
    auto reports = std::make_shared<gnrx::Reports>();
    reports->floats.emplace_back(std::make_shared<const std::wstring>(L"area"), value);
    return reports;
}

// Values in stored order without their keys. A null pointer gives an empty list, so missing
// reports fail a comparison instead of crashing the test.
std::vector<double> floatsOf(const std::shared_ptr<gnrx::Reports>& reports) {
    std::vector<double> values;
    if (reports)
        for (const auto& f : reports->floats)
            values.push_back(f.second);
    return values;
}

// One added shape of a test.
struct Shape {
    // The initial shape index comes before the shape id: {{10, 0, 0}, 3, 2, L"brick"} is shape 2
    // of initial shape 3 at x = 10.
    Shape(std::array<double, 3> o, std::int32_t i, std::int32_t s, std::wstring m, double r = 1.0,
          std::shared_ptr<gnrx::Reports> rep = nullptr, bool edges = false)
        : origin(o), initialShape(i), id(s), material(std::move(m)), red(r), reports(std::move(rep)), edgeMesh(edges) {}

    std::array<double, 3> origin{0, 0, 0};
    std::int32_t initialShape = 0;
    std::int32_t id = 1;
    std::wstring material = L"brick";
    double red = 1.0;
    std::shared_ptr<gnrx::Reports> reports;
    bool edgeMesh = false;
};

// Fixture with a fresh preparator per test. The shader is defined in the constructor body, after
// the preparator member exists but before a test body builds its first material.
class MergeTest : public testing::Test {
protected:
    MergeTest() { core::defineBuiltinShader(); }

    // Without a geometry the shape gets a quad at x = 0 or the edge mesh, so its position comes
    // from the origin and transformation alone. Both names are derived from the numbers, for
    // example "lot 3" and "shape 1", so shapes with equal indices also have equal names.
    void add(const Shape& s, util::GeometryPtr geometry = util::GeometryPtr(),
             const Trafo& trafo = translated(0, 0, 0)) {
        if (!geometry)
            geometry = geometryOf(s.edgeMesh ? edges() : quad());
        preparator.addInstance(nullptr, geometry, nullptr, s.origin, trafo, *named(s.material, s.red), s.initialShape,
                               L"lot " + std::to_wstring(s.initialShape), nullptr, s.id,
                               L"shape " + std::to_wstring(s.id), s.reports);
    }

    // Fetching uses up the added instances, so a test can add and fetch again on the same
    // preparator without seeing earlier shapes.
    std::vector<Finalized> fetch(const Flags& flags) {
        std::vector<Finalized> out;
        preparator.fetchFinalizedInstances(out, flags, nullptr);
        return out;
    }

    // Must be declared before the preparator: members are initialised in declaration order, and
    // the preparator's initialiser already calls newNamespace on it. It is also destroyed after
    // the preparator.
    gnrx::DefaultNamePreparator names;
    EncodePreparatorImpl preparator{true, names, names.newNamespace(), names.newNamespace(), nullptr};
};

// The reference points into the result's geometry, so the result has to outlive its use. An index
// past the last mesh throws.
const gnrx::Mesh& meshOf(const Finalized& result, std::size_t i = 0) {
    return *result.getGeometry()->getMeshes().at(i);
}

TEST_F(MergeTest, MergeByMaterialKeepsWhatTheShapesShare) {
    struct Case {
        const char* what;
        std::vector<Shape> shapes;
        // Per result: initial shape index, shape id, initial shape name, shape name.
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::wstring, std::wstring>> results;
    };
    // Each identity field is kept when the merged shapes agree on it and is reset otherwise. In
    // the first case both shapes have initial shape 3 but ids 1 and 2, so "lot 3" survives while
    // the id becomes NONE and the shape name becomes empty. Two materials are not merged, so each
    // result keeps its full identity.
    const std::vector<Case> cases = {
        {"two shapes of one initial shape, one material",
         {{{0, 0, 0}, 3, 1, L"brick"}, {{10, 0, 0}, 3, 2, L"brick"}},
         {{3u, NONE, L"lot 3", L""}}},
        {"two materials",
         {{{0, 0, 0}, 3, 1, L"brick"}, {{10, 0, 0}, 3, 2, L"glass"}},
         {{3u, 1u, L"lot 3", L"shape 1"}, {3u, 2u, L"lot 3", L"shape 2"}}},
        {"two initial shapes", {{{0, 0, 0}, 3, 1, L"brick"}, {{10, 0, 0}, 4, 2, L"brick"}}, {{NONE, NONE, L"", L""}}},
        {"one shape twice at one origin",
         {{{0, 0, 0}, 3, 1, L"brick"}, {{0, 0, 0}, 3, 1, L"brick"}},
         {{3u, 1u, L"lot 3", L"shape 1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Shape& s : c.shapes)
            add(s);
        // No merging action is set, so this runs the default, which merges by material. It also
        // empties the preparator for the next case.
        std::vector<Finalized> out = fetch(Flags().offset(100, 0, 0));
        // A wrong count ends the whole test, not only this case.
        ASSERT_EQ(out.size(), c.results.size());
        // Results in material order; compare as sets of tuples.
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::wstring, std::wstring>> got;
        for (const Finalized& r : out) {
            got.emplace_back(r.getInitialShapeIndex(), r.getShapeId(), r.getInitialShapeName(), r.getShapeName());
            EXPECT_EQ(r.getPrototypeIndex(), Finalized::NO_PROTOTYPE_INDEX);
        }
        // A copy, because the case is const and sorting works in place.
        auto want = c.results;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(MergeTest, MergedMeshIsNamedAndPlacedAroundTheCentre) {
    add({{0, 0, 0}, 3, 1, L"brick"});
    add({{10, 0, 0}, 3, 2, L"brick"});
    // Vertex merging is switched off so that the 8 vertices stay in the order they were added.
    // Vertex 4, the first of the second quad, then starts at coordinate 4 * 3 = 12, which the
    // check below reads.
    const std::vector<Finalized> out = fetch(Flags().offset(100, 0, 0).mergeVertices(false));
    ASSERT_EQ(out.size(), 1u);
    const gnrx::Mesh& mesh = meshOf(out[0]);
    EXPECT_EQ(mesh.getName(), L"mesh_brick");
    EXPECT_EQ(mesh.getFaceCount(), 2u);
    // Centre (5, 0, 0) + offset: the quads start at x 100 and 110.
    const auto& coords = mesh.getVertexCoords();
    EXPECT_EQ(coords[0], 100.0);
    EXPECT_EQ(coords[12], 110.0);
    ASSERT_EQ(out[0].getMaterials().size(), 1u);
    EXPECT_EQ(out[0].getMaterials()[0]->getString(L"name"), L"brick");
    // Ids 1 and 2 differ, so no common shape name is left.
    EXPECT_EQ(out[0].getShapeName(), L"");
}

TEST_F(MergeTest, ReportsAreJoinedInNewObjects) {
    const auto first = reportOf(1);
    const auto second = reportOf(2);
    // One origin: the second shape merges into the first entry; the entry without reports takes
    // the newcomer's.
    add({{0, 0, 0}, 0, 1, L"brick", 1.0, nullptr});
    // The existing entry has no reports yet, so after this shape its reports are those in first.
    add({{0, 0, 0}, 0, 2, L"brick", 1.0, first});
    // Joining now has to combine {1} with {2}. Writing into the object taken from the previous
    // shape would change first, which the caller still holds; the checks on first and second after
    // the fetch guard against that.
    add({{0, 0, 0}, 0, 3, L"brick", 1.0, second});
    // Other origins: entries joined by the merge.
    add({{5, 0, 0}, 0, 4, L"glass", 1.0, first});
    // Glass differs from brick, so these two shapes form a second result. Their origins differ, so
    // their reports meet only when the group's entries are merged.
    add({{6, 0, 0}, 0, 5, L"glass", 1.0, second});
    std::vector<Finalized> out = fetch(Flags());
    ASSERT_EQ(out.size(), 2u);
    for (const Finalized& r : out)
        EXPECT_EQ(floatsOf(r.getReports()), (std::vector<double>{1, 2}));
    EXPECT_EQ(floatsOf(first), (std::vector<double>{1}));
    EXPECT_EQ(floatsOf(second), (std::vector<double>{2}));

    // A single shape hands out its own reports object.
    add({{0, 0, 0}, 0, 1, L"brick", 1.0, first});
    out = fetch(Flags());
    ASSERT_EQ(out.size(), 1u);
    // Compares shared pointers, so this demands the same object and not just equal contents.
    EXPECT_EQ(out[0].getReports(), first);
}

TEST_F(MergeTest, WithoutMergingResultsFollowMaterialKindOriginAndAdding) {
    // Added out of order on purpose. Within material a the expected ids are 5, 2, 6, 4: faces at x
    // = -5, then the two at 0 in adding order, then the edge mesh. Within b they are 3, 1, 7: the
    // edge mesh at x = 0 comes after the face at x = 10 because kind counts before origin. Which
    // material comes first is left to the core material order.
    const std::vector<Shape> shapes = {
        {{10, 0, 0}, 0, 1, L"b"},
        {{0, 0, 0}, 0, 2, L"a"},
        {{0, 0, 0}, 0, 3, L"b"},
        {{0, 0, 0}, 0, 4, L"a", 1.0, nullptr, true},
        {{-5, 0, 0}, 0, 5, L"a"},
        {{0, 0, 0}, 0, 6, L"a"},
        {{0, 0, 0}, 0, 7, L"b", 1.0, nullptr, true},
    };
    for (const Shape& s : shapes)
        add(s);
    // The expected order from the core material order.
    std::vector<std::tuple<util::Material, int, std::array<double, 3>, std::size_t, std::uint32_t>> order;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        order.emplace_back(coreOf(*named(shapes[i].material)), shapes[i].edgeMesh ? 2 : 1, shapes[i].origin, i,
                           static_cast<std::uint32_t>(shapes[i].id));
    // Materials are compared with operator< only; when neither is less, kind, origin and adding
    // index decide. The index is unique, so the order has no ties and an unstable sort is enough.
    std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
        if (std::get<0>(x) < std::get<0>(y) || std::get<0>(y) < std::get<0>(x))
            return std::get<0>(x) < std::get<0>(y);
        return std::tie(std::get<1>(x), std::get<2>(x), std::get<3>(x)) <
               std::tie(std::get<1>(y), std::get<2>(y), std::get<3>(y));
    });
    const std::vector<Finalized> out = fetch(Flags().meshMerging(gnrx::MeshMerging::NONE));
    ASSERT_EQ(out.size(), shapes.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].getShapeId(), std::get<4>(order[i])) << i;
        EXPECT_EQ(out[i].getShapeName(), L"shape " + std::to_wstring(std::get<4>(order[i])));
    }
    // Every mesh name is unique.
    std::vector<std::wstring> meshNames;
    for (const Finalized& r : out)
        meshNames.push_back(meshOf(r).getName());
    // After sorting, equal names would be neighbours, so adjacent_find detects any duplicate. The
    // seven input meshes share just the two names "quad" and "edges", so uniqueness has to come
    // from the preparator.
    std::sort(meshNames.begin(), meshNames.end());
    EXPECT_EQ(std::adjacent_find(meshNames.begin(), meshNames.end()), meshNames.end());
}

TEST_F(MergeTest, MergeAllGivesOneResultPerKind) {
    add({{0, 0, 0}, 0, 1, L"a"});
    add({{4, 0, 0}, 0, 2, L"b"});
    add({{2, 0, 0}, 0, 3, L"a", 1.0, nullptr, true});
    // Materials no longer separate the shapes here, but kinds still do: the two quads join
    // although one is a and the other b, while the edge mesh stays by itself.
    const std::vector<Finalized> out = fetch(Flags().meshMerging(gnrx::MeshMerging::MERGE_ALL));
    ASSERT_EQ(out.size(), 2u);
    // Faces first, then edges; names made unique.
    EXPECT_EQ(meshOf(out[0]).getName(), L"mergedMesh");
    EXPECT_EQ(meshOf(out[1]).getName(), L"mergedMesh_1");
    EXPECT_EQ(meshOf(out[0]).getFaceCount(), 2u);
    // Per-face materials kept.
    EXPECT_EQ(out[0].getMaterials().size(), 2u);
    // The face result combines ids 1 and 2 and so loses its id, while the edge result has a single
    // source and keeps id 3.
    EXPECT_EQ(out[0].getShapeId(), NONE);
    EXPECT_EQ(out[1].getShapeId(), 3u);
    // Faces placed around the mean origin (2, 0, 0) and back: the quads span x 0 to 5.
    std::vector<double> xs;
    // Coordinates are a flat x, y, z list, so a step of 3 picks out the x values. The quads cover
    // 0 to 1 and 4 to 5.
    const auto& coords = meshOf(out[0]).getVertexCoords();
    for (std::size_t i = 0; i < coords.size(); i += 3)
        xs.push_back(coords[i]);
    EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), 0.0);
    EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), 5.0);
}

// Kind is the second sorting key of a fetch, after the material, so the order 1 before 2 is what
// puts faces ahead of edges in the other tests.
TEST_F(MergeTest, PrimitiveKinds) {
    Mesh faces = *quad();
    // A copy, so that adding the point leaves the pure face mesh unchanged for its own check.
    Mesh facesAndPoints = faces;
    facesAndPoints.points.push_back(Polygon(0, Vector3f{0, 0, 1}));
    EXPECT_EQ(EncodePreparatorImpl::primitiveKind(faces), 1);
    EXPECT_EQ(EncodePreparatorImpl::primitiveKind(*edges()), 2);
    EXPECT_EQ(EncodePreparatorImpl::primitiveKind(facesAndPoints), 3);
}

TEST_F(MergeTest, FarTranslationsTravelInTheOrigin) {
    // A vertex at x 0.1, translated by 20000 from origin 5.
    std::vector<Vector3f> v{{0.1f, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    auto mesh = std::make_unique<Mesh>("far", v, std::vector<Polygon>{Polygon({0, 1, 2})});
    util::mesh::updateFaceNormals(*mesh);
    const util::GeometryPtr geometry = geometryOf(std::move(mesh));
    add({{5, 0, 0}, 0, 1, L"a"}, geometry, translated(20000, 0, 0));

    // Calls the grouping step directly to see its intermediate state, which a fetch does not
    // expose. The inner map is keyed by origin.
    EncodePreparatorImpl::MergeGroups groups;
    // Refers into the preparator's own instance list, so it may be used only until the fetch below
    // empties that list.
    const auto& instance = *preparator.getInstances().front();
    preparator.addMeshToGroups(groups, instance.materials[0], *instance.prototype->meshes[0], nullptr, instance.origin,
                               instance.transformation, Flags(), instance);
    ASSERT_EQ(groups.size(), 1u);
    const auto& origins = groups.begin()->second;
    ASSERT_EQ(origins.size(), 1u);
    // The translation was added to the double origin, 5 + 20000 = 20005, and the float vertex in
    // the entry still has its exact value 0.1f.
    EXPECT_EQ(origins.begin()->first, (std::array<double, 3>{20005, 0, 0}));
    EXPECT_EQ(origins.begin()->second.at(0).mesh->vertices[0].x, 0.1f);

    const std::vector<Finalized> out = fetch(Flags().meshMerging(gnrx::MeshMerging::NONE));
    ASSERT_EQ(out.size(), 1u);
    // An exact comparison works because origin and vertex are added in double precision only when
    // the result is made.
    EXPECT_EQ(meshOf(out[0]).getVertexCoords()[0], 20005.0 + static_cast<double>(0.1f));

    // At the threshold the translation stays in the float matrix.
    add({{5, 0, 0}, 0, 1, L"a"}, geometry, translated(10000, 0, 0));
    // The earlier fetch removed the first instance, so the front is the one just added. Its
    // translation of exactly 10000 is not moved into the origin, which stays at 5.
    const auto& near = *preparator.getInstances().front();
    groups.clear();
    preparator.addMeshToGroups(groups, near.materials[0], *near.prototype->meshes[0], nullptr, near.origin,
                               near.transformation, Flags(), near);
    EXPECT_EQ(groups.begin()->second.begin()->first, (std::array<double, 3>{5, 0, 0}));
    preparator.clear();
}

// A fetch without merging finalizes its entries on the flags' worker threads: the results (order,
// identity, names, geometry, properties) and the log records are those of the fetch on the caller.
TEST_F(MergeTest, ConcurrencyWithoutMergingWorkerThreadsGiveTheSerialResultsAndLog) {
    // Results are flattened to text so that two runs can be compared with one equality check on
    // the lists, order included.
    struct Run {
        std::vector<std::wstring> results;
        std::vector<std::pair<std::wstring, gnr::LogLevel>> log;
    };
    // Each run has its own name preparator and encode preparator. With shared ones, names handed
    // out in an earlier run would already be taken and the mesh names of two equal runs would
    // differ.
    const auto run = [](std::uint32_t workers) {
        gnrx::DefaultNamePreparator names;
        EncodePreparatorImpl prep{true, names, names.newNamespace(), names.newNamespace(), nullptr};
        // Sixty shapes at sixty different origins, since i % 5 and the integer quotient i / 5
        // together identify i. Shape 7, for example, is at (2, 0, 1). The red value also changes
        // with i, and edge meshes are mixed in at i = 3, 10, 17 and so on.
        for (std::int32_t i = 0; i < 60; ++i) {
            const bool edgeMesh = i % 7 == 3;
            const std::array<double, 3> origin{double(i % 5), 0, double(i / 5)};
            auto geometry = geometryOf(edgeMesh ? edges() : quad(float(i)));
            prep.addInstance(nullptr, geometry, nullptr, origin, translated(0.5 * i, 0, 0),
                             *named(i % 3 == 0 ? L"a" : L"b", 0.5 + 0.01 * i), i / 4, L"lot", nullptr, i,
                             L"shape " + std::to_wstring(i), nullptr);
        }
        Run r;
        // Starts after the shapes were added, so only records written from the fetch onwards are
        // compared.
        gnrtest::ScopedLogRecorder log;
        std::vector<Finalized> out;
        prep.fetchFinalizedInstances(out,
                                     Flags()
                                         .meshMerging(gnrx::MeshMerging::NONE)
                                         .triangulate(true)
                                         .determineMeshProperties(true)
                                         .processVertexNormals(gnrx::VertexNormalProcessor::SET_ALL)
                                         .workerThreads(workers),
                                     nullptr);
        for (const Finalized& f : out) {
            // Coordinates are written by to_wstring with six decimals, so the comparison sees
            // differences down to that size.
            std::wstring text = std::to_wstring(f.getShapeId()) + L" " + f.getShapeName() + L" " +
                                std::to_wstring(f.getInitialShapeIndex());
            for (const auto& mesh : f.getGeometry()->getMeshes()) {
                text += L" " + mesh->getName() + L" " + std::to_wstring(mesh->getFaceCount()) + L" " +
                        std::to_wstring(prep.getMeshProperties(mesh));
                for (const double c : mesh->getVertexCoords())
                    text += L" " + std::to_wstring(c);
            }
            for (const auto& material : f.getMaterials())
                text += L" " + material->name();
            r.results.push_back(std::move(text));
        }
        for (const auto& record : log.records)
            r.log.emplace_back(record.first, record.second);
        return r;
    };
    // The run without worker threads is the reference for the threaded ones.
    const Run serial = run(0);
    ASSERT_EQ(serial.results.size(), 60u);
    // With an empty log the comparison of log records below would pass without testing anything.
    EXPECT_FALSE(serial.log.empty());
    for (const std::uint32_t workers : {1u, 3u, 16u}) {
        SCOPED_TRACE(workers);
        // Repeated because thread scheduling can differ from run to run, and a dependence on it
        // might not show the first time.
        for (int round = 0; round < 3; ++round) {
            const Run threaded = run(workers);
            EXPECT_EQ(threaded.results, serial.results);
            EXPECT_EQ(threaded.log, serial.log);
        }
    }
}

TEST_F(MergeTest, EmptyMeshesAreSkippedWithAWarning) {
    auto empty = std::make_unique<Mesh>("nothing");
    // Recording begins before the empty shape is added, so the warning is found whether adding or
    // fetching writes it.
    gnrtest::ScopedLogRecorder log;
    add({{0, 0, 0}, 0, 1, L"a"}, geometryOf(std::move(empty)));
    add({{0, 0, 0}, 0, 2, L"a"});
    const std::vector<Finalized> out = fetch(Flags());
    ASSERT_EQ(out.size(), 1u);
    // The skipped mesh does not disturb the shape at the same origin, and its id does not count as
    // a conflict.
    EXPECT_EQ(out[0].getShapeId(), 2u);
    const auto warnings = log.lines(gnr::LOG_WARNING);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), L"EncodePreparator : ignoring empty mesh!"), warnings.end());
}

TEST_F(MergeTest, OtherActionsGiveNoResults) {
    add({{0, 0, 0}, 0, 1, L"a"});
    // An action value without its own handling yields nothing, yet the instances are still used
    // up, as the next check shows.
    EXPECT_TRUE(fetch(Flags().meshMerging(static_cast<gnrx::MeshMerging::Action>(7))).empty());
    EXPECT_TRUE(preparator.getInstances().empty());
}

TEST(TextureRegionAppendTest, Cases) {
    // Regions are stored flat, four numbers each. Region 0 is the full square and region 1 the box
    // from 0 to 0.5; the first face uses region 1 and the second region 0.
    const TextureRegionRecord zeroOne{{0, 0, 1, 1, 0, 0, 0.5, 0.5}, {1, 0}};
    struct Case {
        const char* what;
        Regions table;
        // The face counts a and b are needed because a side without a table, or without a certain
        // set, says nothing about how many faces to fill with region 0.
        std::size_t a;
        bool absent;
        Regions appended;
        std::size_t b;
        Regions expected;
    };
    // In the third case the appended faces use {2, 1, 0}. Appended region 2 equals region 1 of the
    // table, region 1 is new and becomes 2, and region 0 stays 0, giving {1, 2, 0} after the
    // existing {1, 0}. The table's second set gains three zeros. In the last case the set found
    // only on the appended side gets two leading zeros for the faces already there.
    const std::vector<Case> cases = {
        {"appended without table: its faces take region 0",
         {zeroOne},
         2,
         true,
         {},
         3,
         {{{0, 0, 1, 1, 0, 0, 0.5, 0.5}, {1, 0, 0, 0, 0}}}},
        {"growing mesh without sets takes the appended ones",
         {},
         2,
         false,
         {zeroOne},
         2,
         {{{0, 0, 1, 1, 0, 0, 0.5, 0.5}, {0, 0, 1, 0}}}},
        {"regions matched exactly, new ones appended, sets of one side padded",
         {zeroOne, {{0, 0, 1, 1}, {0, 0}}},
         2,
         false,
         {{{0, 0, 1, 1, 0.5, 0.5, 1, 1, 0, 0, 0.5, 0.5}, {2, 1, 0}}},
         3,
         {{{0, 0, 1, 1, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1}, {1, 0, 1, 2, 0}}, {{0, 0, 1, 1}, {0, 0, 0, 0, 0}}}},
        {"sets only the appended mesh has",
         {zeroOne},
         2,
         false,
         {{{0, 0, 1, 1}, {0}}, {{0, 0, 1, 1, 0.25, 0.25, 0.5, 0.5}, {1}}},
         1,
         {{{0, 0, 1, 1, 0, 0, 0.5, 0.5}, {1, 0, 0}}, {{0, 0, 1, 1, 0.25, 0.25, 0.5, 0.5}, {0, 0, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Appending changes the table in place, so each case works on a copy.
        Regions table = c.table;
        EncodePreparatorImpl::appendTextureRegions(table, c.a, c.absent ? nullptr : &c.appended, c.b);
        ASSERT_EQ(table.size(), c.expected.size());
        for (std::size_t k = 0; k < table.size(); ++k) {
            EXPECT_EQ(table[k].regions, c.expected[k].regions) << k;
            EXPECT_EQ(table[k].faceRegions, c.expected[k].faceRegions) << k;
        }
    }
}

// --- the atlas hand-off ---

class AtlasHandOffTest : public MergeTest {
protected:
    // A quad with UV sets 0 and 5 over the boxes, its material holding the colour and normal maps.
    void addTextured(const core::TexturePtr& colour, const core::TexturePtr& normal, atlastest::Box box,
                     std::array<double, 3> origin, std::int32_t id) {
        // Sets 0 and 5 match the layer numbers used below for the colour and normal maps, so each
        // map has coordinates to be placed by.
        auto mesh = std::make_unique<Mesh>(*atlastest::quad({{0, box}, {5, box}}));
        std::map<std::int32_t, core::TexturePtr> layers;
        // A null texture leaves its layer out altogether, so tests can add a shape without one or
        // both maps.
        if (colour)
            layers[0] = colour;
        if (normal)
            layers[5] = normal;
        mesh->material = atlastest::material(layers);
        // The material passed here is a plain default one. The textures sit on the mesh's own
        // material, and that is the one the instance ends up with.
        preparator.addInstance(nullptr, geometryOf(std::move(mesh)), nullptr, origin, translated(0, 0, 0),
                               *gnrx::MaterialBuilder().createShared(), 0, L"lot", nullptr, id, L"s", nullptr);
    }

    static core::TexturePtr layerOf(const Finalized& r, std::size_t material, std::size_t layer) {
        return atlastest::layer(coreOf(*r.getMaterials().at(material)), layer);
    }
};

// A null pointer and an invalid texture both count as an empty layer.
bool holds(const core::TexturePtr& t) {
    return t && t->isValid();
}

TEST_F(AtlasHandOffTest, CutoutKeepsTheColourMapAndDropsTheOthers) {
    const auto colour = atlastest::texture(L"colour", 64, 64);
    const auto normal = atlastest::texture(L"normal", 64, 64);
    addTextured(colour, normal, {0, 0, 1, 1}, {0, 0, 0}, 1);
    // Copied before the fetch, because the instance list is empty afterwards.
    const util::Material own = preparator.getInstances().front()->materials.at(0);
    const std::vector<Finalized> out = fetch(Flags().cutoutTextures(true));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(layerOf(out[0], 0, 0), colour); // fully used: unchanged
    EXPECT_FALSE(holds(layerOf(out[0], 0, 5)));
    // The instance's own material was not changed.
    EXPECT_EQ(atlastest::layer(own, 5), normal);
    ASSERT_NE(preparator.getTextureAtlasBuilder(), nullptr);
    // No maximum dimension was set, so this is the default, 2 to the power 11.
    EXPECT_EQ(preparator.getTextureAtlasBuilder()->getWidth(), 2048u);
}

TEST_F(AtlasHandOffTest, AtlasesAreSharedAcrossMeshesAndFetches) {
    const auto a = atlastest::texture(L"a", 64, 64);
    const auto b = atlastest::texture(L"b", 64, 64);
    addTextured(a, nullptr, {0, 0, 1, 1}, {0, 0, 0}, 1);
    addTextured(b, nullptr, {0, 0, 1, 1}, {10, 0, 0}, 2);
    // The shared pointer keeps the prototype's mesh alive after the fetch drops the instance, so
    // it can be compared with the copies below.
    const std::shared_ptr<const Mesh> prototypeMesh = preparator.getInstances().front()->prototype->meshes.at(0);
    const std::vector<util::Vector2f> prototypeUVs = prototypeMesh->uvSets[0];
    const util::Material prototypeMaterial = prototypeMesh->material;
    atlastest::StatsRecorder stats;
    std::vector<Finalized> out;
    preparator.fetchFinalizedInstances(
        out,
        Flags().createTextureAtlases(true).maxAtlasDim(9).atlasAddWrapBorder(false).meshMerging(
            gnrx::MeshMerging::NONE),
        &stats);
    ASSERT_EQ(out.size(), 2u);
    const auto atlas = layerOf(out[0], 0, 0);
    ASSERT_TRUE(holds(atlas));
    EXPECT_NE(atlas, a);
    // Both results hold the same texture object, not two equal atlases.
    EXPECT_EQ(layerOf(out[1], 0, 0), atlas);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(atlas->getName().rfind(L"memory:", 0), 0u)
        << std::string(atlas->getName().begin(), atlas->getName().end());
    EXPECT_EQ(stats.stats.size(), 1u);
    // Side by side in a shrunk atlas: the u coordinates address one half each.
    std::vector<double> starts;
    for (const Finalized& r : out) {
        const auto& uvs = meshOf(r).getUVCoords(0);
        std::vector<double> us;
        for (std::size_t i = 0; i < uvs.size(); i += 2)
            us.push_back(uvs[i]);
        const auto [lo, hi] = std::minmax_element(us.begin(), us.end());
        // Two textures 64 wide fill an atlas 128 wide, so each covers 64 / 128 = 0.5. Switching
        // off the wrap border keeps these fractions exact.
        EXPECT_EQ(*hi - *lo, 0.5);
        starts.push_back(*lo);
    }
    // Which texture lies on the left does not matter here, only that the two halves do not
    // overlap.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<double>{0.0, 0.5}));
    // The prototype's mesh and material were not touched.
    ASSERT_EQ(prototypeMesh->uvSets[0].size(), prototypeUVs.size());
    for (std::size_t i = 0; i < prototypeUVs.size(); ++i)
        EXPECT_EQ(prototypeMesh->uvSets[0][i].x, prototypeUVs[i].x);
    EXPECT_EQ(prototypeMesh->material, prototypeMaterial);

    // A later fetch finds the places, keeps the first fetch's settings and makes no atlas.
    addTextured(a, nullptr, {0.25f, 0.25f, 0.5f, 0.5f}, {0, 0, 0}, 3);
    out.clear();
    preparator.fetchFinalizedInstances(out, Flags().createTextureAtlases(true).maxAtlasDim(4), &stats);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(layerOf(out[0], 0, 0), atlas);
    // 512 is 2 to the power 9 from the first fetch. The 4 passed this time would mean 16, but the
    // existing builder stays in use.
    EXPECT_EQ(preparator.getTextureAtlasBuilder()->getWidth(), 512u);
    EXPECT_EQ(preparator.getTextureAtlasBuilder()->getAtlasCount(), 1u);
}

TEST_F(AtlasHandOffTest, RepeatingRegionsReachTheMeshBehindTheDefaultRegion) {
    const auto a = atlastest::texture(L"a", 64, 64);
    // The u coordinates run from 0 to 4, so the texture repeats four times and cannot simply be
    // mapped into a part of an atlas.
    addTextured(a, nullptr, {0, 0, 4, 1}, {0, 0, 0}, 1);
    addTextured(nullptr, nullptr, {0, 0, 1, 1}, {1, 0, 0}, 2); // merged in without regions
    const std::vector<Finalized> out =
        fetch(Flags().createTextureAtlases(true).forceAtlasing(true).atlasRepeatingTextures(true).maxAtlasDim(8));
    ASSERT_EQ(out.size(), 2u); // two materials
    std::size_t withRegions = 0;
    for (const Finalized& r : out) {
        const gnrx::Mesh& mesh = meshOf(r);
        const auto& regions = mesh.getTextureRegions(0);
        ASSERT_GE(regions.size(), 4u);
        EXPECT_EQ(std::vector<double>(regions.begin(), regions.begin() + 4), (std::vector<double>{0, 0, 1, 1}));
        // Eight numbers are two regions: the default one, then the texture's place in the atlas.
        // The result order depends on the materials, so the textured mesh is recognised by this
        // size and counted.
        if (regions.size() == 8) {
            ++withRegions;
            EXPECT_EQ(mesh.getFaceTextureRegionIndices(0), (std::vector<std::uint32_t>{1}));
            // Coordinates keep repeating over the region.
            const auto& uvs = mesh.getUVCoords(0);
            EXPECT_EQ(*std::max_element(uvs.begin(), uvs.end()), 4.0);
        }
    }
    EXPECT_EQ(withRegions, 1u);
}

TEST_F(AtlasHandOffTest, FailuresReachTheEncoderAndKeepTheInstances) {
    for (const std::int32_t dim : {-1, 31}) {
        addTextured(atlastest::texture(L"a", 8, 8), nullptr, {0, 0, 1, 1}, {0, 0, 0}, 1);
        // Starts with one element so that the size check after the exception shows whether the
        // failed fetch touched the caller's list.
        std::vector<Finalized> out(1);
        try {
            preparator.fetchFinalizedInstances(out, Flags().createTextureAtlases(true).maxAtlasDim(dim), nullptr);
            ADD_FAILURE() << "no exception for " << dim;
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), 30);
            EXPECT_NE(std::string(e.what()).find(std::to_string(dim)), std::string::npos) << e.what();
        }
        EXPECT_EQ(out.size(), 1u);
        EXPECT_EQ(preparator.getTextureAtlasBuilder(), nullptr);
        // Unlike a successful fetch, a failed one leaves the instance in place, and no atlas
        // builder remains.
        EXPECT_EQ(preparator.getInstances().size(), 1u);
        // Without this the second round would find two instances and fail its count.
        preparator.clear();
    }
}

} // namespace
