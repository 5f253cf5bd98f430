/*
 * Sends a grid of 300 contents through attribute storage, the store tree and the layer writers,
 * then lets a Python script judge the package by its exit code. One loop fills the tree and, in
 * step with it, a JSON text of the values each feature should carry, so the two must change
 * together. The package is first collected in memory, then saved to a temporary file for the
 * script. When an environment variable names a folder, the package and the expected values are
 * also left there for a second reader.
 */
#include "StoreTreeSupport.h"

#include "atlas/AtlasTestSupport.h"
#include "scenelayer/BinaryTexture.h"
#include "scenelayer/FeatureData.h"
#include "scenelayer/GZipWriter.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/Layer.h"
#include "scenelayer/PackageWriter.h"

#include "gnrx/Reports.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace treetest;

gnrx::Reports::Key key(const wchar_t* name) {
    return std::make_shared<const std::wstring>(name);
}

// One quad of two triangles with UVs 0 to 1 at (x, 0, z).
MeshPtr quadAt(double x, double z) {
    // The quad is tilted: y rises from 0 to 1 while z runs from z to z + 4. The last index list
    // picks UVs per corner and here equals the vertex indices.
    return nodetest::makeMesh({x, 0, z, x + 4, 0, z, x + 4, 1, z + 4, x, 1, z + 4}, {{0, 1, 2}, {0, 2, 3}},
                              {0, 0, 1, 0, 1, 1, 0, 1}, {{0, 1, 2}, {0, 2, 3}});
}

