#include "ObjExportSupport.h"

#include "cgaltest/ExactPolygonSet.h"
#include "cgaltest/MeshOracles.h"

#include "gnrtest/TempDir.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// Shape operations end to end: start rules of the assembled rule file run by gnr::generate on
// 10 x 10 lots, written by the OBJ encoder as generated, read back by both readers and measured.
namespace {

using namespace objtest;

// One face as both readers give it: per corner the position and the texture coordinate.
struct UVFace {
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<double, 2>> uvs;
};

// The faces of the file from tinyobjloader, then from assimp; each reader's faces in file order.
std::pair<std::vector<UVFace>, std::vector<UVFace>> readUVFaces(const fs::path& objFile) {
    std::vector<UVFace> tiny, other;
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.mtl_search_path = objFile.parent_path().string();
    tinyobj::ObjReader reader;
    EXPECT_TRUE(reader.ParseFromFile(objFile.string(), config)) << reader.Error();
    const auto& a = reader.GetAttrib();
    for (const auto& shape : reader.GetShapes()) {
        std::size_t at = 0;
        for (const auto n : shape.mesh.num_face_vertices) {
            UVFace f;
            for (std::size_t k = 0; k < n; ++k) {
                const tinyobj::index_t i = shape.mesh.indices[at + k];
                const auto v = static_cast<std::size_t>(i.vertex_index);
                f.positions.push_back({a.vertices[3 * v], a.vertices[3 * v + 1], a.vertices[3 * v + 2]});
                EXPECT_GE(i.texcoord_index, 0) << "a corner without vt";
                const auto t = static_cast<std::size_t>(std::max(i.texcoord_index, 0));
                if (2 * t + 1 < a.texcoords.size())
                    f.uvs.push_back({a.texcoords[2 * t], a.texcoords[2 * t + 1]});
            }
            at += n;
            tiny.push_back(std::move(f));
        }
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(objFile.string(), 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    for (unsigned m = 0; scene != nullptr && m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        EXPECT_TRUE(mesh->HasTextureCoords(0));
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            UVFace face;
            for (unsigned k = 0; k < mesh->mFaces[f].mNumIndices; ++k) {
                const unsigned i = mesh->mFaces[f].mIndices[k];
                face.positions.push_back({mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z});
                if (mesh->HasTextureCoords(0))
                    face.uvs.push_back({mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y});
            }
            other.push_back(std::move(face));
        }
    }
    return {tiny, other};
}

// The u range of a face and its extent along world z (the lots' first edges run along z).
struct Strip {
    double uMin = 1e300, uMax = -1e300, zMin = 1e300, zMax = -1e300;
    explicit Strip(const UVFace& f) {
        for (const auto& uv : f.uvs) {
            uMin = std::min(uMin, uv[0]);
            uMax = std::max(uMax, uv[0]);
        }
        for (const auto& p : f.positions) {
            zMin = std::min(zMin, p[2]);
            zMax = std::max(zMax, p[2]);
        }
    }
};

// The export fixture, also reading faces with their texture coordinates.
class OBJOperations : public GeneratedOBJTest {
protected:
    // Exports as generated() does and reads the faces with their texture coordinates.
    std::pair<std::vector<UVFace>, std::vector<UVFace>> generatedFaces(const Lot& lot, const std::wstring& rule) {
        generated(lot, rule);
        return readUVFaces(lastFile);
    }
};

Lot withUVs(Lot lot) {
    lot.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    lot.uvIndices = {0, 3, 2, 1};
    return lot;
}

// An L of area 64 (10 x 4 and 4 x 6) with a 2 x 2 courtyard: 60 m2.
Lot lWithCourtyard() {
    Lot lot;
    lot.name = L"L";
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 4, 4, 0, 4, 4, 0, 10, 0, 0, 10, // outer ring
                    1, 0, 1, 1, 0, 3, 3, 0, 3, 3, 0, 1};                      // the courtyard
    lot.indices = {0, 5, 4, 3, 2, 1, 6, 7, 8, 9};
    lot.counts = {6, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    return lot;
}

// A 10 x 10 lot rising 3 m along x.
Lot sloped() {
    Lot lot = quad(L"sloped");
    lot.vertices = {0, 0, 0, 10, 3, 0, 10, 3, 10, 0, 0, 10};
    return lot;
}

constexpr std::array<double, 6> kCube{0, 0, 0, 10, 10, 10};

// A depth x by width z lot, corners counter-clockwise about +y from the origin along +z.
Lot rectangle(const std::wstring& name, double depth, double width) {
    Lot lot = quad(name);
    lot.vertices = {0, 0, 0, depth, 0, 0, depth, 0, width, 0, 0, width};
    return lot;
}

// The rule package's attributes and files of the query rows: per-edge depths [1, 2, 3, 4], names
// ["a", "bb", "ccc", "dddd"] and flags [true, false, true, false] of a lot, and "h.csv" (first cell 7) and "note.txt" ("hello") in a resolve map of files in the folder.
struct QueryInputs {
    explicit QueryInputs(const fs::path& folder) {
        Owned<gnr::AttributeMapBuilder> attributes(gnr::AttributeMapBuilder::create());
        const double depth[] = {1, 2, 3, 4};
        attributes->setFloatArray(L"/edgeattr/depth", depth, 4);
        const wchar_t* const names[] = {L"a", L"bb", L"ccc", L"dddd"};
        attributes->setStringArray(L"/edgeattr/name", names, 4);
        const bool deep[] = {true, false, true, false};
        attributes->setBoolArray(L"/edgeattr/deep", deep, 4);
        edgeDepths.reset(attributes->createAttributeMap());
        std::ofstream(folder / "h.csv") << "7,1\n2,3\n";
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        files->addEntry(L"h.csv", (L"file:" + (folder / "h.csv").wstring()).c_str(), true);
        std::ofstream(folder / "note.txt") << "hello";
        files->addEntry(L"note.txt", (L"file:" + (folder / "note.txt").wstring()).c_str(), true);
        package.reset(files->createResolveMapAndReset());
    }
    Owned<const gnr::AttributeMap> edgeDepths;
    Owned<const gnr::ResolveMap> package;
};

Lot withInputs(Lot lot, const gnr::AttributeMap* attributes, const gnr::ResolveMap* resolveMap) {
    lot.attributes = attributes;
    lot.resolveMap = resolveMap;
    return lot;
}

struct Row {
    const char* what;
    Lot lot;
    const wchar_t* rule;
    double volume;
    std::optional<std::array<double, 6>> box;
    std::vector<double> heights; // empty: not checked
    std::size_t faces = 0, vertices = 0; // 0: not checked
};

TEST_F(OBJOperations, MeasuresOfEachStartRule) {
    const QueryInputs inputs(dir.path());
    const Row rows[] = {
        {"extruded by 10", quad(L"lot"), L"Extruded", 1000, kCube, {0, 10}, 6, 8},
        {"floating floors of 3 along y", quad(L"lot"), L"FloorsY", 1000, kCube, {0, 3.33333, 6.66667, 10}, 18, 24},
        {"floating floors with UVs (cutting path)", withUVs(quad(L"lot")), L"FloorsY", 1000, kCube,
         {0, 3.33333, 6.66667, 10}},
        {"parts 3 and 4 along x", quad(L"lot"), L"PartsX", 700, std::nullopt, {0, 10}},
        {"an L with a courtyard extruded by 5", lWithCourtyard(), L"Extruded5", 5 * 60.0,
         std::array<double, 6>{0, 0, 0, 10, 5, 10}, {0, 5}},
        {"scaled to 2, 3, 4", quad(L"lot"), L"Scaled", 24, std::nullopt, {0, 3}},
        {"scope turned", quad(L"lot"), L"ScopeTurned", 1000, kCube, {0, 10}},
        {"pivot moved", quad(L"lot"), L"Pivoted", 1000, kCube, {0, 10}},
        {"scope aligned to the axes", quad(L"lot"), L"Aligned", 1000, kCube, {0, 10}},
        {"mirrored along x", quad(L"lot"), L"Mirrored", 1000, kCube, {0, 10}},
        // Each side face of the 10 x 20 box extruded by the depth of the lot edge it stands on:
        // 1 west (x = 0), 2 north (z = 20), 3 east (x = 10), 4 south (z = 0).
        {"side slabs as deep as their edges' attribute", withInputs(rectangle(L"lot", 10, 20), inputs.edgeDepths.get(), nullptr),
         L"EdgeAttrSlabs", 20 * 10 * 1 + 10 * 10 * 2 + 20 * 10 * 3 + 10 * 10 * 4,
         std::array<double, 6>{-1, 0, -4, 13, 10, 22}, {0, 10}},
        {"side slabs as deep as their edges' name is long", withInputs(rectangle(L"lot", 10, 20), inputs.edgeDepths.get(), nullptr),
         L"EdgeAttrNameSlabs", 20 * 10 * 1 + 10 * 10 * 2 + 20 * 10 * 3 + 10 * 10 * 4,
         std::array<double, 6>{-1, 0, -4, 13, 10, 22}, {0, 10}},
        {"side slabs 2 deep on flagged edges, else 1", withInputs(rectangle(L"lot", 10, 20), inputs.edgeDepths.get(), nullptr),
         L"EdgeAttrFlagSlabs", 20 * 10 * 2 + 10 * 10 * 1 + 20 * 10 * 2 + 10 * 10 * 1,
         std::array<double, 6>{-2, 0, -1, 12, 10, 21}, {0, 10}},
        {"extruded by area / 10 plus a table cell", withInputs(rectangle(L"lot", 10, 30), nullptr, inputs.package.get()),
         L"AreaTableHeight", 10 * 30 * 37.0, std::array<double, 6>{0, 0, 0, 10, 37, 30}, {0, 37}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        EXPECT_NEAR(m.volume, row.volume, 1e-3);
        if (row.box) {
            for (int a = 0; a < 6; ++a)
                EXPECT_NEAR(m.box[a], (*row.box)[a], 1e-5) << a;
        }
        if (!row.heights.empty()) {
            EXPECT_EQ(m.heights(), row.heights);
        }
        if (row.faces != 0) {
            EXPECT_EQ(m.faces, row.faces);
        }
        if (row.vertices != 0) {
            EXPECT_EQ(m.positions.size(), row.vertices);
        }
    }
}

// The worked example on the 10 x 10 lot: extruded by 10, split into faces, the top to Roof and
// the sides to Wall; no bottom.
TEST_F(OBJOperations, WorkedExampleSplitsTheExtrudedBoxIntoRoofAndWalls) {
    Lot lot = quad(L"lot");
    lot.ruleFile = World::get().workedExampleFile();
    const Measures m = generated(lot, L"Lot");
    ASSERT_EQ(m.faces, 5u);
    for (int a = 0; a < 6; ++a)
        EXPECT_NEAR(m.box[a], kCube[a], 1e-5) << a;
    double area = 0;
    std::size_t roofs = 0;
    for (std::size_t f = 0; f < m.faces; ++f) {
        SCOPED_TRACE(f);
        area += m.area(f);
        const auto n = m.areaNormal(f);
        const auto c = m.faceCentroid(f);
        // Wound outwards: the normal points from the box centre to the face.
        EXPECT_GT(n[0] * (c[0] - 5) + n[1] * (c[1] - 5) + n[2] * (c[2] - 5), 0);
        if (std::fabs(c[1] - 10) < 1e-5) {
            ++roofs;
            for (const std::size_t p : m.faceCorners[f])
                EXPECT_NEAR(m.positions[p][1], 10, 1e-5);
        } else {
            EXPECT_NEAR(c[1], 5, 1e-5) << "a wall";
            EXPECT_NEAR(n[1], 0, 1e-5) << "a wall";
        }
    }
    EXPECT_EQ(roofs, 1u);
    EXPECT_NEAR(area, 500, 1e-3);
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The corner of the 10 x 10 x 10 box with bits x, y, z set at 10.
std::array<double, 3> boxCorner(int bits) {
    return {(bits & 1) != 0 ? 10.0 : 0.0, (bits & 2) != 0 ? 10.0 : 0.0, (bits & 4) != 0 ? 10.0 : 0.0};
}

// Roofs and taper on the 10 x 10 lot: closed-form volumes, the roof's height, and the lot as the
// footprint.
TEST_F(OBJOperations, RoofsAndTaperOnTheLot) {
    const double tan30 = std::tan(30 * 0.017453292519943295);
    struct RoofRow {
        const char* what;
        const wchar_t* rule;
        double volume;
        double height;
        double slope; // of every face neither flat nor vertical
    };
    const RoofRow rows[] = {
        {"skeleton hip at 30", L"RoofHip", tan30 * 100 * (30 - 10) / 12, 5 * tan30, 30},
        {"skeleton gable at 30", L"RoofGable", tan30 * 10 * 100 / 4, 5 * tan30, 30},
        {"shed at 30 from edge 0", L"RoofShed", 10 * 10 * 10 * tan30 / 2, 10 * tan30, 30},
        {"ridge at 45", L"RoofRidge", 10 * 10 * 5 / 2.0, 5, 45},
        {"pyramid at 45", L"RoofPyramid", 100 * 5 / 3.0, 5, 45},
        {"taper by 2", L"Tapered", 100 * 2 / 3.0, 2, std::atan(2 / 5.0) * 57.29577951308232},
        {"skeleton hip by height", L"RoofHipByHeight", tan30 * 100 * (30 - 10) / 12, 5 * tan30, 30},
        {"shed by height", L"RoofShedByHeight", 10 * 10 * 10 * tan30 / 2, 10 * tan30, 30},
        {"pyramid by height", L"RoofPyramidByHeight", 100 * 5 / 3.0, 5, 45},
    };
    for (const RoofRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(quad(L"lot"), row.rule);
        EXPECT_NEAR(m.volume, row.volume, 1e-3);
        const std::array<double, 6> box{0, 0, 0, 10, row.height, 10};
        for (int a = 0; a < 6; ++a)
            EXPECT_NEAR(m.box[a], box[a], 1e-4) << a;
        // The roof faces cover the lot once, seen from above.
        EXPECT_NEAR(m.upwardArea, 100, 1e-3);
        for (std::size_t f = 0; f < m.slopes.size(); ++f) {
            const double slope = m.slopes[f];
            if (slope > 1e-3 && slope < 90 - 1e-3) {
                EXPECT_NEAR(slope, row.slope, 0.01) << "face " << f;
            }
        }
    }
}

// Component splits of the box extruded by 10 on the 10 x 10 lot.
TEST_F(OBJOperations, ComponentSplitsOfTheExtrudedBox) {
    {
        SCOPED_TRACE("faces: top and sides, no bottom");
        const Measures m = generated(quad(L"lot"), L"CompFaces");
        EXPECT_EQ(m.faces, 5u);
        for (int a = 0; a < 6; ++a)
            EXPECT_NEAR(m.box[a], kCube[a], 1e-5) << a;
        EXPECT_EQ(m.heights(), (std::vector<double>{0, 10}));
    }
    {
        SCOPED_TRACE("edges: a box of 10 x 0.2 x 0.2 on each");
        const Measures m = generated(quad(L"lot"), L"CompEdges");
        EXPECT_EQ(m.faces, 12u * 6u);
        const auto parts = m.parts();
        ASSERT_EQ(parts.size(), 12u);
        for (const auto& part : parts) {
            EXPECT_EQ(part.faces.size(), 6u);
            ASSERT_EQ(part.positions.size(), 8u);
            // A 10 x 0.2 x 0.2 box: each corner has one neighbour along the long edge and two at
            // 0.2 (the diagonals are longer).
            for (const std::size_t p : part.positions) {
                int along = 0, across = 0;
                for (const std::size_t q : part.positions) {
                    const double d = distance(m.positions[p], m.positions[q]);
                    along += std::fabs(d - 10) < 1e-4 ? 1 : 0;
                    across += std::fabs(d - 0.2) < 1e-4 ? 1 : 0;
                }
                EXPECT_EQ(along, 1) << "position " << p;
                EXPECT_EQ(across, 2) << "position " << p;
            }
        }
        // Each of the box's 12 edges joins two corners of exactly one edge box.
        for (int from = 0; from < 8; ++from)
            for (int axis = 0; axis < 3; ++axis) {
                const int to = from | 1 << axis;
                if (to == from)
                    continue;
                const auto holds = [&](const Measures::Part& part, int corner) {
                    return std::any_of(part.positions.begin(), part.positions.end(), [&](std::size_t p) {
                        return distance(m.positions[p], boxCorner(corner)) < 1e-5;
                    });
                };
                const auto holders = std::count_if(parts.begin(), parts.end(), [&](const Measures::Part& part) {
                    return holds(part, from) && holds(part, to);
                });
                EXPECT_EQ(holders, 1) << "edge from corner " << from << " to " << to;
            }
    }
    {
        SCOPED_TRACE("vertices: a cube of 0.2 on each");
        const Measures m = generated(quad(L"lot"), L"CompVertices");
        EXPECT_EQ(m.faces, 8u * 6u);
        EXPECT_EQ(m.positions.size(), 8u * 8u);
        const auto parts = m.parts();
        ASSERT_EQ(parts.size(), 8u);
        std::vector<int> cornersHit(8, 0);
        for (const auto& part : parts) {
            EXPECT_EQ(part.faces.size(), 6u);
            const auto c = m.meanOf(part.positions);
            int nearest = 0;
            for (int k = 1; k < 8; ++k)
                if (distance(c, boxCorner(k)) < distance(c, boxCorner(nearest)))
                    nearest = k;
            EXPECT_NEAR(distance(c, boxCorner(nearest)), 0.1, 1e-4) << "corner " << nearest;
            ++cornersHit[static_cast<std::size_t>(nearest)];
        }
        EXPECT_EQ(cornersHit, std::vector<int>(8, 1));
    }
}

TEST_F(OBJOperations, TurningTheScaledBoxAboutItsCentreSwapsItsHorizontalExtents) {
    const Measures scaled = generated(quad(L"lot"), L"Scaled");
    const Measures turned = generated(quad(L"lot"), L"ScaledTurned");
    EXPECT_NEAR(turned.volume, 24, 1e-3);
    const auto a = scaled.extent(), b = turned.extent();
    EXPECT_NEAR(std::max(a[0], a[2]), 4, 1e-5);
    EXPECT_NEAR(std::min(a[0], a[2]), 2, 1e-5);
    EXPECT_NEAR(b[0], a[2], 1e-5);
    EXPECT_NEAR(b[2], a[0], 1e-5);
    EXPECT_NEAR(b[1], a[1], 1e-5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(turned.centre()[k], scaled.centre()[k], 1e-5) << k;
}

TEST_F(OBJOperations, FlatTopLevelsEveryTopOnASlopedLot) {
    const Measures m = generated(sloped(), L"FlatTop");
    EXPECT_NEAR(m.box[1], 0, 1e-5);
    EXPECT_NEAR(m.box[4], 10, 1e-5);
    std::size_t tops = 0;
    for (const auto& p : m.positions)
        if (p[1] > 3.001) {
            EXPECT_NEAR(p[1], 10, 1e-5);
            ++tops;
        }
    EXPECT_GE(tops, 4u);
    // The prism between the slope and the level at 10: 10 x 10 x (10 - 1.5).
    EXPECT_NEAR(m.volume, 850, 1e-2);
}

// Texture coordinates end to end: a projection of set 0 and splits along u, read back as vt.
TEST_F(OBJOperations, TextureCoordinatesOfProjectionsAndSplitsAlongU) {
    {
        SCOPED_TRACE("a 10 x 6 lot projected along scope x and z by 2 and 3");
        // The first edge runs along x, 10 long, so the scope's x is the long side.
        Lot lot = quad(L"lot");
        lot.vertices = {10, 0, 0, 0, 0, 0, 0, 0, 6, 10, 0, 6};
        lot.indices = {0, 1, 2, 3};
        const auto [tiny, other] = generatedFaces(lot, L"ProjectedXZ");
        for (const auto* faces : {&tiny, &other}) {
            ASSERT_EQ(faces->size(), 1u);
            const UVFace& f = faces->front();
            ASSERT_EQ(f.uvs.size(), 4u);
            std::vector<std::array<double, 2>> got;
            for (std::size_t k = 0; k < 4; ++k) {
                // Scope x runs from world x 10 towards 0, scope z (x cross y) from world z 6 towards 0.
                EXPECT_NEAR(f.uvs[k][0], (10 - f.positions[k][0]) / 2, 1e-5) << k;
                EXPECT_NEAR(f.uvs[k][1], (6 - f.positions[k][2]) / 3, 1e-5) << k;
                got.push_back({std::round(f.uvs[k][0] * 1e4) / 1e4, std::round(f.uvs[k][1] * 1e4) / 1e4});
            }
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, (std::vector<std::array<double, 2>>{{0, 0}, {0, 2}, {5, 0}, {5, 2}}));
        }
    }
    // A 10 x 10 lot whose u runs 0 to 2 along its first edge (world z), v 0 to 1 along x.
    Lot lot = quad(L"lot");
    lot.uvs = {0, 0, 2, 0, 2, 1, 0, 1};
    lot.uvIndices = {0, 1, 2, 3};
    struct Case {
        const wchar_t* rule;
        std::vector<std::array<double, 4>> strips; // u from, u to, z from, z to
    };
    const Case cases[] = {
        {L"SplitUVSpace", {{0, 1, 0, 5}, {1, 2, 5, 10}}},
        {L"SplitUnitSpace", {{0, 0.8, 0, 4}, {0.8, 2, 4, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule, c.rule + std::wcslen(c.rule)));
        const auto [tiny, other] = generatedFaces(lot, c.rule);
        for (const auto* faces : {&tiny, &other}) {
            ASSERT_EQ(faces->size(), c.strips.size());
            std::vector<Strip> strips;
            for (const UVFace& f : *faces) {
                EXPECT_EQ(f.positions.size(), 4u);
                strips.emplace_back(f);
            }
            std::sort(strips.begin(), strips.end(), [](const Strip& a, const Strip& b) { return a.uMin < b.uMin; });
            for (std::size_t i = 0; i < strips.size(); ++i) {
                EXPECT_NEAR(strips[i].uMin, c.strips[i][0], 1e-5) << i;
                EXPECT_NEAR(strips[i].uMax, c.strips[i][1], 1e-5) << i;
                EXPECT_NEAR(strips[i].zMin, c.strips[i][2], 1e-4) << i;
                EXPECT_NEAR(strips[i].zMax, c.strips[i][3], 1e-4) << i;
            }
        }
    }
}

// Edits of a projected set end to end: the 10 x 6 lot projected as in ProjectedXZ has
// u0 = (10 - x) / 2 in [0, 5] and v0 = (6 - z) / 3 in [0, 2]; each rule edits that set.
TEST_F(OBJOperations, TextureCoordinateEditsOfAProjectedSet) {
    Lot lot = quad(L"lot");
    lot.vertices = {10, 0, 0, 0, 0, 0, 0, 0, 6, 10, 0, 6};
    lot.indices = {0, 1, 2, 3};
    using UV = std::array<double, 2>;
    struct Case {
        const wchar_t* rule;
        UV (*expected)(double u0, double v0);
    };
    const Case cases[] = {
        {L"UVTranslated", [](double u, double v) { return UV{u + 1, v + 2}; }},
        {L"UVOffset", [](double u, double v) { return UV{u + 0.5, v - 1}; }},
        {L"UVScaled", [](double u, double v) { return UV{2 * u, 0.5 * v}; }},
        {L"UVRotated", [](double u, double v) { return UV{-v, u}; }},
        {L"UVNormalized", [](double u, double v) { return UV{u / 5, v / 2}; }},
        // Tiles of 5 along the 10 m of u and of 3 along the 6 m of v: two repeats each way.
        {L"UVTiled", [](double u, double v) { return UV{2 * u / 5, 2 * v / 2}; }},
        {L"UVBaked", [](double u, double v) { return UV{u, v}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule, c.rule + std::wcslen(c.rule)));
        const auto [tiny, other] = generatedFaces(lot, c.rule);
        for (const auto* faces : {&tiny, &other}) {
            ASSERT_EQ(faces->size(), 1u);
            const UVFace& f = faces->front();
            ASSERT_EQ(f.uvs.size(), 4u);
            for (std::size_t k = 0; k < 4; ++k) {
                const UV want = c.expected((10 - f.positions[k][0]) / 2, (6 - f.positions[k][2]) / 3);
                EXPECT_NEAR(f.uvs[k][0], want[0], 1e-5) << k;
                EXPECT_NEAR(f.uvs[k][1], want[1], 1e-5) << k;
            }
        }
    }
    {
        SCOPED_TRACE("deleteUV");
        generated(lot, L"UVDeleted");
        tinyobj::ObjReader reader;
        ASSERT_TRUE(reader.ParseFromFile(lastFile.string()));
        EXPECT_TRUE(reader.GetAttrib().texcoords.empty());
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(lastFile.string(), 0);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->mNumMeshes, 1u);
        EXPECT_FALSE(scene->mMeshes[0]->HasTextureCoords(0));
    }
}

// Queries end to end: each rule lifts its geometry by the query's value, read back as the lowest y.
TEST_F(OBJOperations, QueriesLiftTheGeometryByTheirValue) {
    const QueryInputs inputs(dir.path());
    Lot projected = quad(L"lot");
    projected.vertices = {10, 0, 0, 0, 0, 0, 0, 0, 6, 10, 0, 6};
    projected.indices = {0, 1, 2, 3};
    const Lot withFiles = withInputs(quad(L"lot"), nullptr, inputs.package.get());
    struct Case {
        const wchar_t* rule;
        Lot lot;
        double value;
    };
    const Case cases[] = {
        {L"QBoxFaces", quad(L"lot"), 6},
        {L"QBoxVertices", quad(L"lot"), 8},
        {L"QBoxEdges", quad(L"lot"), 12},
        {L"QBoxArea", quad(L"lot"), 600},
        {L"QBoxVolume", quad(L"lot"), 1000},
        {L"QBoxHeight", quad(L"lot"), 10},
        {L"QBoxClosed", quad(L"lot"), 1},
        {L"QBoxRectangular", quad(L"lot"), 1},
        {L"QLotBoundary", quad(L"lot"), 40},
        {L"QLotHoles", lWithCourtyard(), 1},
        {L"QLotConcave", lWithCourtyard(), 1},
        {L"QLotConcave", quad(L"lot"), 0},
        {L"QLotPlanar", sloped(), 1},
        {L"QLotSlope", sloped(), std::atan(0.3) * 57.29577951308232},
        {L"QProjectedUMax", projected, 5},
        {L"QProjectedVMax", projected, 2},
        {L"QProjectedDu", projected, 5},
        {L"QFileExists", withFiles, 1},
        {L"QFileExists", quad(L"lot"), 0},
        {L"QTextLength", withFiles, 5},
        {L"QTableCells", withFiles, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule, c.rule + std::wcslen(c.rule)));
        const Measures m = generated(c.lot, c.rule);
        // The lift runs along the scope's y: the sloped lot's (its normal) rises by 1 / |(-0.3, 1)|.
        const double rise = c.lot.name == L"sloped" ? 1 / std::sqrt(1.09) : 1.0;
        EXPECT_NEAR(m.box[1], c.value * rise, 1e-4);
    }
}

// Setbacks of a 10 x 6 lot and an L lot: the front band at 2 (served first), then the remainder set
// back by 1 all round, and what is left. The read-back faces tile the lot without overlap.
TEST_F(OBJOperations, SetbackBandsAndRemainderTileTheLot) {
    struct SetbackRow {
        const char* what;
        Lot lot;
        std::vector<std::array<double, 2>> outline; // x, z
    };
    Lot l;
    l.name = L"L";
    l.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 3, 4, 0, 3, 4, 0, 6, 0, 0, 6};
    l.indices = {0, 5, 4, 3, 2, 1};
    l.counts = {6};
    const SetbackRow rows[] = {
        {"10 x 6", rectangle(L"lot", 10, 6), {{0, 0}, {10, 0}, {10, 6}, {0, 6}}},
        {"L", l, {{0, 0}, {10, 0}, {10, 3}, {4, 3}, {4, 6}, {0, 6}}},
    };
    const auto shoelace = [](const std::vector<std::array<double, 2>>& ring) {
        double a = 0;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const auto& p = ring[i];
            const auto& q = ring[(i + 1) % ring.size()];
            a += p[0] * q[1] - q[0] * p[1];
        }
        return std::fabs(a) / 2;
    };
    for (const SetbackRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, L"SetbackFront");
        const double lotArea = shoelace(row.outline);
        double sum = 0;
        cgaltest::ExactPolygonSet united;
        for (const auto& corners : m.faceCorners) {
            std::vector<std::array<double, 2>> ring;
            for (const std::size_t c : corners)
                ring.push_back({m.positions[c][0], m.positions[c][2]});
            sum += shoelace(ring);
            united.join(cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{ring, {}}}));
        }
        cgaltest::ExactPolygonSet lot({cgaltest::PolygonWithHoles{row.outline, {}}});
        cgaltest::ExactPolygonSet common(united);
        common.intersection(lot);
        // Covered once: the union is the lot and the faces add up to it.
        EXPECT_NEAR(united.area() + lot.area() - 2 * common.area(), 0, 1e-3);
        EXPECT_NEAR(sum, lotArea, 1e-3);
        for (const auto& p : m.positions)
            EXPECT_NEAR(p[1], 0, 1e-5);
        // The front band comes first: 2 deep along one of the lot's edges.
        const auto parts = m.parts();
        ASSERT_GE(parts.size(), 3u);
        double frontArea = 0;
        for (const std::size_t f : parts[0].faces)
            frontArea += m.area(f);
        bool alongAnEdge = false;
        for (std::size_t i = 0; i < row.outline.size(); ++i) {
            const auto& a = row.outline[i];
            const auto& b = row.outline[(i + 1) % row.outline.size()];
            alongAnEdge = alongAnEdge || std::fabs(frontArea - 2 * std::hypot(b[0] - a[0], b[1] - a[1])) < 1e-3;
        }
        EXPECT_TRUE(alongAnEdge) << frontArea;
    }
}

