// The example host as a newcomer runs it, and its rule package through the public API: the
// building is read back by assimp and measured.
#include "BlockCamera.h"
#include "abcr/Reader.h"
#include "abcr/Tree.h"
#include "datasmithcheck/SceneChecker.h"
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/OwnedObject.h"
#include "usdl/UsdaReader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <ogr_geometry.h>

#include <gtest/gtest.h>

#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// GDAL's shape-bin reader: exported by libgdal, its header is not installed.
OGRErr OGRCreateFromShapeBin(GByte* shape, OGRGeometry** geometry, int bytes);

namespace {

namespace fs = std::filesystem;

using gnrtest::Owned;

// Bounding box, triangle count and the volume under the building's upward faces, standing on
// y = 0: the sum over the triangles seen from above of their xz-projected area times their mean
// height. Walls project to nothing; the underside of the roof (facing down onto the top of the
// walls) is left out, so the measure is the building's volume without a bottom face.
struct Building {
    std::array<double, 3> min{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max()};
    std::array<double, 3> max{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max()};
    std::size_t triangles = 0;
    double volume = 0;
};

Building readBuilding(const fs::path& file) {
    Assimp::Importer importer;
    // Node transformations (and COLLADA's root scale) applied to the vertices.
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_PreTransformVertices);
    Building b;
    if (scene == nullptr) {
        ADD_FAILURE() << "assimp: " << importer.GetErrorString();
        return b;
    }
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            const aiVector3D& p = mesh->mVertices[face.mIndices[0]];
            const aiVector3D& q = mesh->mVertices[face.mIndices[1]];
            const aiVector3D& r = mesh->mVertices[face.mIndices[2]];
            for (const aiVector3D* v : {&p, &q, &r})
                for (int k = 0; k < 3; ++k) {
                    b.min[k] = std::min(b.min[k], static_cast<double>((*v)[k]));
                    b.max[k] = std::max(b.max[k], static_cast<double>((*v)[k]));
                }
            // y component of (q - p) x (r - p) / 2: the signed area seen from above.
            const double projected = 0.5 * ((r.x - p.x) * (q.z - p.z) - (q.x - p.x) * (r.z - p.z));
            if (projected > 0)
                b.volume += projected * (p.y + q.y + r.y) / 3.0;
            ++b.triangles;
        }
    }
    return b;
}

// The building of a shape-buffer block, read by GDAL: polygons of n corners and h holes count
// n - 2 + 2h triangles; the record stores mesh (x, y, z) as (x, -z, y). No volume.
Building readShapeBufferBuilding(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<GByte> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Building b;
    OGRGeometry* read = nullptr;
    if (OGRCreateFromShapeBin(bytes.data(), &read, static_cast<int>(bytes.size())) != OGRERR_NONE || read == nullptr) {
        ADD_FAILURE() << "GDAL cannot read " << file;
        return b;
    }
    const std::unique_ptr<OGRGeometry> geometry(read);
    OGREnvelope3D box;
    geometry->getEnvelope(&box);
    b.min = {box.MinX, box.MinZ, -box.MaxY};
    b.max = {box.MaxX, box.MaxZ, -box.MinY};
    const auto corners = [](const OGRLinearRing& ring) {
        const int n = ring.getNumPoints();
        return n > 1 && ring.getX(0) == ring.getX(n - 1) && ring.getY(0) == ring.getY(n - 1) ? n - 1 : n;
    };
    std::function<void(const OGRGeometry&)> collect = [&](const OGRGeometry& g) {
        const OGRwkbGeometryType type = wkbFlatten(g.getGeometryType());
        if (type == wkbPolygon || type == wkbTriangle) {
            const auto& polygon = static_cast<const OGRPolygon&>(g);
            std::size_t n = corners(*polygon.getExteriorRing());
            for (int i = 0; i < polygon.getNumInteriorRings(); ++i)
                n += corners(*polygon.getInteriorRing(i)) + 2;
            b.triangles += n - 2;
        } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
            const auto& collection = static_cast<const OGRGeometryCollection&>(g);
            for (int i = 0; i < collection.getNumGeometries(); ++i)
                collect(*collection.getGeometryRef(i));
        } else if (type == wkbPolyhedralSurface || type == wkbTIN) {
            const auto& surface = static_cast<const OGRPolyhedralSurface&>(g);
            for (int i = 0; i < surface.getNumGeometries(); ++i)
                collect(*surface.getGeometryRef(i));
        } else {
            ADD_FAILURE() << "unexpected geometry " << OGRGeometryTypeToName(type);
        }
    };
    collect(*geometry);
    return b;
}

