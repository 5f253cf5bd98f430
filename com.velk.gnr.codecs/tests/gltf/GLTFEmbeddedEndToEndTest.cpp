// Images stored in a GLB through the whole runtime: an initial shape takes its geometry from the
// GLB, the decoder asks for "<key>/img0", the adaptor serves the PNG, and the OBJ encoder writes
// it as the texture file, whose pixels libpng reads back; the same from a rule package.
#include "GLTFEmbeddedTestSupport.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/TempDir.h"

#include <png.h>

namespace {

using namespace gltftest;
using objtest::Owned;

// RGBA pixels of a PNG file read by libpng, with its size.
struct Pixels {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    bool operator==(const Pixels&) const = default;
};

Pixels readPNG(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Pixels pixels;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << "libpng cannot read " << path << ": " << image.message;
        return pixels;
    }
    image.format = PNG_FORMAT_RGBA;
    pixels.width = image.width;
    pixels.height = image.height;
    pixels.rgba.resize(PNG_IMAGE_SIZE(image));
    EXPECT_NE(png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr), 0) << image.message;
    return pixels;
}

class GLTFEmbeddedEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        if (!objtest::World::get().running())
            GTEST_FAIL() << objtest::World::get().whyNotRunning();
        png = pngBytes(assets.path());
        exportGLB(png, assets / "tree.glb");
        glb = asString(texturetest::readBytes(assets / "tree.glb"));
    }

    // Generates an initial shape of the key's geometry with the OBJ encoder and returns the one
    // texture file written beside the OBJ file.
    fs::path generate(const wchar_t* key, const gnr::ResolveMap* map) {
        const auto shape = objtest::assetShape(L"tree", key, map);
        if (shape == nullptr)
            return {};
        const fs::path obj = objtest::generateOBJ(shape.get(), out.path());
        if (obj.empty())
            return {};
        const objtest::ReadCounts counts = objtest::readBack(obj);
        EXPECT_EQ(counts.faces, 1u);
        if (counts.diffuseTextures.size() != 1) {
            ADD_FAILURE() << "diffuse textures: " << counts.diffuseTextures.size();
            return {};
        }
        return obj.parent_path() / counts.diffuseTextures[0];
    }

    void expectSourcePixels(const fs::path& texture) {
        ASSERT_FALSE(texture.empty());
        writeFile(assets / "expected.png", png);
        const Pixels written = readPNG(texture);
        EXPECT_EQ(written.width, 2u);
        EXPECT_EQ(written.height, 3u);
        EXPECT_TRUE(written == readPNG(assets / "expected.png"));
    }

    gnrtest::TempDir assets;
    gnrtest::TempDir out;
    std::string png;
    std::string glb;
};

TEST_F(GLTFEmbeddedEndToEnd, InitialShapeFromAGLBWritesItsEmbeddedTexture) {
    Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    ASSERT_EQ(builder->addEntry(L"tree.glb", fileURIOf(assets / "tree.glb")->getText().c_str()), gnr::STATUS_OK);
    Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(entriesOf(map.get()).count(L"tree.glb/img0"), 1u);
    expectSourcePixels(generate(L"tree.glb", map.get()));
}

TEST_F(GLTFEmbeddedEndToEnd, GLBInsideARulePackage) {
    write7z(assets / "trees.rpk", {{"models/tree.glb", glb}});
    const gnrx::URIPtr package = fileURIOf(assets / "trees.rpk");
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    Owned<const gnr::ResolveMap> map(gnr::createResolveMap(package->getText().c_str(), nullptr, &status));
    ASSERT_EQ(status, gnr::STATUS_OK);
    const auto entries = entriesOf(map.get());
    ASSERT_EQ(entries.count(L"models/tree.glb/img0"), 1u);
    EXPECT_TRUE(
        entries.at(L"models/tree.glb/img0").starts_with(L"gltf:rpk:" + package->getText() + L"!/models/tree.glb!/"))
        << util::toUTF8FromUTF16(entries.at(L"models/tree.glb/img0"));
    expectSourcePixels(generate(L"models/tree.glb", map.get()));
}

// A package whose resolve-map document names the image by "off", "len" and "mimetype": the
// adaptors make it a "gltf" URI, which this adaptor serves.
TEST_F(GLTFEmbeddedEndToEnd, PackageDocumentRangeIsServed) {
    const std::uint32_t jsonLength = jsonChunkLength(glb);
    const json document = json::parse(glb.substr(20, jsonLength));
    const json& view = document["bufferViews"][document["images"][0]["bufferView"].get<int>()];
    const std::uint64_t offset = jsonLength + 28 + view.value("byteOffset", 0ull);
    const std::string xml = "<resolvemap>\n  <entry key=\"tree.glb\" value=\"models/tree.glb\"/>\n"
                            "  <entry key=\"bark.png\" value=\"models/tree.glb#off=" +
                            std::to_string(offset) + "&amp;len=" + std::to_string(png.size()) +
                            "&amp;mimetype=image/png\"/>\n</resolvemap>\n";
    write7z(assets / "doc.rpk", {{".resolvemap.xml", xml}, {"models/tree.glb", glb}});
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    Owned<const gnr::ResolveMap> map(
        gnr::createResolveMap(fileURIOf(assets / "doc.rpk")->getText().c_str(), nullptr, &status));
    ASSERT_EQ(status, gnr::STATUS_OK);
    const auto entries = entriesOf(map.get());
    ASSERT_EQ(entries.count(L"bark.png"), 1u);
    const gnrx::URIPtr image = gnrx::URI::create(entries.at(L"bark.png"));
    EXPECT_TRUE(GLTFAdaptorFactory().canHandleURI(image)) << image->getTextUTF8();
    EXPECT_EQ(served(image), png);
}

} // namespace