// setbackToArea, shapeL and splitAndSetbackPerimeter through the runtime: every child (a part of
// the file) has the area of its case, measured exactly, and together they tile the lot once.
TEST_F(OBJOperations, SetbackFamilyChildrenHaveTheirAreasAndTileTheLot) {
    struct FamilyRow {
        const char* what;
        Lot lot;
        const wchar_t* rule;
        std::vector<std::array<double, 2>> outline; // x, z
        std::vector<double> areas;                  // of the parts, ascending
        double tolerance;
    };
    const FamilyRow rows[] = {
        // (10 - 2x)(6 - 2x) = 24 all round.
        {"setbackToArea 24 of 10 x 6", rectangle(L"lot", 10, 6), L"SetbackToArea", {{0, 0}, {10, 0}, {10, 6}, {0, 6}},
         {24, 36}, 0.01},
        // Front 2 and left 3 on the 10 x 10 lot: 20 + 30 - 6 and 7 x 8.
        {"shapeL(2, 3)", quad(L"lot"), L"ShapeL", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {44, 56}, 1e-3},
        // One piece per side, equal depths served in order: 20, 16, 16, 12 and the inner 6 x 6.
        {"splitAndSetbackPerimeter", quad(L"lot"), L"PerimeterSetback", {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {12, 16, 16, 20, 36}, 1e-3},
    };
    for (const FamilyRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        const auto ringOf = [&](std::size_t face) {
            std::vector<std::array<double, 2>> ring;
            for (const std::size_t c : m.faceCorners[face])
                ring.push_back({m.positions[c][0], m.positions[c][2]});
            return ring;
        };
        std::vector<double> areas;
        cgaltest::ExactPolygonSet united;
        double sum = 0;
        for (const auto& part : m.parts()) {
            cgaltest::ExactPolygonSet region;
            for (const std::size_t f : part.faces)
                region.join(cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{ringOf(f), {}}}));
            areas.push_back(region.area());
            sum += region.area();
            united.join(region);
        }
        std::sort(areas.begin(), areas.end());
        ASSERT_EQ(areas.size(), row.areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], row.areas[i], row.tolerance) << i;
        cgaltest::ExactPolygonSet lot({cgaltest::PolygonWithHoles{row.outline, {}}});
        cgaltest::ExactPolygonSet common(united);
        common.intersection(lot);
        EXPECT_NEAR(united.area() + lot.area() - 2 * common.area(), 0, 1e-3);
        EXPECT_NEAR(sum, lot.area(), 1e-3);
    }
}