fs::path fileIn(const fs::path& folder, const char* extension) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension)
            return entry.path();
    return {};
}

fs::path objFileIn(const fs::path& folder) {
    return fileIn(folder, ".obj");
}

// The runtime with both plug-ins, for the tests that call the public API.
class ExampleApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        const wchar_t* paths[] = {GNR_EXAMPLE_PLUGIN, GNR_EXAMPLE_CODECS_PLUGIN};
        gnr::Status status = gnr::STATUS_OK;
        mRuntime.reset(gnr::init(paths, 2, gnr::LOG_WARNING, &status));
        ASSERT_NE(mRuntime, nullptr) << gnr::getStatusDescription(status);
        mDir = fs::temp_directory_path() / ("gnr-example-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir);
    }
    void TearDown() override {
        mRuntime.reset();
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    // The lot of the example host with the given rule attributes, written as OBJ into mDir (emptied
    // first).
    gnr::Status generate(const std::function<void(gnr::AttributeMapBuilder&)>& setAttributes) {
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        gnr::Status status = gnr::STATUS_OK;
        const std::wstring uri = L"file:" + fs::path(GNR_EXAMPLE_PACKAGE).wstring();
        const Owned<const gnr::ResolveMap> package(gnr::createResolveMap(uri.c_str(), nullptr, &status));
        if (package == nullptr)
            return status;
        Owned<gnr::AttributeMapBuilder> attributes(gnr::AttributeMapBuilder::create());
        setAttributes(*attributes);
        const Owned<const gnr::AttributeMap> shapeAttributes(attributes->createAttributeMap());
        const double quad[] = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10};
        const uint32_t indices[] = {0, 3, 2, 1};
        const uint32_t faceCounts[] = {4};
        Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
        builder->setAttributes(L"rules/main.srb", L"Default$Lot", 42, L"lot", shapeAttributes.get(), package.get());
        builder->setGeometry(quad, 12, indices, 4, faceCounts, 1);
        const Owned<const gnr::InitialShape> shape(builder->createInitialShapeAndReset(&status));
        if (shape == nullptr)
            return status;
        const wchar_t* encoder = L"com.velk.gnr.codecs.OBJEncoder";
        const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(encoder, &status));
        Owned<gnr::AttributeMapBuilder> none(gnr::AttributeMapBuilder::create());
        const Owned<const gnr::AttributeMap> noOptions(none->createAttributeMap());
        const gnr::AttributeMap* validated = nullptr;
        if (info == nullptr ||
            (status = info->createValidatedOptionsAndStates(noOptions.get(), &validated)) != gnr::STATUS_OK)
            return status;
        const Owned<const gnr::AttributeMap> options(validated);
        Owned<gnr::FileOutputCallbacks> output(gnr::FileOutputCallbacks::create(
            mDir.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
        if (output == nullptr)
            return status;
        const gnr::InitialShape* shapes[] = {shape.get()};
        const gnr::AttributeMap* optionList[] = {options.get()};
        return gnr::generate(shapes, 1, nullptr, &encoder, 1, optionList, output.get(), nullptr, nullptr, nullptr);
    }

    Owned<const gnr::Object> mRuntime;
    fs::path mDir;
};

// The hip roof on a square top face of side `side` at `angle` degrees: its height and volume
// (tan(angle) b^2 (3a - b) / 12 for a = b = side).
double roofHeight(double angle, double side = 10) {
    return side / 2 * std::tan(angle * 0.017453292519943295);
}
double roofVolume(double angle, double side = 10) {
    return std::tan(angle * 0.017453292519943295) * side * side * 2 * side / 12;
}

