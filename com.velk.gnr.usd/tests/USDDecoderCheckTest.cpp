// The decoder against three.js: Y-up fixtures in metres with matrix transforms, references,
// instances and subsets, written for the usdcheck run (UsdCheck.*); three.js reads OpenUSD's
// flattening without `instanceable`, and the round trip (UsdCheckRoundTrip.*) compares
// its meshes and their world boxes with what the decoder reads of the fixtures themselves and of
// crate copies of them, and decodes a package of real OpenUSD's crate export of a fixture with materials.
#include "ObjExportSupport.h"
#include "USDTestSupport.h"

#include "decoder/USDDecoder.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrtest/KeptFolder.h"
#include "gnrtest/OwnedObject.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"

#include "usdl/UsdaReader.h"
#include "usdl/UsdcReader.h"
#include "usdl/UsdcWriter.h"
#include "usdl/ZipFileWriter.h"
#include "util/base/StringConversion.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using Box = std::array<double, 6>;

// The round trip looks for this folder under GNR_USDCHECK_OUTPUT, so the test that writes the
// fixtures and the one that reads them back must share this name.
const char* const FOLDER = "UsdCheck.DecoderFixtures";
// The version line has to come first in a text layer. The fixture lib/part.usda carries only that
// line, without units or axis.
const std::string HEADER = "#usda 1.0\n(\n    metersPerUnit = 1\n    upAxis = \"Y\"\n)\n";

// The transform takes effect only because xformOpOrder names it, since USD ignores an op that is
// not listed there. The rows follow USD's row vector convention, with the translation in the last
// row.
std::string matrix(const std::string& rows) {
    return "    matrix4d xformOp:transform = " + rows +
           "\n    uniform token[] xformOpOrder = [\"xformOp:transform\"]\n";
}

// A box-like mesh of two quads and a triangle (three faces, so subsets have something to split).
std::string mesh(const std::string& name, const std::string& extra = "") {
    // The counts 4, 4 and 3 add up to the 11 indices. The faces lie in the planes z = 0, y = 0 and
    // x = 0, and the bounds are 2 by 1 by 3, so swapped axes change the box. The extra text goes
    // inside the prim, before its closing brace.
    return "def Mesh \"" + name +
           "\"\n{\n    point3f[] points = [(0, 0, 0), (2, 0, 0), (2, 1, 0), (0, 1, 0), (0, 0, 3), (2, 0, 3)]\n"
           "    int[] faceVertexCounts = [4, 4, 3]\n"
           "    int[] faceVertexIndices = [0, 1, 2, 3, 0, 4, 5, 1, 0, 3, 4]\n" +
           extra + "}\n";
}

// A quarter turn about Y with scale 2 in X and Z, then a shift. The point (2, 1, 3) becomes (6, 1,
// -4) and, shifted, (11, 0, 3).
const std::string TURNED = "( (0, 0, -2, 0), (0, 1, 0, 0), (2, 0, 0, 0), (5, -1, 7, 1) )";
const std::string MOVED = "( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (-3, 4, 0.5, 1) )";
// A rotation about Z that keeps lengths, as 0.8 and 0.6 squared add up to 1. The point (2, 1, 0)
// goes to (2, 4, 3). The axes are no longer aligned, so a world box has to be taken from the
// transformed vertices.
const std::string TILTED = "( (0.8, 0.6, 0, 0), (-0.6, 0.8, 0, 0), (0, 0, 1, 0), (1, 2, 3, 1) )";

// The fixtures: file name, text and the meshes three.js is to load of each root.
struct Fixture {
    // The name may contain a folder. It serves as the path of the written file, as the key in the
    // resolve map and as the key in the check's JSON file, so all of these must agree.
    std::string name, text;
    int meshes; // 0: not a root
};

