// End to end: textures of an initial shape resolved by the runtime with the codecs and adaptors
// plug-ins, from local files (direct path) and from an item of a 7-Zip rule package (memory path).
#include "TextureTestSupport.h"

#include "ObjExportSupport.h"

#include "ArchiveTestSupport.h"

#include "gnr/ResolveMap.h"
#include "gnrtest/TempDir.h"
#include "gnrx/BuiltinMaterialAttributes.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

namespace {

using namespace texturetest;

// Each of three quads gets its own texture, and the finished shape's materials are checked for the
// size and pixel format of the matching source.
TEST(TextureResolve, InitialShapeTexturesFromFilesAndARulePackage) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    gnrtest::TempDir dir;
    // The largest sample is 189, at x 8, y 3, band 2 of the first raster (40 + 9 + 140), so the
    // values fit a byte without wrapping.
    auto pattern = [](int x, int y, int b) { return (x * 5 + y * 3 + b * 70) % 256; };
    // The three rasters differ in size, band count or sample type, so textures assigned in the
    // wrong order would show up below.
    MemRaster(9, 4, 3, GDT_Byte, pattern).copyTo("PNG", dir / "a.png");
    MemRaster(5, 7, 1, GDT_Byte, pattern).copyTo("JPEG", dir / "b.jpg");
    MemRaster(6, 3, 1, GDT_Float32, pattern).copyTo("GTiff", dir / "c.tif");
    const std::vector<std::uint8_t> tif = readBytes(dir / "c.tif");
    // The name inside the archive is the key by which the third texture is requested later.
    codecstest::write7z(dir / "assets.rpk", {{"maps/c.tif", std::string(tif.begin(), tif.end())}});
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const std::wstring package = L"file:" + (dir / "assets.rpk").wstring();
    codecstest::Owned<const gnr::ResolveMap> map(gnr::createResolveMap(package.c_str(), nullptr, &status));
    ASSERT_EQ(status, gnr::STATUS_OK);

    codecstest::Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    ASSERT_EQ(
        builder->setAttributes(world.ruleFile().c_str(), L"Default$Lot", 1, L"lot", world.noAttributes(), map.get()),
        gnr::STATUS_OK);
    // Twelve vertices of three coordinates, forming three separate unit squares in the plane y =
    // 0, starting at x = 0, 2 and 4.
    const double vertices[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 2, 0, 0, 3, 0, 0,
                               3, 0, 1, 2, 0, 1, 4, 0, 0, 5, 0, 0, 5, 0, 1, 4, 0, 1};
    const std::uint32_t indices[] = {0, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9};
    // The counts must add up to the 12 indices, four for each face.
    const std::uint32_t counts[] = {4, 4, 4};
    ASSERT_EQ(builder->setGeometry(vertices, 36, indices, 12, counts, 3), gnr::STATUS_OK);
    // Both strings must outlive the textures array, which only keeps pointers into them.
    const std::wstring a = fileURI(dir / "a.png");
    const std::wstring b = fileURI(dir / "b.jpg");
    // The first two are file URIs; the last is a bare key that is looked up through the resolve
    // map.
    const wchar_t* textures[] = {a.c_str(), b.c_str(), L"maps/c.tif"};
    const std::uint32_t faces[] = {0, 1, 2};
    ASSERT_EQ(builder->resolveTextures(textures, 3, faces, 3, map.get()), gnr::STATUS_OK);
    codecstest::Owned<const gnr::InitialShape> shape(builder->createInitialShape(&status));
    ASSERT_EQ(status, gnr::STATUS_OK);
    // The cast to a reference throws if the shape is of another type, which fails the test.
    const auto& shapeExt = dynamic_cast<const gnrx::InitialShape&>(*shape);
    EXPECT_EQ(shapeExt.getWarnings(), L"");
    const auto& mesh = *shapeExt.getGeometry()->getMeshes().at(0);
    // One material per face is expected; this must hold before the loop indexes up to 2.
    ASSERT_EQ(mesh.getMaterials().size(), 3u);
    struct Expected {
        std::uint32_t width, height;
        gnrx::Texture::PixelFormat format;
    };
    const Expected expected[] = {
        {9, 4, gnrx::Texture::RGB8}, {5, 7, gnrx::Texture::GREY8}, {6, 3, gnrx::Texture::FLOAT32}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& layers = mesh.getMaterials()[i]->diffuseMap();
        ASSERT_FALSE(layers.empty()) << i;
        const auto& texture = layers.front();
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(texture->getWidth(), expected[i].width) << i;
        EXPECT_EQ(texture->getHeight(), expected[i].height) << i;
        EXPECT_EQ(texture->getFormat(), expected[i].format) << i;
    }
}

} // namespace
