/*
 * Checks the built-in geometries and textures that BuiltinAssets makes from names in "builtin:"
 * URIs: which names count, what the meshes and pictures contain, which errors come out and how
 * large the caches may grow. The small helpers at the top turn a name into a URI, unwrap the core
 * mesh and catch an exception's message. The caches live as long as the process and are shared by
 * the tests, so several tests use names that no other test asks for, and the one that fills the
 * texture cache has to stay last.
 */
#include "assets/BuiltinAssets.h"
#include "assets/GeometryConverter.h"
#include "extgeometry/GeometryImpl.h"
#include "shape/DefaultGeometry.h"
#include "texture/TextureImpl.h"

#include "gnrtest/BuiltinGeometrySeam.h"
#include "gnrtest/TestGeometry.h"

#include "gnrx/URIUtils.h"
#include "util/BuiltinMaterialKeys.h"
#include "util/Geometry.h"
#include "util/MaterialRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using core::BuiltinAssets;

gnrx::URIPtr builtin(const std::wstring& name) {
    return gnrx::URIUtils::createBuiltinURI(name);
}

const util::Geometry& coreOf(const std::shared_ptr<gnrx::Geometry>& geometry) {
    // Holds the geometry alive behind the returned reference. The next call on the same thread
    // replaces it, so an older reference stays valid only while something else owns its geometry.
    // The cast throws std::bad_cast for content that is not a GeometryImpl.
    static thread_local util::GeometryPtr kept;
    kept = dynamic_cast<const core::GeometryImpl&>(*geometry).getCoreGeometry(nullptr);
    return *kept;
}

const util::Mesh& meshOf(const std::shared_ptr<gnrx::Geometry>& geometry) {
    const util::Geometry& core = coreOf(geometry);
    // Does not stop the test on a mismatch; the first mesh is returned either way.
    EXPECT_EQ(core.getMeshCount(), 1u);
    return core.getMesh(0);
}

// The message of what f throws as E, or "" when it throws nothing of that type.
template <typename E, typename F> std::string messageOf(F f) {
    // An exception of another type is not caught here and fails the calling test, so a matching
    // text proves the type as well.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "";
}