// A 10 x 6 lot turned by 30 degrees about the origin, counter-clockwise about +y.
Lot turnedRectangle() {
    Lot lot;
    lot.name = L"turned";
    const double c = std::cos(0.5235987755982988), s = std::sin(0.5235987755982988);
    const double corners[4][2] = {{0, 0}, {0, 6}, {10, 6}, {10, 0}};
    for (const auto& p : corners)
        lot.vertices.insert(lot.vertices.end(), {c * p[0] + s * p[1], 0, -s * p[0] + c * p[1]});
    lot.indices = {0, 1, 2, 3};
    lot.counts = {4};
    return lot;
}

// Polygon operations on the 10 x 10 lot, the L with its courtyard (60 m2) and a turned 10 x 6 lot:
// the upward area the readers see, the faces and the box of what was written.
TEST_F(OBJOperations, PolygonOperationsOnTheLots) {
    struct PolygonRow {
        const char* what;
        Lot lot;
        const wchar_t* rule;
        double upwardArea;
        std::optional<std::array<double, 6>> box;
    };
    const PolygonRow rows[] = {
        {"footprint of the extruded L", lWithCourtyard(), L"Footprinted", 60, {{0, 0, 0, 10, 0, 10}}},
        {"offset inside by 1", quad(L"lot"), L"OffsetInside", 64, {{1, 0, 1, 9, 0, 9}}},
        {"offset border by 1", quad(L"lot"), L"OffsetBorder", 36, {{0, 0, 0, 10, 0, 10}}},
        {"convexified L", lWithCourtyard(), L"Convexified", 60, {{0, 0, 0, 10, 0, 10}}},
        {"inner rectangle of the lot", quad(L"lot"), L"InnerRected", 100, {{0, 0, 0, 10, 0, 10}}},
        {"inner rectangle and remainder of the L", lWithCourtyard(), L"InnerRectangles", 60, {{0, 0, 0, 10, 0, 10}}},
        {"footprint of the extruded turned lot", turnedRectangle(), L"Footprinted", 60, std::nullopt},
        {"offset inside of the turned lot", turnedRectangle(), L"OffsetInside", 8 * 4, std::nullopt},
        {"convexified turned lot (already convex)", turnedRectangle(), L"Convexified", 60, std::nullopt},
    };
    for (const PolygonRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        EXPECT_NEAR(m.upwardArea, row.upwardArea, 1e-3);
        EXPECT_GT(m.faces, 0u);
        EXPECT_EQ(m.faces, m.assimpFaces);
        if (row.box) {
            for (int a = 0; a < 6; ++a)
                EXPECT_NEAR(m.box[a], (*row.box)[a], 1e-4) << a;
        }
    }
}

} // namespace

