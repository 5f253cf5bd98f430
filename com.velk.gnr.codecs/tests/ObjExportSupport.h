#pragma once

// The OBJ export tests' world: the runtime with the adaptors and codecs plug-ins (and the plug-in
// GNR_OBJEXPORT_EXTRA_PLUGIN names, when defined; started once per process), the assembled rule
// file, lots as initial shapes, validated encoder options, and the two independent readers of
// what the encoders write.

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/CityLots.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/GenerateContext.h"

#include "gnrtest/TempDir.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <tiny_obj_loader.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace objtest {

namespace fs = std::filesystem;

using gnrtest::Owned;

inline const wchar_t* const OBJ_ID = L"com.velk.gnr.codecs.OBJEncoder";
inline const wchar_t* const MTL_ID = L"com.velk.gnr.codecs.MTLEncoder";

// The runtime of the process, started at the first use with both plug-ins (and the plug-in of
// GNR_OBJEXPORT_EXTRA_PLUGIN when the including executable defines it).
class World {
public:
    static World& get() {
        static World world;
        return world;
    }
    bool running() const { return mRuntime != nullptr; }
    // The runtime starts once per process: CTest runs each test in a process of its own, a run of
    // the whole executable may meet a runtime that an earlier test shut down.
    std::string whyNotRunning() const {
        return std::string("the runtime did not start: ") + gnr::getStatusDescription(mStatus);
    }
    const std::wstring& ruleFile() const { return mRuleFile; }
    // The assembler's worked example (start rule "Default$Lot").
    const std::wstring& workedExampleFile() const { return mWorkedExample; }
    // The city of the export benches (start rule "Default$Lot", objrules/CityRules.cpp).
    const std::wstring& cityFile() const { return mCity; }
    const gnr::AttributeMap* noAttributes() const { return mNoAttributes.get(); }

private:
    World() {
        mDir = fs::temp_directory_path() / ("gnr-objexport-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        fs::copy_file(GNR_OBJEXPORT_RULES, mDir / "objexport.srb");
        mRuleFile = L"file:" + (mDir / "objexport.srb").wstring();
        fs::copy_file(GNR_WORKED_EXAMPLE_RULES, mDir / "workedexample.srb");
        mWorkedExample = L"file:" + (mDir / "workedexample.srb").wstring();
        fs::copy_file(GNR_CITY_RULES, mDir / "city.srb");
        mCity = L"file:" + (mDir / "city.srb").wstring();
        const std::wstring adaptors = fs::path(GNR_ADAPTORS_PLUGIN).wstring();
        const std::wstring codecs = fs::path(GNR_CODECS_PLUGIN).wstring();
#ifdef GNR_OBJEXPORT_EXTRA_PLUGIN
        // A test executable of another extension library loads that library too.
        const std::wstring extra = fs::path(GNR_OBJEXPORT_EXTRA_PLUGIN).wstring();
        const wchar_t* paths[] = {adaptors.c_str(), codecs.c_str(), extra.c_str()};
#else
        const wchar_t* paths[] = {adaptors.c_str(), codecs.c_str()};
#endif
        mRuntime.reset(gnr::init(paths, std::size(paths), gnr::LOG_WARNING, &mStatus));
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        mNoAttributes.reset(b->createAttributeMap());
    }
    ~World() {
        mNoAttributes.reset();
        mRuntime.reset();
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    fs::path mDir;
    std::wstring mRuleFile;
    std::wstring mWorkedExample;
    std::wstring mCity;
    gnr::Status mStatus = gnr::STATUS_OK;
    Owned<const gnr::Object> mRuntime;
    Owned<const gnr::AttributeMap> mNoAttributes;
};

// A polygon soup as an initial shape of the rule file (start rule "Default$Lot" keeps it as one
// leaf).
struct Lot {
    std::wstring name = L"lot";
    std::vector<double> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> holes;
    std::vector<double> uvs;
    std::vector<std::uint32_t> uvIndices;
    std::wstring startRule = L"Default$Lot";
    std::wstring ruleFile;                         // the assembled rule file when empty
    const gnr::AttributeMap* attributes = nullptr; // borrowed; none when null
    const gnr::ResolveMap* resolveMap = nullptr;   // borrowed; none when null
};

inline Lot quad(const std::wstring& name, double size = 10, double x = 0) {
    Lot lot;
    lot.name = name;
    lot.vertices = {x, 0, 0, x + size, 0, 0, x + size, 0, size, x, 0, size};
    lot.indices = {0, 3, 2, 1};
    lot.counts = {4};
    return lot;
}

// A 10 x 10 quad lot at x whose start rule (an insert, say) resolves its assets through the map.
inline Lot ruleLot(const std::wstring& name, const std::wstring& startRule, const gnr::ResolveMap* map, double x = 0) {
    Lot lot = quad(name, 10, x);
    lot.startRule = startRule;
    lot.resolveMap = map;
    return lot;
}

// The three lots of the life-cycle scenario: a quad, a pentagon with a square hole and a
// triangle with UVs, each a leaf of the start rule.
inline std::vector<Lot> threeLots() {
    Lot pentagon;
    pentagon.name = L"pentagon";
    pentagon.vertices = {20, 0, 0, 30, 0, 0, 32, 0, 6, 25, 0, 10, 18, 0, 6, // outer ring
                         23, 0, 3, 23, 0, 6, 27, 0, 6, 27, 0, 3};           // the hole
    pentagon.indices = {0, 4, 3, 2, 1, 5, 6, 7, 8};
    pentagon.counts = {5, 4};
    pentagon.holes = {0, 1, 0xFFFFFFFFu};
    Lot triangle;
    triangle.name = L"triangle";
    triangle.vertices = {40, 0, 0, 50, 0, 0, 45, 0, 8};
    triangle.indices = {0, 2, 1};
    triangle.counts = {3};
    triangle.uvs = {0, 0, 1, 0, 0.5, 1};
    triangle.uvIndices = {0, 2, 1};
    return {quad(L"quad"), pentagon, triangle};
}

// A lot of n x n unit quads in the plane y = 0 from x0.
inline Lot grid(const std::wstring& name, int n, double x0) {
    Lot lot;
    lot.name = name;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            lot.vertices.insert(lot.vertices.end(), {x0 + i, 0, static_cast<double>(j)});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<std::uint32_t>(j * (n + 1) + i);
            lot.indices.insert(lot.indices.end(), {v, v + static_cast<std::uint32_t>(n) + 1,
                                                   v + static_cast<std::uint32_t>(n) + 2, v + 1});
            lot.counts.push_back(4);
        }
    return lot;
}

inline Owned<const gnr::InitialShape> makeShape(const Lot& lot, const gnr::AttributeMap* attributes = nullptr) {
    World& world = World::get();
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    EXPECT_EQ(builder->setAttributes(lot.ruleFile.empty() ? world.ruleFile().c_str() : lot.ruleFile.c_str(),
                                     lot.startRule.c_str(), 1, lot.name.c_str(),
                                     attributes != nullptr       ? attributes
                                     : lot.attributes != nullptr ? lot.attributes
                                                                 : world.noAttributes(),
                                     lot.resolveMap),
              gnr::STATUS_OK);
    EXPECT_EQ(builder->setGeometry(lot.vertices.data(), lot.vertices.size(), lot.indices.data(), lot.indices.size(),
                                   lot.counts.data(), lot.counts.size(), lot.holes.empty() ? nullptr : lot.holes.data(),
                                   lot.holes.size()),
              gnr::STATUS_OK);
    if (!lot.uvs.empty()) {
        EXPECT_EQ(builder->setUVs(lot.uvs.data(), lot.uvs.size(), lot.uvIndices.data(), lot.uvIndices.size(),
                                  lot.counts.data(), lot.counts.size(), 0),
                  gnr::STATUS_OK);
    }
    return Owned<const gnr::InitialShape>(builder->createInitialShapeAndReset());
}

using OptionEdit = std::function<void(gnr::AttributeMapBuilder&)>;

// The encoder's options completed and validated by its info, after the edit.
inline Owned<const gnr::AttributeMap> validatedOptions(const wchar_t* id, const OptionEdit& edit = {},
                                                       Owned<const gnr::AttributeMap>* states = nullptr) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    EXPECT_NE(info, nullptr);
    if (info == nullptr)
        return nullptr;
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    if (edit)
        edit(*builder);
    const Owned<const gnr::AttributeMap> given(builder->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    const gnr::AttributeMap* stateMap = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(given.get(), &validated, &stateMap), gnr::STATUS_OK);
    if (states != nullptr)
        states->reset(stateMap);
    else if (stateMap != nullptr)
        stateMap->destroy();
    return Owned<const gnr::AttributeMap>(validated);
}