// A name that isBuiltinGeometry rejects gets the cube from getBuiltinGeometry, so in the table a
// row is either built in or the cube, and "cube" itself is both.
TEST(BuiltinGeometry, NamesAnswerBothFunctionsAlike) {
    const auto cube = BuiltinAssets::getBuiltinGeometry(builtin(L"cube"));
    struct Case {
        std::wstring path;
        bool builtinGeometry;
        bool isCube;
    };
    // Rejected rows show the limits of the pattern: "cylinder_2" has too few sides, "sphere_8"
    // lacks its second count, "sphere_2_4" and "sphere_8_1" each have one count too low, and
    // "cylinder_12a" has a letter after the number.
    const Case cases[] = {
        {L"cube", true, true},        {L"cube:notex", true, false},   {L"quad_xy", true, false},
        {L"quad_yz", true, false},    {L"quad_zx", true, false},      {L"disk_xy_5", true, false},
        {L"cylinder_2", false, true}, {L"sphere_8_4", true, false},   {L"sphere_8", false, true},
        {L"sphere_2_4", false, true}, {L"sphere_8_1", false, true},   {L"cylinder_12a", false, true},
        {L"point", true, false},      {L"unknownasset", true, false}, {L"donut", true, false},
        {L"cone_5", true, false},     {L"disk_yz_3", true, false},    {L"nothing", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(BuiltinAssets::isBuiltinGeometry(builtin(c.path)), c.builtinGeometry);
        const auto geometry = BuiltinAssets::getBuiltinGeometry(builtin(c.path));
        EXPECT_EQ(geometry == cube, c.isCube);
        // Asking again gives the same object, so geometries can be compared by pointer.
        EXPECT_EQ(BuiltinAssets::getBuiltinGeometry(builtin(c.path)), geometry);
    }
    // The scheme decides, not the last part of the path: a file called "cube" is not a built-in.
    const auto file = gnrx::URI::create(L"file:/tmp/cube");
    EXPECT_FALSE(BuiltinAssets::isBuiltinGeometry(file));
    EXPECT_EQ(BuiltinAssets::getBuiltinGeometry(file), cube);

    // A count that does not start with a digit is an error rather than an unknown name, because
    // the number conversion itself throws. "12a" above differs: the conversion reads 12 and stops.
    for (const wchar_t* path : {L"cylinder_", L"sphere_x_4", L"sphere_8_"}) {
        EXPECT_EQ(messageOf<std::invalid_argument>([&] { BuiltinAssets::isBuiltinGeometry(builtin(path)); }),
                  "invalid stoull argument");
        EXPECT_EQ(messageOf<std::invalid_argument>([&] { BuiltinAssets::getBuiltinGeometry(builtin(path)); }),
                  "invalid stoull argument");
    }
    // Twenty nines exceed the largest 64-bit value, 18446744073709551615, so the conversion throws
    // before the limit on counts is looked at.
    EXPECT_EQ(
        messageOf<std::out_of_range>([] { BuiltinAssets::getBuiltinGeometry(builtin(L"cone_99999999999999999999")); }),
        "stoull argument out of range");
}

TEST(BuiltinGeometry, MeshesOfTheFixedNames) {
    const util::Mesh& cube = meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"cube")));
    EXPECT_EQ(cube.name, "builtin:cube");
    // Four texture coordinates serve all six faces; the last face uses the same indices 0 to 3.
    EXPECT_EQ(cube.uvSets[0].size(), 4u);
    EXPECT_EQ(cube.faces[2].normal, (util::Vector3f{0, 0, 1}));
    EXPECT_EQ(cube.faces[5].uvIndices[0], (std::vector<std::uint32_t>{0, 1, 2, 3}));

    const util::Mesh& noTex = meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"cube:notex")));
    // This variant keeps the six faces and drops the texture coordinates.
    EXPECT_TRUE(noTex.uvSets[0].empty());
    EXPECT_EQ(noTex.faces.size(), 6u);
    EXPECT_EQ(noTex.name, "builtin:cube:notex");

    const util::Mesh& xy = meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"quad_xy")));
    // The name gives the plane, so the remaining axis must be zero, within a small tolerance for
    // rounding.
    for (const auto& v : xy.vertices)
        EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    const util::Mesh& yz = meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"quad_yz")));
    for (const auto& v : yz.vertices)
        EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    const util::Mesh& disk = meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"disk_xy_5")));
    // Five vertices for five corners: the disk has no extra vertex at its centre.
    EXPECT_EQ(disk.vertices.size(), 5u);
    EXPECT_EQ(disk.name, "builtin:disk_xy_5");
    for (const auto& v : disk.vertices)
        EXPECT_NEAR(v.z, 0.0f, 1e-6f);

    // A mesh without faces; its single vertex is carried by a point entry with an upward normal.
    const util::Mesh& point = meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"point")));
    EXPECT_EQ(point.vertices.size(), 1u);
    EXPECT_TRUE(point.faces.empty());
    ASSERT_EQ(point.points.size(), 1u);
    EXPECT_EQ(point.points[0].normal, (util::Vector3f{0, 1, 0}));

    const util::Mesh& unknown = meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"unknownasset")));
    EXPECT_EQ(unknown.name, "builtin:unknownasset");
    EXPECT_EQ(unknown.faces.size(), 6u);
    EXPECT_EQ(unknown.uvSets[0].size(), 4u);
    // Looks up the shader key under which the material stores its diffuse map.
    const std::uint64_t diffuse =
        util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(util::BuiltinMaterialKeys::DIFFUSE_MAP)];
    const std::shared_ptr<const util::Texture> texture = unknown.material.getTexture(diffuse, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getName(), L"builtin:unknownasset.png");
    // The material refers to the very texture object that getBuiltinTexture serves, not to a copy
    // with equal pixels.
    EXPECT_EQ(texture,
              dynamic_cast<const core::TextureImpl&>(*BuiltinAssets::getBuiltinTexture(builtin(L"unknownasset.png")))
                  .getCoreTexture());
}