namespace {

// The faces of each object of the file, (x, z) corners and texture coordinates: tinyobjloader's
// shapes, then assimp's meshes.
using ObjectFaces = std::vector<std::vector<UVFace>>;
std::pair<ObjectFaces, ObjectFaces> readObjects(const fs::path& objFile) {
    ObjectFaces tiny, other;
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.mtl_search_path = objFile.parent_path().string();
    tinyobj::ObjReader reader;
    EXPECT_TRUE(reader.ParseFromFile(objFile.string(), config)) << reader.Error();
    const auto& a = reader.GetAttrib();
    for (const auto& shape : reader.GetShapes()) {
        tiny.emplace_back();
        std::size_t at = 0;
        for (const auto n : shape.mesh.num_face_vertices) {
            UVFace f;
            for (std::size_t k = 0; k < n; ++k) {
                const tinyobj::index_t i = shape.mesh.indices[at + k];
                const auto v = static_cast<std::size_t>(i.vertex_index);
                f.positions.push_back({a.vertices[3 * v], a.vertices[3 * v + 1], a.vertices[3 * v + 2]});
                const auto t = static_cast<std::size_t>(std::max(i.texcoord_index, 0));
                if (i.texcoord_index >= 0 && 2 * t + 1 < a.texcoords.size())
                    f.uvs.push_back({a.texcoords[2 * t], a.texcoords[2 * t + 1]});
            }
            at += n;
            tiny.back().push_back(std::move(f));
        }
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(objFile.string(), 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    for (unsigned m = 0; scene != nullptr && m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        other.emplace_back();
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            UVFace face;
            for (unsigned k = 0; k < mesh->mFaces[f].mNumIndices; ++k) {
                const unsigned i = mesh->mFaces[f].mIndices[k];
                face.positions.push_back({mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z});
                if (mesh->HasTextureCoords(0))
                    face.uvs.push_back({mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y});
            }
            other.back().push_back(std::move(face));
        }
    }
    return {tiny, other};
}

cgaltest::Ring xzRing(const UVFace& f) {
    cgaltest::Ring ring;
    for (const auto& p : f.positions)
        ring.push_back({p[0], p[2]});
    return ring;
}

double ringArea(const cgaltest::Ring& ring) {
    double a = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(a) / 2;
}

// splitArea along scope x (world z: the lot's first edge) on a 30 x 20 lot with a 4 x 4 hole and
// UVs u = x / 30, v = z / 20: parts of 150 and 200 and the floating rest (234), one object each.
TEST_F(OBJOperations, AreaSplitChildrenTileTheLotInSlabs) {
    Lot lot;
    lot.name = L"holed";
    lot.vertices = {0, 0, 0, 30, 0, 0, 30, 0, 20, 0, 0, 20, 8, 0, 8, 12, 0, 8, 12, 0, 12, 8, 0, 12};
    lot.indices = {0, 3, 2, 1, 4, 5, 6, 7};
    lot.counts = {4, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    for (std::size_t v = 0; v < 8; ++v)
        lot.uvs.insert(lot.uvs.end(), {lot.vertices[3 * v] / 30, lot.vertices[3 * v + 2] / 20});
    lot.uvIndices = lot.indices;
    generated(lot, L"AreaParts");
    const auto [tiny, other] = readObjects(lastFile);
    const double wanted[3] = {150, 200, 234};
    ASSERT_EQ(tiny.size(), 3u);
    ASSERT_EQ(other.size(), 3u);

    const cgaltest::ExactPolygonSet whole(
        {cgaltest::PolygonWithHoles{{{0, 0}, {30, 0}, {30, 20}, {0, 20}}, {{{8, 8}, {12, 8}, {12, 12}, {8, 12}}}}});
    std::vector<cgaltest::ExactPolygonSet> children;
    double slabStart = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("child " + std::to_string(i));
        double area = 0, assimpArea = 0;
        double zMin = 1e300, zMax = -1e300;
        cgaltest::ExactPolygonSet child;
        for (const UVFace& f : tiny[i]) {
            const cgaltest::Ring ring = xzRing(f);
            area += ringArea(ring);
            child.join(cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{ring, {}}}));
            ASSERT_EQ(f.uvs.size(), f.positions.size());
            for (std::size_t k = 0; k < f.positions.size(); ++k) {
                const auto& p = f.positions[k];
                EXPECT_NEAR(p[1], 0, 1e-5);
                zMin = std::min(zMin, p[2]);
                zMax = std::max(zMax, p[2]);
                // The lot's UVs are linear in x and z, so interpolated ones stay on the field (the
                // file keeps texture coordinates to four decimals).
                EXPECT_NEAR(f.uvs[k][0], p[0] / 30, 6e-5);
                EXPECT_NEAR(f.uvs[k][1], p[2] / 20, 6e-5);
            }
        }
        for (const UVFace& f : other[i])
            assimpArea += ringArea(xzRing(f));
        EXPECT_NEAR(area, wanted[i], 1e-5 * wanted[i]);
        EXPECT_NEAR(assimpArea, wanted[i], 1e-5 * wanted[i]);
        EXPECT_NEAR(child.area(), wanted[i], 1e-5 * wanted[i]);
        // The child is the lot clipped to its slab.
        EXPECT_NEAR(zMin, slabStart, 1e-4);
        cgaltest::ExactPolygonSet slab({cgaltest::PolygonWithHoles{{{-1, zMin}, {31, zMin}, {31, zMax}, {-1, zMax}}, {}}});
        slab.intersection(whole);
        cgaltest::ExactPolygonSet common = slab;
        common.intersection(child);
        EXPECT_NEAR(common.area(), slab.area(), 1e-5 * wanted[i]);
        EXPECT_NEAR(common.area(), child.area(), 1e-5 * wanted[i]);
        slabStart = zMax;
        children.push_back(child);
    }
    EXPECT_NEAR(slabStart, 20, 1e-5);
    // Pairwise disjoint; together the lot with its hole open.
    cgaltest::ExactPolygonSet united;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
            cgaltest::ExactPolygonSet common = children[i];
            common.intersection(children[j]);
            EXPECT_NEAR(common.area(), 0, 1e-5 * 584) << i << " " << j;
        }
        united.join(children[i]);
    }
    cgaltest::ExactPolygonSet common = united;
    common.intersection(whole);
    EXPECT_NEAR(united.area(), 584, 1e-5 * 584);
    EXPECT_NEAR(common.area(), 584, 1e-5 * 584);
    EXPECT_EQ(united.orientedSide(10, 10), -1); // the hole stays open
}

} // namespace