// A generate context of the test's own: the runtime's shape iterators refuse it, so iterating the
// leaves fails as a failed derivation would.
struct ForeignContext : gnrx::GenerateContext {
    ForeignContext(const gnr::InitialShape* const* shapes, std::size_t count, gnr::Callbacks* callbacks)
        : gnrx::GenerateContext(shapes, count, callbacks, nullptr, nullptr) {}
};

// The value of a key of a map as text (numbers in the classic locale).
inline std::wstring valueText(const gnr::AttributeMap& map, const wchar_t* key) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    switch (map.getType(key)) {
    case gnr::Attributable::PT_STRING:
        return map.getString(key);
    case gnr::Attributable::PT_FLOAT:
        out << map.getFloat(key);
        return out.str();
    case gnr::Attributable::PT_INT:
        return std::to_wstring(map.getInt(key));
    case gnr::Attributable::PT_BOOL:
        return map.getBool(key) ? L"true" : L"false";
    default:
        return L"?";
    }
}

// Initial shapes made from lots, kept alive beside the pointers generate takes.
struct ShapeSet {
    std::vector<Owned<const gnr::InitialShape>> owned;
    std::vector<const gnr::InitialShape*> pointers;

    void add(const Lot& lot) {
        owned.push_back(makeShape(lot));
        pointers.push_back(owned.back().get());
    }
};