// The block the host generates: three rows of three 20 x 20 lots, 25 apart, in three styles
// (height, floor height, tile width, roof angle), each row one style further along.
struct Lot {
    double x, z, height, floorHeight, tileWidth, roofAngle;
    // Four facades of floors of tiles, each tile a wall, window and wall part (two triangles
    // each); the hip roof's bottom and its four triangles.
    std::size_t triangles() const {
        const auto floors = static_cast<std::size_t>(std::lround(height / floorHeight));
        const auto tiles = static_cast<std::size_t>(std::lround(20 / tileWidth));
        return 4 * floors * tiles * 3 * 2 + 2 + 4;
    }
    // The derived shapes: the lot, its five faces (four facades and the top), each facade's
    // floors and their tiles, each tile's three parts and the leaf each part derives, the roof's
    // leaf.
    std::size_t shapes() const {
        const auto floors = static_cast<std::size_t>(std::lround(height / floorHeight));
        const auto tiles = static_cast<std::size_t>(std::lround(20 / tileWidth));
        return 1 + 5 + 4 * floors + 4 * floors * tiles * (1 + 3 + 3) + 1;
    }
    double top() const { return height + roofHeight(roofAngle, 20); }
    double volume() const { return 20 * 20 * height + roofVolume(roofAngle, 20); }
};

std::vector<Lot> block() {
    const double styles[3][4] = {{12, 3, 2.5, 30}, {18, 3.6, 4, 35}, {27, 3, 2.5, 25}};
    std::vector<Lot> lots;
    for (int i = 0; i < 9; ++i) {
        const double* s = styles[(i % 3 + i / 3) % 3];
        lots.push_back({25.0 * (i % 3), 25.0 * (i / 3), s[0], s[1], s[2], s[3]});
    }
    return lots;
}

// An RGB picture read with libpng, top row first; empty when it does not read.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::array<int, 3>> pixels;
};

Picture readPng(const fs::path& file) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return picture;
}

// The rule's colours under the picture's light: the roof's dark red, the window's blue, the
// wall's sand (red and green above blue, close to each other).
enum class Shade { Other, Roof, Window, Wall };
Shade shadeOf(const std::array<int, 3>& p) {
    const auto [r, g, b] = p;
    if (r > g + 40 && r > b + 40)
        return Shade::Roof;
    if (b > r + 20 && b >= g)
        return Shade::Window;
    if (r > b + 10 && g > b + 5 && std::abs(r - g) < 30)
        return Shade::Wall;
    return Shade::Other;
}