namespace {

// The L of the setback rows: 10 x 3 and 4 x 3.
Lot lLot() {
    Lot l;
    l.name = L"L";
    l.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 3, 4, 0, 3, 4, 0, 6, 0, 0, 6};
    l.indices = {0, 5, 4, 3, 2, 1};
    l.counts = {6};
    return l;
}

// 50 points scattered uniformly over the L, each a 0.1 m cube standing on the lot.
TEST_F(OBJOperations, ScatteredCubesStandOnTheLot) {
    const Measures m = generated(lLot(), L"ScatterCubes");
    const std::vector<cgaltest::Point2> outline = {{0, 0}, {10, 0}, {10, 3}, {4, 3}, {4, 6}, {0, 6}}; // x, z, counter-clockwise
    const auto parts = m.parts();
    ASSERT_EQ(parts.size(), 50u);
    EXPECT_EQ(m.faces, 50u * 6u);
    for (const auto& part : parts) {
        std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (const std::size_t i : part.positions)
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(box[a], m.positions[i][a]);
                box[a + 3] = std::max(box[a + 3], m.positions[i][a]);
            }
        EXPECT_NEAR(box[1], 0, 1e-5); // standing on the lot's plane
        EXPECT_NEAR(box[4] - box[1], 0.1, 1e-5);
        // Upright: one bottom corner is the child's origin, the scattered point on the lot.
        bool onLot = false;
        for (const std::size_t i : part.positions) {
            const auto& p = m.positions[i];
            if (std::fabs(p[1]) < 1e-5 && cgaltest::orientedSide(outline, {p[0], p[2]}) >= 0)
                onLot = true;
        }
        EXPECT_TRUE(onLot);
    }
}