// Everything below one root prim: tinyusdz, which the check also runs, reads the first root only.
std::string world(const std::string& prims) {
    // Since the prims end up below this root, paths inside the fixtures have to start with /World.
    return HEADER + "def Xform \"World\"\n{\n" + prims + "}\n";
}

// The list is built anew with equal contents on each call, so the tests can use it independently
// of one another.
std::vector<Fixture> fixtures() {
    // The two subsets split the three faces without overlap: face 0, then faces 1 and 2. They do
    // not raise the mesh count, because a mesh with subsets is still counted as one.
    const std::string subsets =
        "    def GeomSubset \"front\"\n    {\n        uniform token elementType = \"face\"\n"
        "        uniform token familyName = \"materialBind\"\n        int[] indices = [0]\n    }\n"
        "    def GeomSubset \"rest\"\n    {\n        uniform token elementType = \"face\"\n"
        "        uniform token familyName = \"materialBind\"\n        int[] indices = [1, 2]\n    }\n";
    // The prototype is an ordinary prim in the world, so its own mesh counts along with the three
    // instances, which gives 4. Each instance's placement applies on top of the tilt that the part
    // itself carries.
    std::string instances = "def Xform \"Proto\"\n{\n" + mesh("part", matrix(TILTED)) + "}\n";
    const std::string placements[] = {TURNED, MOVED, TILTED};
    for (int i = 0; i < 3; ++i)
        instances += "def Xform \"i" + std::to_string(i) +
                     "\" (\n    instanceable = true\n    references = </World/Proto>\n)\n{\n" + matrix(placements[i]) +
                     "}\n";
    // In the references fixture the internal prim reaches the piece through two references. Its
    // own transform replaces the one it would take over from the external prim, because local
    // opinions are stronger than referenced ones, while the piece keeps its shift. Each of the two
    // prims yields one mesh.
    return {
        {"matrices.usda",
         world("def Xform \"outer\"\n{\n" + matrix(TURNED) + "    def Xform \"inner\"\n    {\n" + matrix(TILTED) +
               mesh("m") + "    }\n}\n" + mesh("plain", matrix(MOVED))),
         2},
        {"lib/part.usda", "#usda 1.0\ndef Xform \"Part\"\n{\n" + mesh("piece", matrix(MOVED)) + "}\n", 0},
        {"references.usda",
         world("def Xform \"external\" (\n    references = @lib/part.usda@</Part>\n)\n{\n" + matrix(TURNED) + "}\n" +
               "def Xform \"internal\" (\n    references = </World/external>\n)\n{\n" + matrix(TILTED) + "}\n"),
         2},
        {"instances.usda", world(instances), 4},
        {"subsets.usda",
         world("def Xform \"x\"\n{\n" + matrix(TILTED) + mesh("split", subsets) + "}\n" +
               mesh("whole", matrix(TURNED))),
         2},
    };
}

// The minima start at plus infinity and the maxima at minus infinity, so the first vertex replaces
// both. A mesh without vertices keeps this inverted box.
Box emptyBox() {
    const double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, inf, -inf, -inf, -inf};
}

Box boundsOf(const gnrx::Mesh& mesh) {
    Box b = emptyBox();
    const std::vector<double>& c = mesh.getVertexCoords();
    // The coordinates are a flat x, y, z sequence, so i % 3 is the axis. Index 4, the y of the
    // second vertex, updates elements 1 and 4 of the box.
    for (std::size_t i = 0; i < c.size(); ++i) {
        b[i % 3] = std::min(b[i % 3], c[i]);
        b[3 + i % 3] = std::max(b[3 + i % 3], c[i]);
    }
    return b;
}