// Every format holds the block of nine lots of three styles; each lot's building reads back with
// its own height, roof and triangles.
TEST(ExampleHostTest, WritesEveryFormatAndTheBlockReadsBack) {
    const fs::path output(GNR_EXAMPLE_OUTPUT);
    // Under AddressSanitizer the host runs without LeakSanitizer: its tracer has crashed at the
    // host's exit (signal 11 inside the tracer, the run reported as failed) with the codec plug-ins
    // and the GL driver loaded. The code the host runs is leak-checked by its libraries' own tests.
    FILE* host = popen("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " GNR_EXAMPLE_HOST " 2>&1", "r");
    ASSERT_NE(host, nullptr);
    std::string printed;
    for (char buffer[4096]; std::fgets(buffer, sizeof buffer, host) != nullptr;)
        printed += buffer;
    EXPECT_EQ(pclose(host), 0) << printed;
    EXPECT_EQ(printed.find("failed"), std::string::npos) << printed;

    const std::vector<Lot> lots = block();
    std::size_t triangles = 0, shapes = 0;
    double top = 0, volume = 0;
    for (const Lot& lot : lots) {
        triangles += lot.triangles();
        shapes += lot.shapes();
        top = std::max(top, lot.top());
        volume += lot.volume();
    }
    // Every geometry format's line counts the block's shapes and the triangles in the files it
    // wrote.
    for (const std::string format :
         {"OBJ ", "COLLADA ", "glTF ", "shape buffers ", "FBX ", "web scene ", "scene layer ", "Datasmith "}) {
        const std::size_t line = printed.find("\n  " + format);
        ASSERT_NE(line, std::string::npos) << format << printed;
        const std::string text = printed.substr(line + 1, printed.find('\n', line + 1) - line - 1);
        EXPECT_NE(
            text.find("; 9 lots, " + std::to_string(shapes) + " shapes, " + std::to_string(triangles) + " triangles"),
            std::string::npos)
            << text;
    }
    EXPECT_NE(printed.find("generated in "), std::string::npos) << printed;

    for (const auto& [folder, extension] : {std::pair{"obj", ".obj"}, std::pair{"collada", ".dae"},
                                            std::pair{"gltf", ".glb"}, std::pair{"fbx", ".fbx"}}) {
        SCOPED_TRACE(folder);
        const fs::path file = fileIn(output / folder, extension);
        ASSERT_FALSE(file.empty()) << printed;
        const Building b = readBuilding(file);
        EXPECT_EQ(b.triangles, triangles);
        const std::array<double, 3> min{0, 0, 0}, max{70, top, 70};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.min[k], min[k], 1e-3) << k;
            EXPECT_NEAR(b.max[k], max[k], 1e-3) << k;
        }
        EXPECT_NEAR(b.volume, volume, volume * 1e-5); // vertices in float precision
    }
    {
        // One scene folder of the block that the scene checker accepts: a root actor per lot at the
        // top, each holding its merged mesh, and the block's triangles in the mesh files.
        SCOPED_TRACE("Datasmith");
        const fs::path scene = output / "datasmith" / "default_name.udatasmith";
        ASSERT_TRUE(fs::is_regular_file(scene)) << printed;
        const datasmithcheck::CheckResult check = datasmithcheck::checkScene(scene.string());
        for (const std::string& finding : check.findings)
            ADD_FAILURE() << finding;
        std::set<std::string> roots;
        for (const auto& [name, actor] : check.model.actors)
            if (actor.topLevel) {
                roots.insert(name);
                EXPECT_EQ(actor.children.size(), 1u) << name;
            }
        std::set<std::string> expected;
        for (int i = 1; i <= 9; ++i)
            expected.insert("lot_" + std::to_string(i) + "_Root");
        EXPECT_EQ(roots, expected);
        std::size_t faces = 0;
        for (const auto& [name, mesh] : check.model.meshes)
            for (const datasmithcheck::MeshLevel& level : mesh.levels)
                faces += static_cast<std::size_t>(level.faces);
        EXPECT_EQ(faces, triangles);
    }
    {
        // One archive of the block: a transform per lot in the cells of the root, the triangles of
        // its faces and the block's box with the transforms applied; the Ogawa checker accepts it.
        SCOPED_TRACE("Alembic");
        const fs::path file = output / "alembic" / "base_name.abc";
        ASSERT_TRUE(fs::is_regular_file(file)) << printed;
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const abcr::Archive archive = abcr::read(bytes);
        ASSERT_EQ(archive.top.children.size(), 1u);
        EXPECT_EQ(archive.top.children[0].name, "QuarnelRoot");
        std::size_t shapes = 0;
        for (const auto& cell : archive.top.children[0].children)
            shapes += cell.children.size();
        EXPECT_EQ(shapes, lots.size());
        std::size_t abcTriangles = 0;
        abcr::tree::forEachObject(archive.top, [&](const abcr::Object& o) {
            if (const abcr::Property* counts = abcr::tree::propertyAt(o, ".geom/.faceCounts"))
                for (const std::int32_t n : abcr::tree::valuesOf<std::int32_t>(*counts))
                    abcTriangles += static_cast<std::size_t>(n - 2);
        });
        EXPECT_EQ(abcTriangles, triangles);
        const abcr::tree::WorldGeometry world = abcr::tree::worldGeometry(archive);
        const std::array<double, 3> min{0, 0, 0}, max{70, top, 70};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(world.box[k], min[k], 1e-3) << k;
            EXPECT_NEAR(world.box[3 + k], max[k], 1e-3) << k;
        }
        const std::string walk =
            std::string(GNR_PYTHON) + " '" + GNR_OGAWA_WALK + "' '" + file.string() + "' >/dev/null";
        EXPECT_EQ(std::system(walk.c_str()), 0) << walk;
    }
    {
        // One USDZ package of the block, flattened by real OpenUSD without a diagnostic: the root
        // prim and the nine lots below the layer, each an assembly with its rule attributes.
        SCOPED_TRACE("USD");
        const fs::path package = output / "usd" / "base_name.usdz";
        ASSERT_TRUE(fs::is_regular_file(package)) << printed;
#ifdef GNR_NODE
        const fs::path flattened = output / "usd-flattened.usda";
        const std::string flatten = std::string("'") + GNR_NODE + "' '" + GNR_USDCHECK_SCRIPTS + "/ousd.js' '" +
                                    GNR_USDCHECK_MODULES + "' flatten '" + package.string() + "' > '" +
                                    flattened.string() + "'";
        ASSERT_EQ(std::system(flatten.c_str()), 0) << flatten;
        std::ifstream in(flattened, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const usdl::SdfLayerData layer = usdl::readUsda(text, flattened.string());
        const usdl::SdfPrimSpec* root = layer.findPrim(usdl::SdfPath("/base_name/unknown"));
        ASSERT_NE(root, nullptr) << text.substr(0, 2000);
        std::set<std::string> names;
        for (const usdl::SdfPrimSpec& lot : root->children) {
            names.insert(lot.name);
            EXPECT_EQ(lot.kind, usdl::TfToken("assembly")) << lot.name;
            EXPECT_FALSE(lot.children.empty()) << lot.name;
            bool height = false;
            for (const usdl::SdfPropertySpec& property : lot.properties)
                height =
                    height || std::visit([](const auto& p) { return p.name; }, property) == "Quarnel:Rule:User:height";
            EXPECT_TRUE(height) << lot.name;
        }
        std::set<std::string> expected;
        for (int i = 1; i <= 9; ++i)
            expected.insert("lot_" + std::to_string(i));
        EXPECT_EQ(names, expected);
#endif
    }
    {
        // Every lot of the block in a file of its own: the encoder names each lot's model block
        // "-1_model", the file output numbers the repeats in the order of the lots.
        SCOPED_TRACE("shape buffers");
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const Lot& lot = lots[i];
            const std::string name = i == 0 ? "-1_model" : "-1_model_" + std::to_string(i);
            ASSERT_TRUE(fs::is_regular_file(output / "shapebuffer" / name)) << printed;
            const Building b = readShapeBufferBuilding(output / "shapebuffer" / name);
            EXPECT_EQ(b.triangles, lot.triangles());
            const std::array<double, 3> min{lot.x, 0, lot.z}, max{lot.x + 20, lot.top(), lot.z + 20};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(b.min[k], min[k], 1e-3) << k;
                EXPECT_NEAR(b.max[k], max[k], 1e-3) << k;
            }
        }
        EXPECT_FALSE(fs::exists(output / "shapebuffer" / "-1_model_9"));
        // The lots' reports, one block each, named by the lot.
        for (int lot = 1; lot <= 9; ++lot)
            EXPECT_TRUE(fs::is_regular_file(output / "shapebuffer" / ("lot " + std::to_string(lot)))) << lot;
    }
    {
        SCOPED_TRACE("web scene document");
        const fs::path file = output / "webscene" / "building.3ws";
        ASSERT_TRUE(fs::is_regular_file(file)) << printed;
        // Python's gzip and json as the reader: triangles of the objects' geometries, the scene extent.
        const std::string script = R"PY(
import sys, gzip, json, base64, struct
doc = json.loads(gzip.decompress(open(sys.argv[1], 'rb').read()))
triangles = 0
for obj in doc['objects'].values():
    for entry in obj['params']['geometries']:
        for face in doc['geometries'][entry['geometry']]['params']['faces']:
            triangles += len(base64.b64decode(face['indices']['position'])) // 12
lo, hi = doc['metadata']['extent']
print(triangles, ' '.join('%.3f' % v for v in lo + hi), list(doc['layers']))
)PY";
        const fs::path scriptFile = output / "webscene-check.py";
        std::ofstream(scriptFile) << script;
        FILE* reader =
            popen(("/usr/bin/python3 '" + scriptFile.string() + "' '" + file.string() + "' 2>&1").c_str(), "r");
        ASSERT_NE(reader, nullptr);
        std::string read;
        for (char buffer[4096]; std::fgets(buffer, sizeof buffer, reader) != nullptr;)
            read += buffer;
        EXPECT_EQ(pclose(reader), 0) << read;
        char expected[128];
        std::snprintf(expected, sizeof expected, "%zu 0.000 0.000 0.000 70.000 %.3f 70.000 ['Building']\n", triangles,
                      top);
        EXPECT_EQ(read, expected);
    }
    EXPECT_TRUE(fs::is_regular_file(output / "reports" / "SRLReport.txt"));
    {
        // The picture of the block, read with libpng: the buildings cover the middle of it in
        // the rule's colours, and each of the nine roofs is a region of its own.
        SCOPED_TRACE("picture");
        EXPECT_NE(printed.find("\n  picture       picture/block.png (1280 x 800)\n"), std::string::npos) << printed;
        const Picture picture = readPng(output / "picture" / "block.png");
        ASSERT_EQ(picture.width, 1280);
        ASSERT_EQ(picture.height, 800);
        const std::array<int, 3> background = picture.pixels.front();
        std::size_t drawn = 0;
        std::map<Shade, std::size_t> shades;
        for (const auto& p : picture.pixels) {
            drawn += p != background ? 1 : 0;
            ++shades[shadeOf(p)];
        }
        EXPECT_GE(drawn, picture.pixels.size() / 10);
        for (const Shade shade : {Shade::Roof, Shade::Window, Shade::Wall})
            EXPECT_GE(shades[shade], picture.pixels.size() / 200) << int(shade);
        // Each lot's own roof just below its apex, where the host's camera puts it: the nine
        // buildings stand apart, each where its lot is.
        const float box[6] = {0, 0, 0, 70, float(top), 70};
        const example::Camera camera =
            example::frameBox({box[0], box[1], box[2], box[3], box[4], box[5]}, picture.width, picture.height);
        for (const Lot& lot : lots) {
            const auto [x, y] =
                example::project(camera, {lot.x + 10, lot.top() - 0.5, lot.z + 10}, picture.width, picture.height);
            SCOPED_TRACE(::testing::Message() << "lot at " << lot.x << ", " << lot.z << ": pixel " << x << ", " << y);
            int roof = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
                    if (px >= 0 && py >= 0 && px < picture.width && py < picture.height)
                        roof += shadeOf(picture.pixels[std::size_t(py) * picture.width + px]) == Shade::Roof;
                }
            EXPECT_GE(roof, 20);
        }
    }
    {
        // The scene layer package, read by the package check and the dump of its leaf vertices.
        SCOPED_TRACE("scene layer");
        const fs::path package = output / "scenelayer" / "base_name.slpk";
        ASSERT_TRUE(fs::is_regular_file(package)) << printed;
        if (fs::exists("/usr/bin/python3")) {
            const std::string scripts = GNR_SCENELAYER_SCRIPTS;
            const std::string check =
                "/usr/bin/python3 '" + scripts + "/check-layer.py' '" + package.string() + "' --min-levels 1";
            EXPECT_EQ(std::system(check.c_str()), 0) << check;
            FILE* dump =
                popen(("/usr/bin/python3 '" + scripts + "/dump-layer.py' '" + package.string() + "'").c_str(), "r");
            ASSERT_NE(dump, nullptr);
            std::string lines;
            for (char buffer[4096]; std::fgets(buffer, sizeof buffer, dump) != nullptr;)
                lines += buffer;
            EXPECT_EQ(pclose(dump), 0) << lines;
            EXPECT_NE(lines.find("leafvertices " + std::to_string(3 * triangles) + "\n"), std::string::npos) << lines;
        }
    }
}