// The closed surface tinyobjloader read, welded by position: whether every edge is used by two
// faces, and CGAL's closedness and volume.
cgaltest::SolidMeasures readSolid(const Measures& m, bool& edgesTwice) {
    std::vector<cgaltest::Point3> points;
    std::vector<cgaltest::Cycle> cycles;
    // Welded by position, as the writer may repeat them per mesh.
    std::map<std::array<long long, 3>, std::size_t> index;
    std::vector<std::size_t> welded(m.positions.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const auto& p = m.positions[i];
        const std::array<long long, 3> key{std::llround(p[0] * 1e4), std::llround(p[1] * 1e4), std::llround(p[2] * 1e4)};
        const auto [it, added] = index.emplace(key, points.size());
        if (added)
            points.push_back(p);
        welded[i] = it->second;
    }
    std::map<std::pair<std::size_t, std::size_t>, int> uses;
    for (const auto& corners : m.faceCorners) {
        cgaltest::Cycle cycle;
        for (const std::size_t c : corners)
            cycle.push_back(welded[c]);
        for (std::size_t k = 0; k < cycle.size(); ++k)
            ++uses[std::minmax(cycle[k], cycle[(k + 1) % cycle.size()])];
        cycles.push_back(cycle);
    }
    edgesTwice = !uses.empty();
    for (const auto& [edge, count] : uses)
        edgesTwice = edgesTwice && count == 2;
    return cgaltest::soupSolid(points, cycles);
}