// The decoder's meshes of the root, their boxes in order.
std::vector<Box> decodedBoxes(const fs::path& folder, const std::string& root) {
    // The export checks of the same run need the runtime with the plug-ins of the OBJ world.
    (void)objtest::World::get();
    usdtest::ensureRuntime();
    gnrtest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    // All fixtures are entered, not just the root, so that the reference to lib/part.usda leads to
    // the copy in the given folder. This lets the same root be decoded from the text set and from
    // the crate set.
    for (const Fixture& f : fixtures())
        EXPECT_EQ(builder->addEntry(util::fromOSNarrow(f.name).c_str(),
                                    (L"file:" + (folder / f.name).wstring()).c_str(), true),
                  gnr::STATUS_OK);
    const gnrtest::Owned<const gnr::ResolveMap> map(builder->createResolveMap());
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::ifstream in(folder / root, std::ios::binary);
    std::wstring warnings;
    USDDecoder().decode(results, in, nullptr, util::fromOSNarrow(root),
                        dynamic_cast<const gnrx::ResolveMap*>(map.get()), warnings);
    // The fixtures must decode without a single warning, so a skipped prim that is reported fails
    // here even if the boxes match.
    EXPECT_EQ(warnings, L"");
    std::vector<Box> boxes;
    // With no result at all, at(0) throws and GoogleTest reports a failure, where plain indexing
    // would be undefined.
    for (const auto& mesh : std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0))->getMeshes())
        boxes.push_back(boundsOf(*mesh));
    return boxes;
}

// All files are written before the first one is decoded, because a root may reference another
// fixture. Only roots enter the JSON file, each with the number of meshes expected of it.
TEST(UsdCheck, DecoderFixtures) {
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", FOLDER);
    nlohmann::json load = nlohmann::json::object();
    for (const Fixture& f : fixtures()) {
        usdtest::writeFile(folder / f.name, f.text);
        if (f.meshes > 0)
            load[f.name] = f.meshes;
    }
    usdtest::writeFile(folder / "usdcheck.json", nlohmann::json{{"load", load}}.dump(2));
    // The decoder reads every root of the set.
    for (const Fixture& f : fixtures()) {
        if (f.meshes > 0) {
            EXPECT_EQ(decodedBoxes(folder.path(), f.name).size(), static_cast<std::size_t>(f.meshes)) << f.name;
        }
    }
}

TEST(UsdCheckRoundTrip, DecoderMatchesThreeJS) {
    const char* out = std::getenv("GNR_USDCHECK_OUTPUT");
    // Both variables must be set, since the test reads files that an earlier stage of that run
    // leaves in the output folder. Elsewhere it is skipped, not failed.
    if (out == nullptr || std::getenv("GNR_USDCHECK_FLATTENED") == nullptr)
        GTEST_SKIP() << "outside the usdcheck run";
    const fs::path folder = fs::path(out) / FOLDER;
    const fs::path crateFolder = fs::path(out) / "UsdCheckRoundTrip.DecoderCrateCopies";
    // The part that is no root is copied too, because the references fixture needs it in the same
    // folder. The copies hold binary crate data although their names end in .usda, so the content
    // has to decide how they are read.
    for (const Fixture& f : fixtures())
        usdtest::writeFile(crateFolder / f.name, usdl::writeUsdc(usdl::readUsda(f.text, f.name)));
    for (const Fixture& f : fixtures()) {
        if (f.meshes == 0)
            continue;
        SCOPED_TRACE(f.name);
        // The path uses the stem of the name, so matrices.usda is matched with matrices.json.
        const nlohmann::json seen = nlohmann::json::parse(
            usdtest::fileText(folder / "flattened" / "uninstanced" / (fs::path(f.name).stem().string() + ".json")));
        std::vector<Box> three;
        for (const nlohmann::json& m : seen.at("three").at("meshes")) {
            Box b;
            // The six numbers are taken in the order of Box: three minima, then three maxima.
            for (std::size_t k = 0; k < 6; ++k)
                b[k] = m.at("box").at(k).get<double>();
            three.push_back(b);
        }
        // The two loaders need not list the meshes in the same order. Sorting both lists by their
        // box values lets the meshes be compared pair by pair.
        std::sort(three.begin(), three.end());
        // The fixtures as written, then crate copies of them under the same names.
        for (const fs::path& set : {folder, crateFolder}) {
            SCOPED_TRACE(set.filename().string());
            std::vector<Box> ours = decodedBoxes(set, f.name);
            ASSERT_EQ(ours.size(), three.size());
            std::sort(ours.begin(), ours.end());
            for (std::size_t i = 0; i < ours.size(); ++i) {
                // The tolerance grows with the longest side of the box. The mesh placed by TURNED
                // alone reaches from x = 5 to 11, so its components may differ by 6e-5.
                const double size =
                    std::max({ours[i][3] - ours[i][0], ours[i][4] - ours[i][1], ours[i][5] - ours[i][2]});
                for (std::size_t k = 0; k < 6; ++k)
                    EXPECT_NEAR(ours[i][k], three[i][k], 1e-5 * size) << "mesh " << i << " component " << k;
            }
        }
    }
}

