// The decoder over hand-written layers: which prims become meshes, where their points land, the
// warnings of what is skipped and the errors that end a decode.
#include "USDTestSupport.h"

#include "decoder/USDDecoder.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"

#include "usdl/UsdcWriter.h"
#include "usdl/ZipFileWriter.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

using Meshes = std::vector<std::shared_ptr<gnrx::Mesh>>;

// The outcome of one decode as plain values. The meshes stay empty when an exception ended the
// decode, while the warnings are kept in either case because the decoder writes straight into this
// member.
struct Decoded {
    Meshes meshes;
    std::wstring warnings;
    std::string error; // empty: decoded
};

// Feeds the text to a fresh decoder through an in-memory stream, with the key taking the place of
// a file name. An exception is caught and becomes the error text, so a case that expects a failure
// compares strings and needs no try block of its own.
Decoded decodeText(const std::string& text, const std::wstring& key = L"scene.usda") {
    usdtest::ensureRuntime();
    // Has to exist before the decoder runs: its entries are checked at the end, after a successful
    // decode as well as after one that threw.
    const usdtest::ScopedTempDirectory tmp;
    Decoded decoded;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::istringstream in(text, std::ios_base::in | std::ios_base::binary);
    USDDecoder decoder;
    try {
        decoder.decode(results, in, nullptr, key, nullptr, decoded.warnings);
        EXPECT_EQ(results.size(), 1u);
        // On an empty result list at() throws, and the catch below turns that into an error text,
        // so the test fails instead of reading outside the vector.
        const auto geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0));
        EXPECT_NE(geometry, nullptr);
        decoded.meshes = geometry->getMeshes();
    } catch (const std::exception& e) {
        decoded.error = e.what();
        // A decode that throws must not leave partial content behind in the caller's list.
        EXPECT_TRUE(results.empty());
    }
    EXPECT_TRUE(tmp.entries().empty()) << "temporary files left";
    return decoded;
}

// The mesh gives a pointer to a face's first index and the count separately. Copying them into a
// vector allows a comparison with ==, which also covers the order and therefore the winding.
std::vector<std::uint32_t> faceOf(const gnrx::Mesh& mesh, std::uint32_t face) {
    const std::uint32_t* indices = mesh.getFaceVertexIndices(face);
    return std::vector<std::uint32_t>(indices, indices + mesh.getFaceVertexCount(face));
}

// Coordinates lie flat as x, y, z per vertex, so vertex 2 is read from elements 6, 7 and 8. A
// vertex the mesh does not have makes at() throw.
std::array<double, 3> point(const gnrx::Mesh& mesh, std::size_t vertex) {
    const std::vector<double>& c = mesh.getVertexCoords();
    return {c.at(vertex * 3), c.at(vertex * 3 + 1), c.at(vertex * 3 + 2)};
}