// A layer of 300 contents on a grid, half of them textured (PNG), with bool, float and string
// reports, written as a gzipped package and read back by check-layer.py.
TEST(LayerPackageTest, WholeLayerPassesTheIndependentChecks) {
    const std::filesystem::path script =
        std::filesystem::path(GNR_CODECS_GOLDEN_DIR).parent_path() / "scenelayer" / "check-layer.py";
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    nodetest::Callbacks callbacks;
    I3SCoordSys coordinates{&callbacks, true, L"32631", L"EPSG"};
    i3s::Layer layer("layer", 0, 5, &coordinates);
    i3s::Store& store = *layer.getStore();
    i3s::AttributeManager& attributes = store.getAttributeManager();
    attributes.addAttributes({{L"flag", i3s::AttributeManager::TYPE_BOOL},
                              {L"height", i3s::AttributeManager::TYPE_FLOAT},
                              {L"name", i3s::AttributeManager::TYPE_STRING}});

    nodetest::MaterialSpec textured;
    textured.diffuseMap = {atlastest::makeTexture(
        16, 16, gnrx::Texture::RGBA8,
        [](std::uint32_t x, std::uint32_t y, std::uint32_t k) -> std::uint8_t {
            // Alpha is a constant 200; the other channels vary by position and wrap at 256. Pixel
            // (15, 15) in channel 2 gives 240 + 45 + 160 = 445, stored as 189.
            return k == 3 ? 200 : static_cast<std::uint8_t>((x * 16 + y * 3 + k * 80) & 0xFF);
        },
        L"checker")};
    textured.opacityMap = {atlastest::makeTexture(
        16, 16, gnrx::Texture::RGBA8, [](std::uint32_t, std::uint32_t, std::uint32_t) { return std::uint8_t(200); },
        L"alpha")};
    // Opened here and left unclosed; the closing brace is added when expected.json is written.
    std::string features = "{";
    const MaterialPtr materials[2] = {nodetest::makeMaterial(nodetest::colored({0.2, 0.4, 0.6})),
                                      nodetest::makeMaterial(textured)};
    // 20 columns by 15 rows, 10 units apart: i = 47 lands at x = 70, z = 20. Odd indices get the
    // textured material, and all contents share the same two material objects.
    for (std::uint64_t i = 0; i < 300; ++i) {
        const std::uint64_t feature = layer.takeFeatureId();
        const double x = double(i % 20) * 10, z = double(i / 20) * 10;
        const MaterialPtr& material = materials[i % 2];
        i3s::NodeMeshEntry entry = meshEntry(store, feature, quadAt(x, z), material);
        const std::wstring name = L"lot " + std::to_wstring(i);
        const auto reports = std::make_shared<gnrx::Reports>(
            std::vector<gnrx::Reports::BoolReport>{{key(L"flag"), i % 3 == 0}},
            std::vector<gnrx::Reports::FloatReport>{{key(L"height"), 3.0 + double(i % 7)}},
            std::vector<gnrx::Reports::StringReport>{{key(L"name"), std::make_shared<const std::wstring>(name)}});
        // The report and the feature id are passed as parallel one-element lists, which ties these
        // values to this feature.
        entry.attributes = attributes.createAttributeStorage({reports}, {feature});
        // A bool attribute is stored as 1 (true) or -1 (false).
        features += (feature == 1 ? "\"" : ",\"") + std::to_string(feature) +
                    "\":{\"flag\":" + (i % 3 == 0 ? "1" : "-1") + ",\"height\":" + std::to_string(3 + i % 7) +
                    ",\"name\":\"" + util::toUTF8FromUTF16(name) + "\"}";
        // Must match the extent of quadAt, since the tree content gets its box from here and not
        // from the mesh.
        const double lo[3] = {x, 0, z}, hi[3] = {x + 4, 1, z + 4};
        store.getTree().addContent(
            std::make_shared<StubContent>(gnrx::BoundingBox(lo, hi), 1398101, std::vector<i3s::NodeMeshEntry>{entry}));
    }

    sltest::RecordingOutput output;
    {
        // The gzip writer owns the package writer, and the block destroys both before the recorded
        // output is read.
        i3s::GZipWriter writer(std::make_unique<i3s::PackageWriter>(L"layer.slpk", &output, false));
        writer.open();
        layer.write(writer);
        writer.close();
    }
    ASSERT_EQ(output.outputs.size(), 1u);
    sltest::ScopedTempDir tmp;
    // The file lies beside the temporary directory, not in it, so it needs its own removal at the
    // end of the test.
    const std::filesystem::path package = tmp.path.parent_path() / (tmp.path.filename().string() + ".slpk");
    {
        // The stream has to be closed before the script runs, or buffered bytes could be missing
        // from the file.
        std::ofstream out(package, std::ios::binary);
        out.write(reinterpret_cast<const char*>(output.outputs[0].bytes.data()),
                  static_cast<std::streamsize>(output.outputs[0].bytes.size()));
    }
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + package.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // Guards against a tree that puts the 300 contents into only a few nodes.
    EXPECT_GE(store.getTree().getRoot()->countNodes(), 20u);

    // For the loaders.gl reader (reader/read-layer.mjs): the package and what it must find.
    if (const char* keep = std::getenv("GNR_I3S_READER_OUTPUT")) {
        const std::filesystem::path dir(keep);
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(package, dir / "layer.slpk", std::filesystem::copy_options::overwrite_existing);
        std::string nodes;
        std::vector<i3s::TreeNode*> pending{store.getTree().getRoot()};
        // Depth-first walk with an explicit stack. The visiting order does not matter because the
        // result is a JSON object keyed by node id.
        while (!pending.empty()) {
            i3s::TreeNode* n = pending.back();
            pending.pop_back();
            for (const auto& c : n->children)
                pending.push_back(c.get());
            std::string ids;
            std::uint64_t vertices = 0;
            // The root and nodes without feature data are still listed, with zero vertices and no
            // feature ids.
            if (n->parent != nullptr && n->featureData) {
                // Counts three vertices per face, without sharing: a single quad has 2 faces and
                // so 6 vertices.
                vertices = 3 * n->featureData->mesh->getLayout().faceCount;
                for (const std::uint64_t id : n->featureData->mesh->getFeatureIds())
                    ids += (ids.empty() ? "" : ",") + std::to_string(id);
            }
            std::string texture;
            // The texture fields are left out for the root, for nodes without a material or
            // texture, and for base color kind 0. Kind 2 is the one reported as PNG.
            const auto* material = n->sharedResource ? n->sharedResource->material.get() : nullptr;
            if (n->parent != nullptr && material != nullptr && material->texture &&
                material->texture->getBaseColorKind() != 0) {
                const auto size = material->texture->getChannelSize(0);
                texture = ",\"png\":" + std::string(material->texture->getBaseColorKind() == 2 ? "true" : "false") +
                          ",\"textureSize\":[" + std::to_string(size.first) + "," + std::to_string(size.second) + "]";
            }
            nodes += (nodes.empty() ? "\"" : ",\"") + std::to_string(n->id) +
                     "\":{\"vertexCount\":" + std::to_string(vertices) + ",\"featureIds\":[" + ids + "]" + texture +
                     "}";
        }
        std::ofstream expected(dir / "expected.json");
        expected << "{\"nodeCount\":" << store.getTree().getRoot()->countNodes() << ",\"nodes\":{" << nodes
                 << "},\"features\":" << features << "}}";
    }
    std::filesystem::remove(package);
}

} // namespace