// Envelopes over a 10 x 6 lot with edge 0 leaning at 45 degrees from 2 m up to the 6 m cap, and
// a vertical one over the L with its courtyard (60 m2).
TEST_F(OBJOperations, EnvelopesAreClosedVolumesOfTheirClosedForms) {
    struct EnvelopeRow {
        const char* what;
        Lot lot;
        const wchar_t* rule;
        double volume;
        double height;
    };
    // Edge 0 runs 6 m along z; the lot is 10 m deep: W D H - W (H - h0)^2 / 2.
    const EnvelopeRow rows[] = {
        {"leaning edge", rectangle(L"lot", 10, 6), L"EnvelopeLeaning", 6.0 * 10 * 6 - 6.0 * 16 / 2, 6},
        {"courtyard", lWithCourtyard(), L"EnvelopeVertical", 60.0 * 8, 8},
    };
    for (const EnvelopeRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        EXPECT_NEAR(m.box[4] - m.box[1], row.height, 1e-4);
        EXPECT_NEAR(std::fabs(m.volume), row.volume, 1e-4 * row.volume);
        bool edgesTwice = false;
        const cgaltest::SolidMeasures solid = readSolid(m, edgesTwice);
        EXPECT_TRUE(edgesTwice);
        EXPECT_TRUE(solid.closed);
        EXPECT_NEAR(std::fabs(solid.volume), row.volume, 1e-4 * row.volume);
    }
}

} // namespace