// Runs the encoder (the OBJ encoder unless told; options after the edit) over the lots, with the
// cache when given.
inline gnr::Status exportLots(const std::vector<Lot>& lots, gnr::Callbacks* callbacks, const OptionEdit& edit = {},
                              const wchar_t* encoderId = OBJ_ID, gnr::Cache* cache = nullptr) {
    ShapeSet shapes;
    for (const Lot& lot : lots)
        shapes.add(lot);
    const auto options = validatedOptions(encoderId, edit);
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    const wchar_t* encoders[] = {encoderId};
    return gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1, optionPointers,
                         callbacks, cache, nullptr);
}

inline Owned<gnr::FileOutputCallbacks> fileOutput(const fs::path& folder) {
    gnr::Status status = gnr::STATUS_OK;
    Owned<gnr::FileOutputCallbacks> output(gnr::FileOutputCallbacks::create(
        folder.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
    EXPECT_NE(output, nullptr) << status;
    return output;
}

// Generates the shape with the OBJ encoder (its default options) into the folder; the OBJ file
// written, or an empty path and a failure when none is.
inline fs::path generateOBJ(const gnr::InitialShape* shape, const fs::path& folder) {
    const auto options = validatedOptions(OBJ_ID);
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    const wchar_t* encoders[] = {OBJ_ID};
    auto output = fileOutput(folder);
    EXPECT_EQ(gnr::generate(&shape, 1, nullptr, encoders, 1, optionPointers, output.get(), nullptr, nullptr),
              gnr::STATUS_OK);
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".obj")
            return entry.path();
    ADD_FAILURE() << "no OBJ file written";
    return {};
}

// An initial shape of the world's "Default$Lot" named `name` whose geometry is the asset `key`
// of the map; null (and a failure) when the builder refuses it.
inline Owned<const gnr::InitialShape> assetShape(const std::wstring& name, const std::wstring& key,
                                                 const gnr::ResolveMap* map) {
    World& world = World::get();
    Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    EXPECT_EQ(
        builder->setAttributes(world.ruleFile().c_str(), L"Default$Lot", 1, name.c_str(), world.noAttributes(), map),
        gnr::STATUS_OK);
    if (builder->resolveGeometry(key.c_str(), map) != gnr::STATUS_OK) {
        ADD_FAILURE() << "the builder refuses the geometry of the asset";
        return nullptr;
    }
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset(&status));
    EXPECT_EQ(status, gnr::STATUS_OK);
    return shape;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's text without its creation-date line, the one part that differs between runs.
inline std::string readWithoutDate(const fs::path& file) {
    std::string text = readFile(file);
    const std::string tag = "# creation date: ";
    const std::size_t at = text.find(tag);
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) - at);
    return text;
}

