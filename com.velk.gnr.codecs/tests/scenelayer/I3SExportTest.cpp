#include "I3SEncoderSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// End to end: two layers by layer UID, per leaf shape, written through file output, each package
// read back by check-layer.py and dump-layer.py; the leaf vertices against the triangles
// tinyobjloader reads from the OBJ export of the same generation.
namespace {

using namespace slenc;
using objtest::World;

constexpr int BUILDINGS = 24;

// Grids of quads for volume (so that the tree has levels), and reporting lots and textured
// buildings, whose facade texture "facade.jpg" the map resolves.
Shapes makeGeneration(std::size_t& expectedReported, const gnr::ResolveMap* facades) {
    Shapes shapes;
    for (int i = 0; i < 36; ++i) {
        Lot lot = objtest::grid(L"grid" + std::to_wstring(i), 36, 40.0 * (i % 6));
        for (std::size_t v = 2; v < lot.vertices.size(); v += 3)
            lot.vertices[v] += 40.0 * (i / 6);
        shapes.add(lot, L"grids", true);
    }
    expectedReported = 0;
    for (int i = 0; i < 12; ++i) {
        Lot lot = objtest::quad(L"lot" + std::to_wstring(i), 10, 15.0 * i);
        if (i % 2 == 0) {
            lot.startRule = L"Default$ReportedParts";
        } else {
            lot.startRule = L"Default$Reported";
            ++expectedReported;
        }
        shapes.add(lot, L"lots", true);
    }
    for (int i = 0; i < BUILDINGS; ++i) {
        Lot lot = objtest::quad(L"building" + std::to_wstring(i), 10, 15.0 * (i % 12));
        for (std::size_t v = 2; v < lot.vertices.size(); v += 3)
            lot.vertices[v] += 20.0 + 15.0 * (i / 12);
        lot.startRule = L"Default$TexturedBuilding";
        lot.resolveMap = facades;
        shapes.add(lot, L"lots", true);
    }
    return shapes;
}

std::size_t objTriangles(const fs::path& file) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.mtl_search_path = file.parent_path().string();
    tinyobj::ObjReader reader;
    EXPECT_TRUE(reader.ParseFromFile(file.string(), config)) << reader.Error();
    std::size_t triangles = 0;
    for (const auto& shape : reader.GetShapes())
        for (const auto n : shape.mesh.num_face_vertices) {
            EXPECT_EQ(n, 3u);
            ++triangles;
        }
    return triangles;
}

