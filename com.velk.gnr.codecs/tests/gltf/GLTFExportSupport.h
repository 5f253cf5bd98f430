#pragma once

// The glTF export tests' world: the OBJ export tests' runtime, lots and options with the glTF
// encoder's id; the GLB container read by the test's own header parse; tinygltf and assimp as
// independent readers; the output folders the validator run reads (GNR_GLTF_OUTPUT).

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gltfexport {

namespace fs = std::filesystem;
using nlohmann::json;
using objtest::Owned;
using objtest::RecordingCallbacks;

inline const wchar_t* const GLTF_ID = L"com.velk.gnr.codecs.GLTFEncoder";

inline std::string utf8(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// A folder for the files of one test: GNR_GLTF_OUTPUT/<suite>.<test>[.<part>] when the variable is
// set (the validator run reads them there), else under the system's temporary folder. Emptied.
inline fs::path outputFolder(const std::string& part = {}) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    if (!part.empty())
        name += "." + part;
    const char* root = std::getenv("GNR_GLTF_OUTPUT");
    const fs::path folder = root != nullptr
                                ? fs::path(root) / name
                                : fs::temp_directory_path() / ("gnr-gltfexport-" + std::to_string(getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Every block of the recording callbacks as a file of the folder.
inline void saveBlocks(const RecordingCallbacks& out, const fs::path& folder) {
    for (const auto& e : out.entities)
        std::ofstream(folder / fs::path(e.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::streamsize>(e.bytes.size()));
}

inline std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A GLB file taken apart; the container's rules checked on the way.
struct GLB {
    json document;
    std::vector<std::uint8_t> bin;
};
inline GLB parseGLB(const std::vector<std::uint8_t>& b) {
    GLB glb;
    EXPECT_GE(b.size(), 28u);
    if (b.size() < 28)
        return glb;
    EXPECT_EQ(std::memcmp(b.data(), "glTF", 4), 0);
    EXPECT_EQ(u32(b, 4), 2u);
    EXPECT_EQ(u32(b, 8), b.size());
    const std::uint32_t jsonLength = u32(b, 12);
    EXPECT_EQ(u32(b, 16), 0x4E4F534Au);
    EXPECT_EQ(jsonLength % 4, 0u);
    if (20u + jsonLength + 8u > b.size())
        return glb;
    const std::string text(b.begin() + 20, b.begin() + 20 + jsonLength);
    glb.document = json::parse(text);
    // Spaces pad the JSON chunk.
    const std::size_t end = text.find_last_not_of(' ');
    EXPECT_LT(text.size() - (end + 1), 4u);
    const std::size_t binAt = 20u + jsonLength;
    const std::uint32_t binLength = u32(b, binAt);
    EXPECT_EQ(u32(b, binAt + 4), 0x004E4942u);
    EXPECT_EQ(binLength % 4, 0u);
    EXPECT_EQ(binAt + 8 + binLength, b.size());
    glb.bin.assign(b.begin() + static_cast<std::ptrdiff_t>(binAt + 8), b.end());
    // Zeros pad the BIN chunk after buffer 0's bytes.
    const std::uint64_t length = glb.document["buffers"][0]["byteLength"].get<std::uint64_t>();
    EXPECT_LE(length, glb.bin.size());
    EXPECT_LT(glb.bin.size() - length, 4u);
    for (std::size_t i = length; i < glb.bin.size(); ++i)
        EXPECT_EQ(glb.bin[i], 0u);
    return glb;
}

// tinygltf's reading of a file; its errors fail the test.
inline tinygltf::Model readWithTinyGLTF(const fs::path& file) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error;
    std::string warning;
    const bool ok = file.extension() == ".glb" ? loader.LoadBinaryFromFile(&model, &error, &warning, file.string())
                                               : loader.LoadASCIIFromFile(&model, &error, &warning, file.string());
    EXPECT_TRUE(ok) << file << ": " << error;
    EXPECT_TRUE(error.empty()) << error;
    return model;
}

// The faces assimp reads, with meshes copied for every node that uses them.
inline std::size_t assimpFaces(const fs::path& file) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_PreTransformVertices);
    EXPECT_NE(scene, nullptr) << file << ": " << importer.GetErrorString();
    if (scene == nullptr)
        return 0;
    std::size_t faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        faces += scene->mMeshes[i]->mNumFaces;
    return faces;
}

// Runs the glTF encoder with the options (after the edit) over the lots, with the cache when given.
inline gnr::Status exportGLTF(const std::vector<objtest::Lot>& lots, gnr::Callbacks* callbacks,
                              const objtest::OptionEdit& edit = {}, gnr::Cache* cache = nullptr) {
    return objtest::exportLots(lots, callbacks, edit, GLTF_ID, cache);
}

// The expected face count of a report: "Polygons" x "Instance Occurrences" summed, or "Total
// Polygons".
inline std::size_t reportedFaces(const RecordingCallbacks::Stats& stats) {
    const auto polygons = stats.values.find(L"Polygons");
    const auto occurrences = stats.values.find(L"Instance Occurrences");
    if (occurrences == stats.values.end())
        return std::stoul(stats.values.at(L"Total Polygons").at(0));
    std::size_t total = 0;
    for (std::size_t i = 0; i < polygons->second.size(); ++i)
        total += std::stoul(polygons->second[i]) * std::stoul(occurrences->second.at(i));
    return total;
}

} // namespace gltfexport