// What one export into a folder wrote: the call's status and every file's text without its date.
struct FolderExport {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    std::map<std::string, std::string> files;
};

// 200 lots of several rules (every fourth quad fails), among them three grids of 10,000 quads and
// pentagons with a hole: the set the worker-count comparisons export.
inline ShapeSet manyLots() {
    const wchar_t* rules[] = {L"Default$Lot", L"Default$FloorsY", L"Default$PartsX", L"Default$Fail"};
    ShapeSet shapes;
    const Lot pentagon = threeLots()[1];
    for (std::size_t i = 0; i < 200; ++i) {
        Lot lot = i % 67 == 3   ? grid(L"grid" + std::to_wstring(i), 100, 20.0 * static_cast<double>(i))
                  : i % 50 == 7 ? pentagon
                                : quad(L"lot" + std::to_wstring(i), 10, 20.0 * static_cast<double>(i));
        if (lot.counts.size() == 1)
            lot.startRule = rules[i % 4];
        shapes.add(lot);
    }
    return shapes;
}

// The n x n lots of the city rule file (gnrtest/CityLots.h), each named lot<k>.
inline ShapeSet cityLots(std::size_t n) {
    ShapeSet shapes;
    for (std::size_t k = 0; k < n * n; ++k) {
        const auto corners = gnrtest::cityLotCorners(n, k);
        Lot lot;
        lot.name = gnrtest::cityLotName(k);
        lot.vertices.assign(corners.begin(), corners.end());
        lot.indices.assign(gnrtest::CITY_LOT_INDICES.begin(), gnrtest::CITY_LOT_INDICES.end());
        lot.counts = {4};
        lot.ruleFile = World::get().cityFile();
        shapes.add(lot);
    }
    return shapes;
}

// Runs the encoder (the OBJ encoder unless told) with the options over the shapes on that many
// worker threads into the folder (created here).
inline FolderExport exportToFolder(const ShapeSet& shapes, const gnr::AttributeMap* options, std::int32_t workers,
                                   const fs::path& folder, const wchar_t* encoderId = OBJ_ID) {
    fs::create_directories(folder);
    FolderExport result;
    {
        auto output = fileOutput(folder);
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        builder->setInt(L"numberWorkerThreads", workers);
        const Owned<const gnr::AttributeMap> generateOptions(builder->createAttributeMap());
        const gnr::AttributeMap* optionPointers[] = {options};
        const wchar_t* encoders[] = {encoderId};
        result.status = gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1,
                                      optionPointers, output.get(), nullptr, nullptr, generateOptions.get());
    }
    for (const auto& entry : fs::directory_iterator(folder))
        result.files[entry.path().filename().string()] = readWithoutDate(entry.path());
    return result;
}