// The part after "?" does not count towards a geometry's name, so both requests share one object,
// which keeps the URI of whoever came first. This holds only if no earlier test asks for
// "cylinder_16".
TEST(BuiltinGeometry, CountedNamesKeepTheFirstRequest) {
    const auto first = gnrx::URI::create(L"builtin:cylinder_16?v=1");
    const auto geometry = BuiltinAssets::getBuiltinGeometry(first);
    EXPECT_EQ(BuiltinAssets::getBuiltinGeometry(builtin(L"cylinder_16")), geometry);
    EXPECT_EQ(geometry->getURI(), first);
    EXPECT_EQ(meshOf(geometry).name, "builtin:cylinder_16?v=1");
    EXPECT_EQ(coreOf(geometry).getName(), "builtin:cylinder_16?v=1");
}

TEST(BuiltinGeometry, TheCubeIsTheDefaultShapeGeometryUnderItsOwnURI) {
    // Whatever the process asked for first, the cube keeps its own URI.
    BuiltinAssets::getBuiltinGeometry(builtin(L"donut"));
    const auto cube = BuiltinAssets::getBuiltinGeometry(builtin(L"cube"));
    EXPECT_EQ(cube->getURI()->getText(), L"builtin:cube");
    EXPECT_EQ(coreOf(cube).getName(), "builtin:cube");
    // Compares addresses: the built-in cube and the default shape share one core geometry.
    EXPECT_EQ(&coreOf(cube), core::defaultShapeGeometry().get());
    core::GeometryConverter converter;
    // Converting the default shape geometry leads back to the built-in object instead of wrapping
    // it a second time.
    EXPECT_EQ(converter.getGeometry(core::defaultShapeGeometry()), cube);
    EXPECT_EQ(meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"donut"))).name, "builtin:donut");
}

// A registered geometry takes precedence over a real built-in ("cube") and adds a name that
// otherwise does not exist ("tree").
TEST(BuiltinGeometry, TestRegistrationsAnswerFirst) {
    const auto own = std::make_shared<gnrtest::TestGeometry>(builtin(L"cube"));
    gnrtest::registerBuiltinGeometry(L"cube", own);
    gnrtest::registerBuiltinGeometry(L"tree", own);
    EXPECT_EQ(BuiltinAssets::getBuiltinGeometry(builtin(L"cube")), own);
    EXPECT_TRUE(BuiltinAssets::isBuiltinGeometry(builtin(L"tree")));
    // Registrations outlast the test unless cleared; a leftover "cube" would be served to the
    // tests that follow.
    gnrtest::clearBuiltinGeometries();
    EXPECT_NE(BuiltinAssets::getBuiltinGeometry(builtin(L"cube")), own);
    EXPECT_FALSE(BuiltinAssets::isBuiltinGeometry(builtin(L"tree")));
}

TEST(BuiltinGeometry, CountsAreBounded) {
    // The limit is inclusive: 1024 sides are accepted and give two rings of 1024 vertices, 2048 in
    // all.
    EXPECT_EQ(meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"cylinder_1024"))).vertices.size(), 2048u);
    struct Refusal {
        std::wstring path;
        std::string message;
    };
    // For "cone_-1" the conversion accepts the minus sign and wraps round to the largest 64-bit
    // value, which the message then shows. For "sphere_300_300" both counts are within 1024, but
    // 300 times 300 is 90000 faces, above the separate limit of 65536.
    const Refusal refusals[] = {
        {L"cylinder_1025", "BuiltinAssets: the count 1025 in 'cylinder_1025' is above 1024."},
        {L"cone_-1", "BuiltinAssets: the count 18446744073709551615 in 'cone_-1' is above 1024."},
        {L"disk_xy_5000", "BuiltinAssets: the count 5000 in 'disk_xy_5000' is above 1024."},
        {L"sphere_1025_2", "BuiltinAssets: the count 1025 in 'sphere_1025_2' is above 1024."},
        {L"sphere_300_300", "BuiltinAssets: the sphere 'sphere_300_300' would have 90000 faces, more than 65536."},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(messageOf<std::out_of_range>([&] { BuiltinAssets::isBuiltinGeometry(builtin(r.path)); }), r.message);
        EXPECT_EQ(messageOf<std::out_of_range>([&] { BuiltinAssets::getBuiltinGeometry(builtin(r.path)); }), r.message);
    }

    // Leaves room for 100 more vertices. The cone takes 41 and its tip, 42, so 58 remain; the
    // cylinder needs 2 times 40, which is 80, and is refused.
    gnrtest::leaveBuiltinVertices(100);
    const auto small = BuiltinAssets::getBuiltinGeometry(builtin(L"cone_41")); // 42 of the 100
    // A find result of 0 means that the message starts with this text; the total that follows
    // depends on what was made before and is not compared.
    EXPECT_EQ(messageOf<std::length_error>([] {
                  BuiltinAssets::getBuiltinGeometry(builtin(L"cylinder_40"));
              }).find("BuiltinAssets: 'cylinder_40' would take the built-in geometries above "),
              0u);
    EXPECT_EQ(BuiltinAssets::getBuiltinGeometry(builtin(L"cone_41")), small);
    // Zero lifts the squeeze rather than leaving no room: the 80 vertices refused above now fit.
    gnrtest::leaveBuiltinVertices(0);
    // Nothing was cached for the refusal: it is made now.
    EXPECT_EQ(meshOf(BuiltinAssets::getBuiltinGeometry(builtin(L"cylinder_40"))).vertices.size(), 80u);
}