// Lowest and highest x, y, z of the mesh's points.
std::array<double, 6> boundsOf(const gnrx::Mesh& mesh) {
    // The box starts inverted, lowest at the largest double and highest at the smallest, so the
    // first point replaces all six values. A mesh without points would keep this inverted box.
    std::array<double, 6> b = {std::numeric_limits<double>::max(),    std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::max(),    std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    const std::vector<double>& c = mesh.getVertexCoords();
    for (std::size_t i = 0; i < c.size(); ++i) {
        // The remainder picks the axis: element 7 is the y of vertex 2, 7 % 3 is 1, so it can
        // change b[1] and b[4].
        b[i % 3] = std::min(b[i % 3], c[i]);
        b[3 + i % 3] = std::max(b[3 + i % 3], c[i]);
    }
    return b;
}

// Compares within a tolerance, since the expected points result from a unit scale and an axis
// change in floating point.
void expectNear(const std::array<double, 3>& actual, const std::array<double, 3>& expected) {
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "component " << i;
}

// The default metadata states metres and Y up, so authored coordinates arrive unchanged. A case
// that passes its own metadata replaces both entries: with only upAxis given, USD's default of
// 0.01 metres per unit applies, and a cube reaching to 1 ends at 0.01.
std::string header(const std::string& metadata = "metersPerUnit = 1\n    upAxis = \"Y\"") {
    return "#usda 1.0\n(\n    " + metadata + "\n)\n";
}

// A unit square in the plane z = 0, wound counterclockwise seen from +z. The extra text is placed
// inside the prim's braces after the topology and has to end with a line break. The result is a
// complete prim, so it can stand at the root or be nested in another prim's body.
std::string quad(const std::string& name, const std::string& extra = "") {
    return "def Mesh \"" + name +
           "\"\n{\n    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
           "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n" +
           extra + "}\n";
}

TEST(USDDecoder, PrimsMeshesAndErrors) {
    const std::string noGeometry = "No decodable geometry contained in this file.";
    // One layer with its expected outcome. An empty error means that the decode must succeed, and
    // only such cases are repeated as crate files. The check looks into the meshes and may be null
    // where their number says enough.
    struct Case {
        std::string name;
        std::string text;
        std::wstring key;
        std::string error;
        std::wstring warnings;
        std::size_t meshes;
        std::function<void(const Meshes&)> check;
    };
    // The cases separate three ways of leaving a prim out: a mesh with empty counts vanishes
    // silently, one whose points exist only as time samples is named in a warning, and a point
    // instancer is warned about while the meshes below it are not decoded. If nothing is left
    // after that, the decode ends with the error, and the warning is still reported.
    const std::vector<Case> cases = {
        {"point instancer only", header() + "def PointInstancer \"inst\"\n{\n" + quad("proto") + "}\n", L"scene.usda",
         noGeometry, L"USD point instancer nodes are not supported (/inst)", 0, nullptr},
        {"empty counts skipped silently",
         header() +
             "def Mesh \"empty\"\n{\n    point3f[] points = [(0, 0, 0)]\n    int[] faceVertexCounts = []\n"
             "    int[] faceVertexIndices = [0]\n}\n" +
             quad("q"),
         L"scene.usda", "", L"", 1, nullptr},
        {"points only as time samples",
         header() +
             "def Mesh \"timed\"\n{\n    point3f[] points.timeSamples = {\n        1: [(0, 0, 0), (1, 0, 0), "
             "(1, 1, 0)],\n    }\n    int[] faceVertexCounts = [3]\n    int[] faceVertexIndices = [0, 1, 2]\n}\n" +
             quad("q"),
         L"scene.usda", "", L"ignored invalid mesh at /timed", 1, nullptr},
        {"left-handed and right-handed quads",
         header() + quad("left", "    uniform token orientation = \"leftHanded\"\n") + quad("right"), L"scene.usda", "",
         L"", 2,
         [](const Meshes& m) {
             // Meshes come in the order of the prims in the layer, so index 0 is the left-handed
             // quad. Its face is reversed from 0, 1, 2, 3 to 3, 2, 1, 0, which gives both quads
             // the same handedness in the result.
             EXPECT_EQ(m[0]->getName(), L"/left");
             EXPECT_EQ(faceOf(*m[0], 0), (std::vector<std::uint32_t>{3, 2, 1, 0}));
             EXPECT_EQ(faceOf(*m[1], 0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
         }},
        {"Z up in centimetres",
         header("upAxis = \"Z\"") +
             "def Mesh \"m\"\n{\n    point3f[] points = [(0, 0, 100), (0, 100, 0), (100, 0, 0)]\n"
             "    int[] faceVertexCounts = [3]\n    int[] faceVertexIndices = [0, 1, 2]\n}\n",
         L"scene.usda", "", L"", 1,
         [](const Meshes& m) {
             // With Z up, a point (x, y, z) becomes (x, z, -y), here also scaled by 0.01 because
             // metersPerUnit is not authored. So (0, 0, 100) lands at (0, 1, 0), and (0, 100, 0)
             // at (0, 0, -1).
             expectNear(point(*m[0], 0), {0, 1, 0});
             expectNear(point(*m[0], 1), {0, 0, -1});
             expectNear(point(*m[0], 2), {1, 0, 0});
         }},
        {"cubes of unauthored size and of size 4 moved by 10",
         header() + "def Cube \"unit\"\n{\n}\ndef Xform \"moved\"\n{\n    double3 xformOp:translate = (10, 0, 0)\n"
                    "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n    def Cube \"big\"\n    {\n"
                    "        double size = 4\n    }\n}\n",
         L"scene.usda", "", L"", 2,
         [](const Meshes& m) {
             const std::array<double, 6> unit = boundsOf(*m[0]);
             const std::array<double, 6> big = boundsOf(*m[1]);
             for (std::size_t i = 0; i < 3; ++i) {
                 // USD's default cube size is 2, centred on the origin, hence -1 to 1 on each
                 // axis.
                 EXPECT_NEAR(unit[i], -1.0, 1e-9);
                 EXPECT_NEAR(unit[3 + i], 1.0, 1e-9);
             }
             // Size 4 spans -2 to 2, and the parent's translation by 10 moves that to 8 to 12 in
             // x.
             EXPECT_NEAR(big[0], 8.0, 1e-9);
             EXPECT_NEAR(big[3], 12.0, 1e-9);
             EXPECT_EQ(m[0]->getFaceCount(), 6u);
             EXPECT_EQ(m[0]->getFaceVertexNormalCount(0), 4u);
         }},
        {"cube in centimetres", header("upAxis = \"Y\"") + "def Cube \"unit\"\n{\n}\n", L"scene.usda", "", L"", 1,
         [](const Meshes& m) { EXPECT_NEAR(boundsOf(*m[0])[3], 0.01, 1e-9); }},
        {"an instanceable prim referenced three times",
         header() + "class \"Proto\"\n{\n" + quad("q") + "}\n" +
             [] {
                 // Writes the prims i0, i1 and i2, which all reference the same class and are
                 // translated by 0, 5 and 10 in x. The class itself is abstract and adds no mesh,
                 // so three meshes remain.
                 std::string prims;
                 for (int i = 0; i < 3; ++i)
                     prims += "def Xform \"i" + std::to_string(i) +
                              "\" (\n    instanceable = true\n    references = "
                              "</Proto>\n)\n{\n    double3 xformOp:translate = (" +
                              std::to_string(i * 5) +
                              ", 0, 0)\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
                 return prims;
             }(),
         L"scene.usda", "", L"", 3,
         [](const Meshes& m) {
             // The quad starts at x = 0, so the lowest x of each mesh is the translation of its
             // own instance. Instances sharing one mesh without their transforms would all report
             // 0.
             for (std::size_t i = 0; i < 3; ++i)
                 EXPECT_NEAR(boundsOf(*m[i])[0], 5.0 * static_cast<double>(i), 1e-9);
         }},
        {"below a point instancer skipped, below a mesh decoded, invisible decoded",
         header() + "def PointInstancer \"inst\"\n{\n" + quad("hidden") + "}\n" +
             "def Mesh \"outer\"\n{\n    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]\n"
             "    int[] faceVertexCounts = [3]\n    int[] faceVertexIndices = [0, 1, 2]\n" +
             quad("inner") + "}\n" + quad("invisible", "    token visibility = \"invisible\"\n"),
         L"scene.usda", "", L"USD point instancer nodes are not supported (/inst)", 3,
         [](const Meshes& m) {
             // A parent comes before its child, and both before the next root prim. The quad below
             // the instancer appears nowhere in the list.
             EXPECT_EQ(m[0]->getName(), L"/outer");
             EXPECT_EQ(m[1]->getName(), L"/outer/inner");
             EXPECT_EQ(m[2]->getName(), L"/invisible");
         }},
        {"text named .usdc", header() + quad("q"), L"scene.usdc", "", L"", 1, nullptr},
        {"a corrupt crate file in a .usd", "PXR-USDC" + std::string(80, '\0'), L"scene.usd",
         "USD decoder: failed to open file: scene.usd", L"", 0, nullptr},
        {"text in a .usd", header() + quad("q"), L"scene.usd", "", L"", 1, nullptr},
        {"not a layer", "garbage", L"scene.usda", "USD decoder: failed to open file: scene.usda", L"", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decodeText(c.text, c.key);
        EXPECT_EQ(decoded.error, c.error);
        EXPECT_EQ(decoded.warnings, c.warnings);
        // Stops the test on a wrong count, because the checks index into the meshes without
        // looking at the size.
        ASSERT_EQ(decoded.meshes.size(), c.meshes);
        if (c.check)
            c.check(decoded.meshes);
        // The same layer as a crate file, under each name: the same meshes and warnings.
        if (!c.error.empty())
            continue;
        // Parses the text and writes the same layer in the binary format. Error cases have left
        // the loop iteration by now, as some of them cannot be parsed at all.
        const std::string crate = usdl::writeUsdc(usdl::readUsda(c.text, "scene.usda"));
        // The content decides the format and not the extension, so crate bytes have to decode
        // under the .usda name too.
        for (const wchar_t* key : {L"scene.usdc", L"scene.usd", L"scene.usda"}) {
            SCOPED_TRACE(util::toOSNarrow(key));
            const Decoded again = decodeText(crate, key);
            EXPECT_EQ(again.error, "");
            EXPECT_EQ(again.warnings, c.warnings);
            ASSERT_EQ(again.meshes.size(), c.meshes);
            for (std::size_t i = 0; i < c.meshes; ++i) {
                EXPECT_EQ(again.meshes[i]->getName(), decoded.meshes[i]->getName());
                // Compared exactly and index by index: the binary form must lose no precision and
                // must keep the order of the prims.
                EXPECT_EQ(again.meshes[i]->getVertexCoords(), decoded.meshes[i]->getVertexCoords());
                EXPECT_EQ(again.meshes[i]->getFaceCount(), decoded.meshes[i]->getFaceCount());
            }
            if (c.check)
                c.check(again.meshes);
        }
    }
}

// A package decodes by its root layer's content: a crate root as a text root; a corrupt crate root
// is an error.
TEST(USDDecoder, PackagesByTheirRootLayer) {
    const usdtest::ScopedTempDirectory tmp;
    // Writes the bytes as a file, packs that file as the only member of a new package and returns
    // the package's bytes. The root's name is part of the package's file name, so a text root and
    // a crate root do not share one.
    const auto package = [&](const std::string& root, const std::string& bytes) {
        const std::filesystem::path folder = tmp.dir() / "parts";
        usdtest::writeFile(folder / root, bytes);
        const std::filesystem::path path = tmp.dir() / ("package-" + root + ".usdz");
        usdl::UsdZipFileWriter writer = usdl::UsdZipFileWriter::CreateNew(path.string());
        EXPECT_TRUE(writer);
        // The member is stored under its bare name instead of the path in the temporary folder.
        writer.AddFile((folder / root).string(), root);
        // The package is read back from disk afterwards, so it has to be saved first.
        EXPECT_TRUE(writer.Save());
        return usdtest::fileText(path);
    };
    const Decoded corrupt = decodeText(package("scene.usdc", "PXR-USDC" + std::string(80, '\0')), L"asset.usdz");
    // The error names the key the package was decoded under, not the member that could not be
    // read.
    EXPECT_EQ(corrupt.error, "USD decoder: failed to open file: asset.usdz");
    EXPECT_TRUE(corrupt.meshes.empty());
    const Decoded crate = decodeText(
        package("scene.usdc", usdl::writeUsdc(usdl::readUsda(header() + quad("q"), "scene.usda"))), L"asset.usdz");
    EXPECT_EQ(crate.error, "");
    EXPECT_EQ(crate.meshes.size(), 1u);
    const Decoded text = decodeText(package("scene.usda", header() + quad("q")), L"asset.usdz");
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(text.meshes.size(), 1u);
}

// Topology that would read outside an array: the mesh is skipped with its warning.
TEST(USDDecoder, InvalidTopologySkipsTheMesh) {
    const std::string points = "    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n";
    // Each row breaks one rule against four points. Counts of 4 and 3 need seven indices where
    // five are given, and index 4 lies one past the last point, 3.
    const struct {
        std::string name, counts, indices;
    } cases[] = {
        {"negative count", "[4, -1]", "[0, 1, 2, 3]"},
        {"counts beyond the indices", "[4, 3]", "[0, 1, 2, 3, 0]"},
        {"index beyond the points", "[4]", "[0, 1, 2, 4]"},
        {"negative index", "[3]", "[0, -1, 2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The good quad follows the bad mesh so that the decode still has geometry to return. The
        // bad mesh then shows up only in the warning, and the name check proves which of the two
        // survived.
        const Decoded decoded =
            decodeText(header() + "def Mesh \"bad\"\n{\n" + points + "    int[] faceVertexCounts = " + c.counts +
                       "\n    int[] faceVertexIndices = " + c.indices + "\n}\n" + quad("good"));
        EXPECT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.warnings, L"ignored invalid mesh at /bad");
        ASSERT_EQ(decoded.meshes.size(), 1u);
        EXPECT_EQ(decoded.meshes[0]->getName(), L"/good");
    }
}

} // namespace