// What both readers found in one OBJ file.
struct ReadCounts {
    std::size_t vertices = 0, normals = 0, texcoords = 0; // tinyobjloader
    std::size_t faces = 0, corners = 0;                   // tinyobjloader
    std::size_t assimpFaces = 0, assimpCorners = 0;       // assimp
    std::vector<std::string> faceMaterials;               // per face, tinyobjloader
    std::vector<std::array<float, 3>> faceDiffuse;        // per face
    std::vector<std::string> diffuseTextures;             // per material with one
};

// Reads the file with tinyobjloader (no triangulation: no error, no warning) and assimp (no
// post-processing); checks that every face names a material of the library and every diffuse
// texture is a file beside the OBJ file.
inline ReadCounts readBack(const fs::path& objFile, bool withMaterials = true) {
    ReadCounts counts;
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.mtl_search_path = objFile.parent_path().string();
    tinyobj::ObjReader reader;
    EXPECT_TRUE(reader.ParseFromFile(objFile.string(), config)) << reader.Error();
    EXPECT_EQ(reader.Error(), "");
    EXPECT_EQ(reader.Warning(), "");
    const auto& attrib = reader.GetAttrib();
    counts.vertices = attrib.vertices.size() / 3;
    counts.normals = attrib.normals.size() / 3;
    counts.texcoords = attrib.texcoords.size() / 2;
    const auto& materials = reader.GetMaterials();
    for (const auto& shape : reader.GetShapes()) {
        counts.faces += shape.mesh.num_face_vertices.size();
        for (auto n : shape.mesh.num_face_vertices)
            counts.corners += n;
        for (int id : shape.mesh.material_ids) {
            if (!withMaterials) {
                EXPECT_EQ(id, -1);
                continue;
            }
            EXPECT_GE(id, 0) << "a face without a material";
            if (id >= 0 && static_cast<std::size_t>(id) < materials.size()) {
                counts.faceMaterials.push_back(materials[id].name);
                counts.faceDiffuse.push_back(
                    {materials[id].diffuse[0], materials[id].diffuse[1], materials[id].diffuse[2]});
            }
        }
    }
    for (const auto& m : materials)
        if (!m.diffuse_texname.empty()) {
            counts.diffuseTextures.push_back(m.diffuse_texname);
            EXPECT_TRUE(fs::is_regular_file(objFile.parent_path() / m.diffuse_texname)) << m.diffuse_texname;
        }

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(objFile.string(), 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    if (scene != nullptr)
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh* mesh = scene->mMeshes[m];
            counts.assimpFaces += mesh->mNumFaces;
            for (unsigned f = 0; f < mesh->mNumFaces; ++f)
                counts.assimpCorners += mesh->mFaces[f].mNumIndices;
        }
    return counts;
}

// Measures of one OBJ file of closed meshes, taken from both readers: the positions, the
// bounding box of the face corners and the fan-triangle signed volume (sum over the faces of
// p0 . (pi x pi+1) / 6; positive for outward faces). The expected measures of each shape
// operation are rows of the table in OBJOperationsTest.cpp.
struct Measures {
    std::vector<std::array<double, 3>> positions;      // tinyobjloader, in file order
    std::vector<std::vector<std::size_t>> faceCorners; // per face its positions, tinyobjloader
    std::size_t faces = 0, assimpFaces = 0;
    std::array<double, 6> box{}, assimpBox{}; // min x, y, z, max x, y, z
    double volume = 0, assimpVolume = 0;
    // tinyobjloader's faces: the summed area of the upward faces projected onto y = 0, and the
    // slope in degrees (0 flat, 90 vertical) of every face, in file order.
    double upwardArea = 0;
    std::vector<double> slopes;