TEST(BuiltinTexture, TableAndPictures) {
    const auto checker = BuiltinAssets::getBuiltinTexture(builtin(L"default"));
    EXPECT_EQ(checker->getWidth(), 128u);
    EXPECT_EQ(checker->getHeight(), 128u);
    EXPECT_EQ(checker->getFormat(), gnrx::Texture::RGB8);
    const std::uint8_t* p = checker->getBuffer();
    // Rows follow each other without padding at three bytes a pixel, so at width 128 pixel (8, 0)
    // starts at byte 24 and pixel (0, 8) at byte 3072.
    auto at = [](const std::uint8_t* pixels, int width, int x, int y) { return pixels + (y * width + x) * 3; };
    // Samples of the checker pattern: moving 8 pixels along one axis turns black to white, moving
    // 8 along both gives black again.
    EXPECT_EQ(at(p, 128, 0, 0)[0], 0);
    EXPECT_EQ(at(p, 128, 8, 8)[1], 0);
    EXPECT_EQ(at(p, 128, 8, 0)[2], 255);
    EXPECT_EQ(at(p, 128, 0, 8)[0], 255);

    for (const wchar_t* name : {L"unknowntexture.png", L"unknownasset.png", L"uvtest.png"}) {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        const auto texture = BuiltinAssets::getBuiltinTexture(builtin(name));
        ASSERT_EQ(texture->getWidth(), 256u);
        ASSERT_EQ(texture->getHeight(), 256u);
        ASSERT_EQ(texture->getFormat(), gnrx::Texture::RGB8);
        const std::uint8_t* px = texture->getBuffer();
        const bool black = std::wstring(name) == L"unknownasset.png";
        using Colour = std::array<int, 3>;
        // "unknownasset.png" has a black frame all round; the other two pictures have a different
        // frame colour in each corner.
        auto frame = [](bool black, Colour quarter) { return black ? Colour{0, 0, 0} : quarter; };
        auto colour = [&](int x, int y) {
            const std::uint8_t* c = at(px, 256, x, y);
            return Colour{c[0], c[1], c[2]};
        };
        EXPECT_EQ(colour(0, 0), frame(black, Colour{128, 255, 0}));
        EXPECT_EQ(colour(255, 0), frame(black, Colour{0, 255, 255}));
        EXPECT_EQ(colour(0, 255), frame(black, Colour{128, 0, 255}));
        EXPECT_EQ(colour(255, 255), frame(black, Colour{255, 0, 0}));
        EXPECT_EQ(colour(10, 128), (Colour{255, 255, 255}));
        // Counts black pixels inside the frame, in 240 by 240 pixels. More than 100 shows that
        // something is drawn there without fixing its shape.
        int blackInside = 0;
        for (int y = 8; y < 248; ++y) {
            for (int x = 8; x < 248; ++x)
                blackInside += colour(x, y) == Colour{0, 0, 0};
        }
        EXPECT_GT(blackInside, 100);
    }
}