TEST(I3SExportTest, TwoLayerPackagesPassTheIndependentReaders) {
    if (!World::get().running())
        GTEST_FAIL() << World::get().whyNotRunning();
    if (!havePython())
        GTEST_SKIP() << "no /usr/bin/python3";
    gnrtest::TempDir dir;
    gnrtest::TempDir textures;
    const auto facades = jpegMap(textures.path(), {L"facade.jpg"}, 512);
    std::size_t reported = 0;
    const Shapes shapes = makeGeneration(reported, facades.get());
    {
        auto output = objtest::fileOutput(dir.path());
        EXPECT_EQ(
            shapes.generate(output.get(),
                            [](gnr::AttributeMapBuilder& b) {
                                b.setBool(L"ignoreLayers", false);
                                const wchar_t* uids[] = {L"grids", L"lots"};
                                const wchar_t* names[] = {L"Grids", L"Lots"};
                                const wchar_t* granularity[] = {L"FEATURE_PER_LEAF_SHAPE", L"FEATURE_PER_LEAF_SHAPE"};
                                b.setStringArray(L"layerUID", uids, 2);
                                b.setStringArray(L"layerName", names, 2);
                                b.setStringArray(L"layerFeatureGranularity", granularity, 2);
                                b.setInt(L"maxDepth", 5);
                            }),
            gnr::STATUS_OK);
    }
    const fs::path packages[] = {dir / "base_name_0_Grids.slpk", dir / "base_name_1_Lots.slpk"};
    std::size_t leafVertices = 0;
    for (const fs::path& package : packages) {
        SCOPED_TRACE(package.filename().string());
        ASSERT_TRUE(fs::is_regular_file(package));
        const auto lines = dumpLines(package);
        ASSERT_GE(lines.size(), 2u);
        leafVertices += std::stoull(lines[1].substr(lines[1].find(' ') + 1));
        // For the loaders.gl reader (reader/run-reader.sh): the package and what it must find.
        if (const char* keep = std::getenv("GNR_I3S_READER_OUTPUT")) {
            const fs::path copy = fs::path(keep) / ("export-" + package.filename().string());
            fs::create_directories(copy.parent_path());
            fs::copy_file(package, copy, fs::copy_options::overwrite_existing);
            const fs::path expected = fs::path(copy).replace_extension(".json");
            const std::string command = "/usr/bin/python3 '" + (scriptDir() / "dump-layer.py").string() + "' '" +
                                        copy.string() + "' --expected '" + expected.string() + "' > /dev/null";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        if (package == packages[0]) {
            const auto [text, status] = runScript("check-layer.py", package, "--min-levels 2");
            EXPECT_EQ(status, 0) << text;
            // One feature per grid, without reports and so without names.
            std::string ids = "ids";
            for (int i = 1; i <= 36; ++i)
                ids += " " + std::to_string(i);
            EXPECT_EQ(lines[2], ids);
            EXPECT_TRUE(featureLines(lines).empty());
        } else {
            // Three levels, and the facade atlases decode as JPEG here and as DDS in the reader.
            const auto [text, status] = runScript("check-layer.py", package, "--min-levels 3");
            EXPECT_EQ(status, 0) << text;
            const std::size_t decoded = text.find(" JPEG base colours decoded");
            ASSERT_NE(decoded, std::string::npos) << text;
            const std::size_t number = text.rfind(' ', decoded - 1) + 1;
            EXPECT_GT(std::stoi(text.substr(number, decoded - number)), 0) << text;
            // Six lots of a roof and a wall (height and name each), six lots of three reports and a
            // name, and the buildings: 16 floors (height, floor index, name) and a roof (height,
            // name) each; ids per layer from 1, in encode order, the buildings' from 19.
            const auto features = featureLines(lines);
            EXPECT_EQ(features.size(), 6u * 4 + reported * 4 + BUILDINGS * (16 * 3 + 2));
            // The roof comes first, then the floors facade by facade.
            for (const char* line :
                 {"feature 19 height 12.0", "feature 19 name building0.Leaf", "feature 20 floor 0.0",
                  "feature 20 height 12.0", "feature 23 floor 3.0", "feature 24 floor 0.0", "feature 35 floor 3.0",
                  "feature 35 name building0.Leaf", "feature 36 name building1.Leaf"})
                EXPECT_NE(std::find(features.begin(), features.end(), line), features.end()) << line;
            EXPECT_TRUE(std::none_of(features.begin(), features.end(), [](const std::string& line) {
                return line.rfind("feature 19 floor", 0) == 0;
            })) << "the roof reports no floor";
            EXPECT_NE(std::find(features.begin(), features.end(), "feature 2 name lot0.Wall"), features.end());
            EXPECT_NE(std::find(features.begin(), features.end(), "feature 3 name lot1.Leaf"), features.end());
            EXPECT_NE(std::find(features.begin(), features.end(), "feature 1 name lot0.Roof"), features.end());
            EXPECT_NE(std::find(features.begin(), features.end(), "feature 3 height 10.0"), features.end());
            EXPECT_NE(std::find(features.begin(), features.end(), "feature 3 kind a&b"), features.end());
            EXPECT_NE(std::find(features.begin(), features.end(), "feature 3 flat 1"), features.end());
        }
    }

    // The same generation as OBJ.
    gnrtest::TempDir objDir;
    {
        auto output = objtest::fileOutput(objDir.path());
        EXPECT_EQ(shapes.generate(output.get(), {}, objtest::OBJ_ID), gnr::STATUS_OK);
    }
    std::size_t triangles = 0;
    for (const auto& entry : fs::directory_iterator(objDir.path()))
        if (entry.path().extension() == ".obj")
            triangles += objTriangles(entry.path());
    EXPECT_GT(triangles, 0u);
    EXPECT_EQ(leafVertices, 3 * triangles);
}

} // namespace