    // The distinct heights (y) of the positions, rounded to 1e-5, ascending.
    std::vector<double> heights() const {
        std::vector<double> out;
        for (const auto& p : positions)
            out.push_back(std::round(p[1] * 1e5) / 1e5);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    std::array<double, 3> extent() const { return {box[3] - box[0], box[4] - box[1], box[5] - box[2]}; }
    std::array<double, 3> centre() const {
        return {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    }

    // The face's normal by its winding (Newell), of length twice its area.
    std::array<double, 3> areaNormal(std::size_t face) const {
        std::array<double, 3> n{0, 0, 0};
        const auto& corners = faceCorners.at(face);
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const auto& a = positions.at(corners[i]);
            const auto& b = positions.at(corners[(i + 1) % corners.size()]);
            n[0] += (a[1] - b[1]) * (a[2] + b[2]);
            n[1] += (a[2] - b[2]) * (a[0] + b[0]);
            n[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        return n;
    }
    double area(std::size_t face) const {
        const auto n = areaNormal(face);
        return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
    }
    std::array<double, 3> faceCentroid(std::size_t face) const { return meanOf(faceCorners.at(face)); }
    // The mean of the positions.
    std::array<double, 3> meanOf(const std::vector<std::size_t>& ids) const {
        std::array<double, 3> c{0, 0, 0};
        for (const std::size_t i : ids)
            for (int a = 0; a < 3; ++a)
                c[a] += positions.at(i)[a] / static_cast<double>(ids.size());
        return c;
    }
    // The connected parts (faces sharing a position): per part its faces and its positions, each
    // ascending, in the order of their first face.
    struct Part {
        std::vector<std::size_t> faces, positions;
    };
    std::vector<Part> parts() const {
        std::vector<std::size_t> root(positions.size());
        std::iota(root.begin(), root.end(), std::size_t{0});
        const auto find = [&](std::size_t i) {
            while (root[i] != i)
                i = root[i] = root[root[i]];
            return i;
        };
        for (const auto& corners : faceCorners)
            for (const std::size_t c : corners)
                root[find(c)] = find(corners.front());
        std::vector<Part> out;
        std::vector<std::size_t> partOf(positions.size(), SIZE_MAX);
        for (std::size_t f = 0; f < faceCorners.size(); ++f) {
            std::size_t& p = partOf[find(faceCorners[f].front())];
            if (p == SIZE_MAX) {
                p = out.size();
                out.emplace_back();
            }
            out[p].faces.push_back(f);
        }
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (partOf[find(i)] != SIZE_MAX)
                out[partOf[find(i)]].positions.push_back(i);
        return out;
    }
};

namespace detail {

struct FaceMeasure {
    std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    double volume = 0;
    double upwardArea = 0;
    std::vector<double> slopes;
    void add(const std::vector<std::array<double, 3>>& corners) {
        // Newell's area vector.
        std::array<double, 3> n{0, 0, 0};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % corners.size()];
            n[0] += (a[1] - b[1]) * (a[2] + b[2]);
            n[1] += (a[2] - b[2]) * (a[0] + b[0]);
            n[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (n[1] > 0)
            upwardArea += n[1] / 2;
        slopes.push_back(length > 0 ? std::acos(std::min(1.0, std::fabs(n[1]) / length)) * 57.29577951308232 : 0);
        for (const auto& p : corners)
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(box[a], p[a]);
                box[3 + a] = std::max(box[3 + a], p[a]);
            }
        for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
            const auto& a = corners[0];
            const auto& b = corners[i];
            const auto& c = corners[i + 1];
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0])) /
                      6.0;
        }
    }
};

} // namespace detail