// Textures are cached under the whole URI text, unlike geometries: "default?x" becomes a second
// object with the same pixels.
TEST(BuiltinTexture, OneObjectPerURIText) {
    const auto one = BuiltinAssets::getBuiltinTexture(builtin(L"default"));
    EXPECT_EQ(BuiltinAssets::getBuiltinTexture(builtin(L"default")), one);
    const auto other = BuiltinAssets::getBuiltinTexture(gnrx::URI::create(L"builtin:default?x"));
    EXPECT_NE(other, one);
    EXPECT_EQ(std::memcmp(other->getBuffer(), one->getBuffer(), other->getBufferSize()), 0);
    EXPECT_EQ(BuiltinAssets::getTextureCache().count(L"builtin:default?x"), 1u);
    EXPECT_EQ(BuiltinAssets::getUnknownTextureURI()->getText(), L"builtin:unknowntexture.png");
    EXPECT_EQ(BuiltinAssets::getUnknownAssetURI()->getText(), L"builtin:unknownasset");
    // Comparing addresses shows that the function returns a reference to one lasting object, not a
    // new URI per call.
    EXPECT_EQ(&BuiltinAssets::getUnknownAssetURI(), &BuiltinAssets::getUnknownAssetURI());
}

// Unlike an unknown geometry name, which falls back to the cube, an unknown texture throws;
// findBuiltinTexture answers null instead.
TEST(BuiltinTexture, IllegalURIs) {
    EXPECT_EQ(messageOf<std::runtime_error>([] { BuiltinAssets::getBuiltinTexture(builtin(L"nothing.png")); }),
              "BuiltinAssets::getBuiltinTexture: illegal URI 'builtin:nothing.png'.");
    EXPECT_EQ(
        messageOf<std::runtime_error>([] { BuiltinAssets::getBuiltinTexture(gnrx::URI::create(L"file:/default")); }),
        "BuiltinAssets::getBuiltinTexture: illegal URI 'file:/default'.");
    EXPECT_EQ(BuiltinAssets::findBuiltinTexture(gnrx::URI::create(L"file:/default")), nullptr);
    // Checks that this size is refused with some message, leaving the wording open.
    EXPECT_EQ(messageOf<std::invalid_argument>([] { BuiltinAssets::makeCheckerboard(24, 16, 3); }).empty(), false);
}

TEST(BuiltinAssetsConcurrency, OneObjectPerNewAsset) {
    // Each thread writes its own slot, so the vectors need no lock; they are read after the joins.
    std::vector<std::shared_ptr<gnrx::Geometry>> geometries(8);
    std::vector<std::shared_ptr<gnrx::Texture>> textures(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while threads are running.
        threads.emplace_back([&, i] {
            // Neither this name nor the "?threads" text is used by another test, so the threads
            // really compete to make the object first.
            geometries[i] = BuiltinAssets::getBuiltinGeometry(builtin(L"sphere_9_7"));
            textures[i] = BuiltinAssets::getBuiltinTexture(gnrx::URI::create(L"builtin:uvtest.png?threads"));
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 1; i < 8; ++i) {
        EXPECT_EQ(geometries[i], geometries[0]);
        EXPECT_EQ(textures[i], textures[0]);
    }
}

// Fills the texture cache: keep it last, tests after it could make no new texture.
TEST(BuiltinTextureLimit, AtMost256URITexts) {
    // Fetched before the cache is full, to be asked for again at the end.
    const auto cached = BuiltinAssets::getBuiltinTexture(builtin(L"default"));
    std::size_t i = 0;
    // Earlier tests have already left entries, so the loop fills up to the limit instead of adding
    // a fixed number; each new number makes a new URI text.
    while (BuiltinAssets::getTextureCache().size() < 256)
        BuiltinAssets::getBuiltinTexture(gnrx::URI::create(L"builtin:default?" + std::to_wstring(i++)));
    EXPECT_EQ(messageOf<std::length_error>(
                  [] { BuiltinAssets::getBuiltinTexture(gnrx::URI::create(L"builtin:default?one-more")); }),
              "BuiltinAssets: more than 256 built-in texture URIs.");
    // The refused request left nothing behind in the cache.
    EXPECT_EQ(BuiltinAssets::getTextureCache().size(), 256u);
    EXPECT_EQ(BuiltinAssets::getBuiltinTexture(builtin(L"default")), cached); // cached ones still served
}

} // namespace