#ifdef GNR_NODE
// Two meshes with materials: one bound to a colour, one split into two subsets of their own.
std::string materialFixture() {
    // The surface is connected by an absolute path, so a material from this helper works only
    // inside the Looks scope of the world prim.
    const auto look = [](const std::string& name, const std::string& colour) {
        return "    def Material \"" + name + "\"\n    {\n        token outputs:surface.connect = </World/Looks/" +
               name +
               "/Surface.outputs:surface>\n        def Shader \"Surface\"\n        {\n"
               "            uniform token info:id = \"UsdPreviewSurface\"\n            color3f inputs:diffuseColor = " +
               colour +
               "\n            float inputs:roughness = 0.25\n            token outputs:surface\n        }\n    }\n";
    };
    // The binding sits on the subset and so applies to the listed faces only. The API schema is
    // declared along with it because the binding belongs to that schema.
    const auto subset = [](const std::string& name, const std::string& indices, const std::string& material) {
        return "    def GeomSubset \"" + name +
               "\" (\n        prepend apiSchemas = [\"MaterialBindingAPI\"]\n    )\n"
               "    {\n        uniform token elementType = \"face\"\n        uniform token familyName = "
               "\"materialBind\"\n"
               "        int[] indices = " +
               indices + "\n        rel material:binding = </World/Looks/" + material + ">\n    }\n";
    };
    const std::string bound = "    rel material:binding = </World/Looks/Red>\n";
    // The first mesh is bound as a whole to Red. In the second, face 0 is blue and faces 1 and 2
    // are red, so the material has to be followed face by face.
    return world("def Scope \"Looks\"\n{\n" + look("Red", "(1, 0, 0)") + look("Blue", "(0, 0, 1)") + "}\n" +
                 mesh("bound", bound + matrix(MOVED)) +
                 mesh("split", subset("front", "[0]", "Blue") + subset("rest", "[1, 2]", "Red") + matrix(TURNED)));
}

// No resolve map is passed, so this suits files that bring along everything they refer to.
// Warnings count as failures here as well.
std::vector<std::shared_ptr<gnrx::Mesh>> decodeFile(const fs::path& file) {
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::ifstream in(file, std::ios::binary);
    std::wstring warnings;
    USDDecoder().decode(results, in, nullptr, util::fromOSNarrow(file.filename().string()), nullptr, warnings);
    EXPECT_EQ(warnings, L"");
    return std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0))->getMeshes();
}