TEST_F(ExampleApiTest, RuleAttributesShapeTheBuilding) {
    {
        SCOPED_TRACE("height 30: ten floors of four tiles per facade");
        ASSERT_EQ(generate([](gnr::AttributeMapBuilder& a) { a.setFloat(L"height", 30); }), gnr::STATUS_OK);
        const Building b = readBuilding(objFileIn(mDir));
        EXPECT_NEAR(b.max[1], 30 + roofHeight(30), 1e-3);
        EXPECT_NEAR(b.volume, 10 * 10 * 30 + roofVolume(30), 1e-2);
        EXPECT_EQ(b.triangles, 4u * 10 * 4 * 3 * 2 + 6);
    }
    {
        SCOPED_TRACE("roof angle 45, floors of 4, tiles of 5");
        ASSERT_EQ(generate([](gnr::AttributeMapBuilder& a) {
                      a.setFloat(L"roofAngle", 45);
                      a.setFloat(L"floorHeight", 4);
                      a.setFloat(L"tileWidth", 5);
                  }),
                  gnr::STATUS_OK);
        const Building b = readBuilding(objFileIn(mDir));
        EXPECT_NEAR(b.max[1], 12 + roofHeight(45), 1e-3);
        EXPECT_NEAR(b.volume, 10 * 10 * 12 + roofVolume(45), 1e-2);
        EXPECT_EQ(b.triangles, 4u * 3 * 2 * 3 * 2 + 6);
    }
}

} // namespace
