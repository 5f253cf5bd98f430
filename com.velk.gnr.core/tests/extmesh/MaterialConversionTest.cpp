/*
 * Builds small meshes with gnrx::MeshBuilder, passes them to
 * core::GeometryImpl::convertToCoreGeometry and checks the util::Material, the exception or the
 * warning text that comes back. The helpers form a chain: key turns a slot into the number that
 * util::Material stores values under, withColourMap uses it to prepare a material, and triangle
 * puts a material on a mesh of one face. Each test builds its own input, so the tests can run in
 * any order.
 */
#include "ExtGeometrySupport.h"

#include "gnrtest/LogRecorder.h"
#include "gnrtest/StubMaterial.h"
#include "material/MaterialImpl.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::uint64_t key(util::BuiltinMaterialKeys::Slot slot) {
    return util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(slot)];
}

// A material whose colour map is a 1 x 1 texture of the given pixel format.
std::shared_ptr<gnrx::Material> withColourMap(std::int32_t format) {
    util::Material core = dynamic_cast<const core::MaterialImpl&>(*exttest::material()).getCoreMaterial();
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[4]{1, 2, 3, 4});
    auto texture = std::make_shared<util::SimpleTexture>(L"tex", 1, 1, format, std::move(pixels));
    core.setValue(key(util::BuiltinMaterialKeys::DIFFUSE_MAP), 0, texture, L"file:/tex.png");
    // The variable core does not hide the namespace core here, because a name before :: is looked
    // up among namespaces and types only.
    return std::make_shared<core::MaterialImpl>(core);
}

std::shared_ptr<gnrx::Mesh> triangle(const std::shared_ptr<gnrx::Material>& m) {
    gnrx::MeshBuilder b;
    b.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Corner order 0, 2, 1 runs (0,0,0), (0,0,1), (1,0,0), which gives a normal along +y by the
    // right-hand rule.
    b.addFace({0, 2, 1}, {}, 0, {}, {});
    b.addMaterial(m);
    return b.createSharedAndReset();
}

TEST(GeometryConversion, ColourMapWithAlphaBecomesTheOpacityMap) {
    const struct {
        std::int32_t format;
        bool copied;
    } cases[] = {{1, false}, {3, false}, {4, true}, {5, true}};
    for (const auto& c : cases) {
        const auto core = core::GeometryImpl::convertToCoreGeometry(L"g", {triangle(withColourMap(c.format))}, nullptr,
                                                                    nullptr, nullptr);
        const util::Material& m = core->getMesh(0).material;
        const auto opacity = m.getTexture(key(util::BuiltinMaterialKeys::OPACITY_MAP), 0);
        // A null opacity and a texture that is not valid both count as not copied; the null test
        // has to come first.
        EXPECT_EQ(opacity && opacity->isValid(), c.copied) << c.format;
        if (c.copied) {
            EXPECT_EQ(opacity, m.getTexture(key(util::BuiltinMaterialKeys::DIFFUSE_MAP), 0));
            std::size_t count = 0;
            const std::wstring* uris = m.getStrings(key(util::BuiltinMaterialKeys::OPACITY_MAP), &count);
            ASSERT_NE(uris, nullptr);
            EXPECT_EQ(uris[0], L"file:/tex.png");
        }
    }
}

TEST(GeometryConversion, MaterialsOfAnotherImplementationAreRefused) {
    // Built outside EXPECT_THROW, so that an exception from the builder cannot pass for the one
    // expected from the conversion.
    const auto mesh = triangle(std::make_shared<gnrtest::StubMaterial>());
    EXPECT_THROW(core::GeometryImpl::convertToCoreGeometry(L"g", {mesh}, nullptr, nullptr, nullptr),
                 std::invalid_argument);
}

TEST(GeometryConversion, HolesOfAnotherMaterialAndEmptiedMeshesAreReported) {
    gnrtest::ScopedLogRecorder log;
    gnrx::MeshBuilder b;
    b.setName(L"h");
    // Vertices 0 to 3 are a square of side 4; 4 to 7 are a square of side 2 inside it, wound the
    // other way round.
    b.addVertexCoords(std::vector<double>{0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0, 1, 0, 1, 3, 0, 1, 3, 0, 3, 1, 0, 3});
    b.addMaterial(exttest::material(0.1));
    b.addMaterial(exttest::material(0.2));
    // Hole 1 names a face that is added only on the next line. Face 0 uses material 0 and face 1
    // material 1, which is the difference the warning reports.
    b.addFace({0, 1, 2, 3}, {1}, 0, {}, {});
    b.addFace({4, 5, 6, 7}, {}, 1, {}, {});
    std::wstring warnings;
    core::GeometryImpl::convertToCoreGeometry(L"g", {b.createSharedAndReset()}, nullptr, &warnings, nullptr);
    const std::wstring text =
        L"mesh 'h': face 0 has a hole 1 but materials differ. Can lead to incorrect hole handling.\n";
    EXPECT_NE(warnings.find(text), std::wstring::npos);
    EXPECT_FALSE(log.lines(gnr::LOG_WARNING).empty());

    // A mesh that collapses to nothing beside one that stays.
    gnrx::MeshBuilder d;
    d.setName(L"dot");
    // All three corners lie on one point, so the triangle has no area.
    d.addVertexCoords(std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0});
    d.addFace({0, 1, 2}, {}, 0, {}, {});
    std::wstring dropped;
    const auto core = core::GeometryImpl::convertToCoreGeometry(
        L"g", {d.createSharedAndReset(), triangle(exttest::material())}, nullptr, &dropped, nullptr);
    EXPECT_EQ(core->getMeshCount(), 1u);
    EXPECT_NE(dropped.find(L"\nmesh 'dot' does not contain any"), std::wstring::npos) << dropped;
}

} // namespace
