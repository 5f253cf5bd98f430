#pragma once

// What the end-to-end tests of the shape operations share (obj/operations/<Family>OperationsTest.cpp):
// start rules of the assembled rule file (objrules/<Family>Rules.cpp) run by gnr::generate on
// lots, written by the OBJ encoder as generated, read back by both readers and measured.

#include "ObjExportSupport.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace objtest {

// One face as both readers give it: per corner the position and the texture coordinate.
struct UVFace {
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<double, 2>> uvs;
};

// The faces of the file from tinyobjloader, then from assimp; each reader's faces in file order.
inline std::pair<std::vector<UVFace>, std::vector<UVFace>> readUVFaces(const fs::path& objFile) {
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

// The export fixture of every family (one test suite, OBJOperations), also reading faces with
// their texture coordinates.
class OBJOperations : public GeneratedOBJTest {
protected:
    // Exports as generated() does and reads the faces with their texture coordinates.
    std::pair<std::vector<UVFace>, std::vector<UVFace>> generatedFaces(const Lot& lot, const std::wstring& rule) {
        generated(lot, rule);
        return readUVFaces(lastFile);
    }
};

// The box extruded by 10 from the 10 x 10 lot: x, y, z from, then to.
inline constexpr std::array<double, 6> kCube{0, 0, 0, 10, 10, 10};

// An L of area 64 (10 x 4 and 4 x 6) with a 2 x 2 courtyard: 60 m2.
inline Lot lWithCourtyard() {
    Lot lot;
    lot.name = L"L";
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 4, 4, 0, 4, 4, 0, 10, 0, 0, 10, // outer ring
                    1, 0, 1, 1,  0, 3, 3,  0, 3, 3, 0, 1};                    // the courtyard
    lot.indices = {0, 5, 4, 3, 2, 1, 6, 7, 8, 9};
    lot.counts = {6, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    return lot;
}

// A 10 x 10 lot rising 3 m along x.
inline Lot sloped() {
    Lot lot = quad(L"sloped");
    lot.vertices = {0, 0, 0, 10, 3, 0, 10, 3, 10, 0, 0, 10};
    return lot;
}

// A depth x by width z lot, corners counter-clockwise about +y from the origin along +z.
inline Lot rectangle(const std::wstring& name, double depth, double width) {
    Lot lot = quad(name);
    lot.vertices = {0, 0, 0, depth, 0, 0, depth, 0, width, 0, 0, width};
    return lot;
}

// The rule package's attributes and files of the query rows: per-edge depths [1, 2, 3, 4], names
// ["a", "bb", "ccc", "dddd"] and flags [true, false, true, false] of a lot, and "h.csv" (first
// cell 7) and "note.txt" ("hello") in a resolve map of files in the folder.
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

inline Lot withInputs(Lot lot, const gnr::AttributeMap* attributes, const gnr::ResolveMap* resolveMap) {
    lot.attributes = attributes;
    lot.resolveMap = resolveMap;
    return lot;
}

// A row of OBJOperations.MeasuresOfEachStartRule (OperationMeasuresTest.cpp): a start rule on a
// lot and the measures of what it writes.
struct MeasureRow {
    const char* what;
    Lot lot;
    const wchar_t* rule;
    double volume;
    std::optional<std::array<double, 6>> box;
    std::vector<double> heights;         // empty: not checked
    std::size_t faces = 0, vertices = 0; // 0: not checked
};

// Each family's rows, defined in its <Family>OperationsTest.cpp; the query rows' lots borrow the
// inputs' maps.
std::vector<MeasureRow> extrudeMeasureRows();
std::vector<MeasureRow> splitMeasureRows();
std::vector<MeasureRow> scopeMeasureRows();
std::vector<MeasureRow> componentMeasureRows(const QueryInputs& inputs);
std::vector<MeasureRow> queryMeasureRows(const QueryInputs& inputs);

} // namespace objtest