inline Measures measure(const fs::path& objFile) {
    Measures m;
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.mtl_search_path = objFile.parent_path().string();
    tinyobj::ObjReader reader;
    EXPECT_TRUE(reader.ParseFromFile(objFile.string(), config)) << reader.Error();
    EXPECT_EQ(reader.Warning(), "");
    const auto& v = reader.GetAttrib().vertices;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
        m.positions.push_back({v[i], v[i + 1], v[i + 2]});
    detail::FaceMeasure tiny;
    for (const auto& shape : reader.GetShapes()) {
        std::size_t at = 0;
        for (const auto n : shape.mesh.num_face_vertices) {
            std::vector<std::array<double, 3>> corners;
            std::vector<std::size_t> ids;
            for (std::size_t k = 0; k < n; ++k) {
                ids.push_back(static_cast<std::size_t>(shape.mesh.indices[at + k].vertex_index));
                corners.push_back(m.positions.at(ids.back()));
            }
            m.faceCorners.push_back(std::move(ids));
            at += n;
            tiny.add(corners);
            ++m.faces;
        }
    }
    m.box = tiny.box;
    m.volume = tiny.volume;
    m.upwardArea = tiny.upwardArea;
    m.slopes = tiny.slopes;

    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(objFile.string(), 0);
    EXPECT_NE(scene, nullptr) << importer.GetErrorString();
    detail::FaceMeasure other;
    if (scene != nullptr)
        for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
            const aiMesh* mesh = scene->mMeshes[i];
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                std::vector<std::array<double, 3>> corners;
                for (unsigned k = 0; k < mesh->mFaces[f].mNumIndices; ++k) {
                    const aiVector3D& p = mesh->mVertices[mesh->mFaces[f].mIndices[k]];
                    corners.push_back({p.x, p.y, p.z});
                }
                other.add(corners);
                ++m.assimpFaces;
            }
        }
    m.assimpBox = other.box;
    m.assimpVolume = other.volume;
    return m;
}

// A city block: nine 10 x 10 lots in rows of three with streets of 5 between them, each its own
// initial shape ("lot 1" to "lot 9", row by row) with the start rule (a house by default).
inline std::vector<Lot> cityBlock(const std::wstring& startRule = L"Default$House") {
    std::vector<Lot> lots;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            Lot lot = quad(L"lot " + std::to_wstring(lots.size() + 1), 10, 15.0 * column);
            for (std::size_t z = 2; z < lot.vertices.size(); z += 3)
                lot.vertices[z] += 15.0 * row;
            lot.startRule = startRule;
            lots.push_back(std::move(lot));
        }
    return lots;
}

// A 5 x 5 block of lots with streets between them, each a house ("lot 1" to "lot 25"); lots 4,
// 12 and 20 have a courtyard (a hole face), so their hip roofs stand on a ring: a square around a
// square, a rectangle around an off-centre rectangle, and a rectangle around a square.
inline ShapeSet courtyardBlock() {
    struct Courtyard {
        double width, depth, x0, z0, x1, z1;
    };
    const std::map<int, Courtyard> courtyards = {
        {3, {20, 20, 7, 7, 13, 13}}, {11, {24, 18, 5, 4, 11, 10}}, {19, {20, 26, 8, 9, 14, 15}}};
    ShapeSet shapes;
    for (int k = 0; k < 25; ++k) {
        const double x = 30.0 * (k % 5), z = 30.0 * (k / 5);
        const auto court = courtyards.find(k);
        const double w = court != courtyards.end() ? court->second.width : 20;
        const double d = court != courtyards.end() ? court->second.depth : 20;
        Lot lot;
        lot.name = L"lot " + std::to_wstring(k + 1);
        lot.startRule = L"Default$House";
        lot.vertices = {x, 0, z, x + w, 0, z, x + w, 0, z + d, x, 0, z + d};
        lot.indices = {0, 3, 2, 1};
        lot.counts = {4};
        if (court != courtyards.end()) {
            const Courtyard& c = court->second;
            lot.vertices.insert(lot.vertices.end(), {x + c.x0, 0, z + c.z0, x + c.x1, 0, z + c.z0, x + c.x1, 0,
                                                     z + c.z1, x + c.x0, 0, z + c.z1});
            lot.indices.insert(lot.indices.end(), {4, 5, 6, 7});
            lot.counts.push_back(4);
            lot.holes = {0, 1, 0xFFFFFFFFu};
        }
        shapes.add(lot);
    }
    return shapes;
}

