// Decodes of the same glTF assets on eight threads at once: each call keeps its state to itself.
#include "GLTFTestSupport.h"

#include "textures/TextureTestSupport.h"

#include "gnrtest/TempDir.h"
#include "gnrx/Material.h"

#include <thread>

namespace {

using namespace gltftest;

// What a decode gave, compared across threads.
std::vector<double> summary(const Decoded& d) {
    std::vector<double> out{static_cast<double>(d.meshCount())};
    for (const auto& mesh : d.geometry->getMeshes()) {
        out.insert(out.end(), mesh->getVertexCoords().begin(), mesh->getVertexCoords().end());
        out.insert(out.end(), mesh->getUVCoords(0).begin(), mesh->getUVCoords(0).end());
        // Each mesh must carry at least one material: at(0) throws on an empty list.
        const auto& map = mesh->getMaterials().at(0)->diffuseMap();
        // No map and a null map both count as 0, so a thread that loses the texture gives a list
        // that differs from one that has it.
        out.push_back(map.empty() || map[0] == nullptr ? 0.0 : map[0]->getWidth());
    }
    return out;
}

TEST(GLTFDecodeConcurrency, EightThreadsDecodeTheSameFiles) {
    ensureWorld();
    gnrtest::TempDir dir;
    texturetest::MemRaster(3, 5, 3, GDT_Byte, [](int x, int y, int b) {
        return x * 50 + y + b;
    }).copyTo("PNG", dir / "t.png");
    Writer w;
    w.doc["images"] = json::array({{{"uri", "t.png"}}});
    w.doc["textures"] = json::array({{{"source", 0}}});
    w.doc["materials"] = json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    json prim = w.triangle();
    prim["material"] = 0;
    const int mesh = w.mesh("m", prim);
    const int child = w.node({{"mesh", mesh}, {"translation", {1, 2, 3}}});
    // The mesh hangs on the parent and on its child, so one file gives two placed meshes. The
    // parent's half turn about z takes the child's offset (1, 2, 3) to (-1, -2, 3).
    w.scene({w.node({{"mesh", mesh}, {"children", {child}}, {"rotation", {0, 0, 1, 0}}})});
    writeFile(dir / "a.gltf", w.textWithBufferFile("a.bin"));
    writeFile(dir / "a.bin", asString(w.bin));
    const std::string glb = asString(w.glb());
    writeFile(dir / "b.glb", glb);
    const std::string text = asString(texturetest::readBytes(dir / "a.gltf"));

    const std::vector<double> gltfExpected = summary(decodeBytes(text, fileKey(dir / "a.gltf")));
    const std::vector<double> glbExpected = summary(decodeBytes(glb, fileKey(dir / "b.glb")));
    ASSERT_EQ(gltfExpected, glbExpected);
    // Sized before the threads start: each thread writes just its own element and the vector never
    // grows, so no lock is needed.
    std::vector<std::vector<double>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // Neighbouring threads start on different formats and each thread switches every
                // round: thread 0 goes binary, text, binary, text, binary.
                const bool binary = (t + round) % 2 == 0;
                got[t] = summary(binary ? decodeBytes(glb, fileKey(dir / "b.glb"))
                                        : decodeBytes(text, fileKey(dir / "a.gltf")));
                // Leaving at once keeps the differing list in got[t] for the check after the join;
                // a later round would overwrite it.
                if (got[t] != gltfExpected)
                    return;
            }
        });
    // Joined before got is read, and before dir and the strings the threads hold by reference go
    // away.
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < 8; ++t)
        EXPECT_EQ(got[t], gltfExpected) << t;
}

} // namespace