// A package whose root layer is a crate file real OpenUSD wrote of a text fixture decodes to the
// fixture's geometry and materials.
TEST(UsdCheckRoundTrip, PackageOfOpenUsdsCrateExport) {
    const char* out = std::getenv("GNR_USDCHECK_OUTPUT");
    if (out == nullptr || std::getenv("GNR_USDCHECK_FLATTENED") == nullptr)
        GTEST_SKIP() << "outside the usdcheck run";
    (void)objtest::World::get();
    usdtest::ensureRuntime();
    const fs::path folder = fs::path(out) / "UsdCheckRoundTrip.PackageOfOpenUsdsCrateExport";
    fs::create_directories(folder);
    usdtest::writeFile(folder / "materials.usda", materialFixture());
    const fs::path crate = folder / "materials.usdc";
    // The single quotes keep paths with spaces in one argument. Output and errors both go to the
    // log, which the assertion below prints if the export fails.
    const std::string command = std::string("'") + GNR_NODE + "' '" + GNR_USDCHECK_SCRIPTS + "/ousd.js' '" +
                                GNR_USDCHECK_MODULES + "' export '" + (folder / "materials.usda").string() + "' '" +
                                crate.string() + "' > '" + (folder / "export.log").string() + "' 2>&1";
    // std::system returns a wait status, not the exit code, so it has to be taken apart with the
    // macros.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << usdtest::fileText(folder / "export.log");
    // Makes sure the export really is a crate file. With a text layer in the package the
    // comparison could pass without having tested crate data.
    ASSERT_TRUE(usdl::isUsdc(usdtest::fileText(crate)));
    const fs::path package = folder / "materials.usdz";
    {
        // The inner block ends the writer's life before the package is opened for decoding. The
        // second argument of AddFile is the name inside the package, which keeps the local folders
        // out of it.
        usdl::UsdZipFileWriter writer = usdl::UsdZipFileWriter::CreateNew(package.string());
        ASSERT_TRUE(writer);
        writer.AddFile(crate.string(), "materials.usdc");
        ASSERT_TRUE(writer.Save());
    }
    const auto text = decodeFile(folder / "materials.usda");
    const auto packed = decodeFile(package);
    ASSERT_EQ(text.size(), 2u);
    ASSERT_EQ(packed.size(), text.size());
    // Meshes are compared by index, so both decodings must list them in the same order. A
    // different order shows in the names. Coordinates may differ by 1e-9, while colours and
    // roughness must be equal.
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packed[i]->getName(), text[i]->getName());
        ASSERT_EQ(packed[i]->getVertexCoords().size(), text[i]->getVertexCoords().size());
        for (std::size_t k = 0; k < text[i]->getVertexCoords().size(); ++k)
            EXPECT_NEAR(packed[i]->getVertexCoords()[k], text[i]->getVertexCoords()[k], 1e-9);
        ASSERT_EQ(packed[i]->getFaceCount(), text[i]->getFaceCount());
        for (std::uint32_t f = 0; f < text[i]->getFaceCount(); ++f)
            EXPECT_EQ(packed[i]->getFaceVertexCount(f), text[i]->getFaceVertexCount(f));
        EXPECT_EQ(packed[i]->getFaceMaterialIndices(), text[i]->getFaceMaterialIndices());
        ASSERT_EQ(packed[i]->getMaterials().size(), text[i]->getMaterials().size());
        for (std::size_t m = 0; m < text[i]->getMaterials().size(); ++m) {
            EXPECT_EQ(packed[i]->getMaterials()[m]->diffuseColor(), text[i]->getMaterials()[m]->diffuseColor());
            EXPECT_EQ(packed[i]->getMaterials()[m]->roughness(), text[i]->getMaterials()[m]->roughness());
        }
    }
    // The fixture's own materials: red on the bound mesh, blue then red on the subsets.
    EXPECT_EQ(text[0]->getMaterials().at(0)->diffuseColor(), (std::vector<double>{1, 0, 0}));
    // At least two materials are required, not exactly two. The colour is then looked up through
    // the index of face 0, so the order of the material list does not matter.
    ASSERT_GE(text[1]->getMaterials().size(), 2u);
    EXPECT_EQ(text[1]->getMaterials()[text[1]->getFaceMaterialIndex(0)]->diffuseColor(),
              (std::vector<double>{0, 0, 1}));
}
#endif

} // namespace