// The triangles of the lots' OBJ export (default options) into the folder: n - 2 per face of n
// corners, as both readers read the files (each face without holes).
inline std::size_t objTriangles(const std::vector<Lot>& lots, const fs::path& folder) {
    fs::create_directories(folder);
    {
        auto output = fileOutput(folder);
        EXPECT_EQ(exportLots(lots, output.get()), gnr::STATUS_OK);
    }
    std::size_t triangles = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".obj") {
            const ReadCounts counts = readBack(entry.path());
            EXPECT_EQ(counts.assimpCorners - 2 * counts.assimpFaces, counts.corners - 2 * counts.faces);
            triangles += counts.corners - 2 * counts.faces;
        }
    return triangles;
}

// Start rules run by gnr::generate on lots, each export written as generated (vertex precision
// 1e-5) into a folder of its own and measured by both readers, which must agree on the faces, the
// volume and (unless `compareBoxes` is off) the box.
class GeneratedOBJTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }

    // Exports the lot with start rule "Default$" + `startRule` and measures the file.
    Measures generated(Lot lot, const std::wstring& startRule) {
        lot.startRule = L"Default$" + startRule;
        const fs::path folder = dir / fs::path(startRule + L"_" + std::to_wstring(++mRuns));
        fs::create_directories(folder);
        auto output = fileOutput(folder);
        EXPECT_EQ(exportLots({lot}, output.get(),
                             [](gnr::AttributeMapBuilder& b) {
                                 b.setString(L"meshGranularity", L"AS_GENERATED");
                                 b.setFloat(L"vertexPrecision", 0.00001);
                             }),
                  gnr::STATUS_OK);
        lastFile = folder / "base_name_0.obj";
        const Measures m = measure(lastFile);
        EXPECT_EQ(m.assimpFaces, m.faces);
        if (compareBoxes) {
            for (int a = 0; a < 6; ++a)
                EXPECT_NEAR(m.assimpBox[a], m.box[a], 1e-6) << a;
        }
        EXPECT_NEAR(m.assimpVolume, m.volume, 1e-6 * std::max(1.0, std::fabs(m.volume)));
        return m;
    }
    // On the 10 x 10 lot.
    Measures generated(const std::wstring& startRule) { return generated(quad(L"lot"), startRule); }

    bool compareBoxes = true;
    gnrtest::TempDir dir;
    fs::path lastFile; // the file of the last export

private:
    int mRuns = 0;
};

} // namespace objtest

#include "RecordingCallbacks.h"
#include "util/base/StringConversion.h"

namespace objtest {

// Writes every entity the callbacks hold into the folder (text as UTF-8, bytes as they are).
inline void dumpEntities(const RecordingCallbacks& callbacks, const fs::path& folder) {
    for (const auto& e : callbacks.entities) {
        const fs::path path = folder / util::toUTF8FromUTF16(e.name);
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string text = util::toUTF8FromUTF16(e.text);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.write(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::streamsize>(e.bytes.size()));
    }
}

// The text with the creation date line masked.
inline std::wstring maskDate(std::wstring text) {
    const std::wstring tag = L"# creation date: ";
    for (std::size_t at = text.find(tag); at != std::wstring::npos; at = text.find(tag, at + 1)) {
        const std::size_t end = text.find(L'\n', at);
        text.replace(at + tag.size(), end - at - tag.size(), L"<date>");
    }
    const std::wstring created = L"# created with ";
    for (std::size_t at = text.find(created); at != std::wstring::npos; at = text.find(created, at + 1)) {
        const std::size_t end = text.find(L'\n', at);
        text.replace(at + created.size(), end - at - created.size(), L"<application>");
    }
    return text;
}

} // namespace objtest
