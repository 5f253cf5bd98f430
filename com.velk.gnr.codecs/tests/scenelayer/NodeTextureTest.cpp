/*
 * Builds small scenes in memory, writes their nodes through a recording writer and checks the
 * textures that come out: file names, encodings, definitions, resource ids, material keys and the
 * pixels themselves. Helpers make textures whose colours can be computed from a position, so a
 * test can tell which source texel should appear in an atlas. A scene's store hands out resource
 * ids and material indices, so the expected numbers depend on the order in which nodes of that
 * scene are made and textured. The pixel test leaves the process and lets external image tools
 * decode the written files.
 */
#include "NodeContentSupport.h"

#include "atlas/AtlasTestSupport.h"

#include "scenelayer/BinaryTexture.h"
#include "scenelayer/FeatureData.h"
#include "scenelayer/GZipWriter.h"

#include "common/JsonWriter.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace {

using namespace nodetest;
using TexturePtr = std::shared_ptr<gnrx::Texture>;

// Four coloured quadrants; rows are stored bottom first, as decoded textures are.
const std::uint8_t QUADRANTS[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
// The index is column plus twice the row, and exactly 0.5 belongs to the higher half: (0.75, 0.2)
// gives 1 + 0 = 1 and (0.2, 0.75) gives 0 + 2 = 2. The texture generator and the probe test both
// use this function, so they agree on the v direction.
int quadrantOf(double u, double v) {
    return (u < 0.5 ? 0 : 1) + (v < 0.5 ? 0 : 2);
}

// Colours are sampled at texel centres, which keeps the border clear of rounding. With size 64,
// texel 31 gives 31.5 / 64 = 0.492 and falls in the left half, texel 32 gives 0.508 and falls in
// the right.
TexturePtr quadrants(std::uint32_t size, gnrx::Texture::PixelFormat format = gnrx::Texture::RGB8) {
    return atlastest::makeTexture(
        size, size, format,
        [size](std::uint32_t x, std::uint32_t y, std::uint32_t k) -> std::uint8_t {
            // Alpha has to be answered first, because a QUADRANTS row has three entries and index
            // 3 would read past it.
            if (k == 3)
                return 255;
            return QUADRANTS[quadrantOf((x + 0.5) / size, (y + 0.5) / size)][k];
        },
        L"quadrants");
}

// The value fills all channels, alpha included, so an RGBA8 texture made with 200 is also 200 in
// alpha.
TexturePtr solid(std::uint32_t size, gnrx::Texture::PixelFormat format, std::uint8_t value, const std::wstring& name) {
    return atlastest::makeTexture(
        size, size, format, [value](std::uint32_t, std::uint32_t, std::uint32_t) { return value; }, name);
}

// One quad of two triangles with UVs 0 to 1.
MeshPtr texturedQuad() {
    // Both triangles share corners 0 and 2, so the UV square is split along the line from (0,0) to
    // (1,1). The probe test relies on this split and on this corner order when it picks a triangle
    // for a point.
    return makeMesh({0, 0, 0, 4, 0, 0, 4, 0, -4, 0, 0, -4}, {{0, 1, 2}, {0, 2, 3}}, {0, 0, 1, 0, 1, 1, 0, 1},
                    {{0, 1, 2}, {0, 2, 3}});
}

// The set-up runs before each test of the fixture, so the runtime call has to tolerate being
// repeated within one process.
class NodeTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        codecstest::ensureRuntime(); // the texture encoders
    }
};

// A parse error is reported with EXPECT, since a fatal gtest assertion can't be used in a function
// that returns a value. The caller gets the document even then.
rapidjson::Document parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

// A node without maps still ends up with a texture object. Its base colour kind is 0, the shared
// resource is the one file written, and the definitions are an explicit JSON null, not a missing
// member.
TEST_F(NodeTextureTest, UntexturedMaterialsWriteNoTexture) {
    Scene s;
    Node n = makeNode(s.store, {{1, 1, {triangle()}, {makeMaterial()}}});
    RecordingWriter writer(true);
    n.node->sharedResource->write(writer);
    ASSERT_EQ(writer.paths(), (std::vector<std::wstring>{L"nodes/0/shared/sharedResource.json"}));
    EXPECT_EQ(n.material->texture->getBaseColorKind(), 0);
    const rapidjson::Document d = parse(writer.members[0].asText());
    EXPECT_TRUE(d["textureDefinitions"].IsNull());
}

// An RGBA8 opacity map moves the base colour from JPEG to PNG, and with that the file extension,
// the channels and the mime type. The PNG goes out under the name ".bin", so the extension doesn't
// reveal its format.
TEST_F(NodeTextureTest, JpegAndPngFileNamesAndDefinitions) {
    struct Case {
        bool png;
        std::wstring first;
        const char* channels;
        const char* mime;
        std::int32_t kind;
    } cases[] = {
        {false, L"nodes/0/textures/0.jpg", "rgb", "image/jpeg", 1},
        {true, L"nodes/0/textures/0.bin", "rgba", "image/png", 2},
    };
    for (const Case& c : cases) {
        Scene s;
        MaterialSpec spec;
        spec.diffuseMap = {quadrants(64)};
        if (c.png)
            spec.opacityMap = {solid(64, gnrx::Texture::RGBA8, 200, L"alpha")};
        Node n = makeNode(s.store, {{1, 1, {texturedQuad()}, {makeMaterial(spec)}}});
        EXPECT_EQ(n.material->textureFormat, c.png ? 2 : 1);
        auto recording = std::make_unique<RecordingWriter>(true);
        // The raw pointer is taken before the move, because the gzip writer owns the recorder
        // afterwards. It stays valid for as long as gz lives, which is until the end of this loop
        // pass.
        RecordingWriter* inner = recording.get();
        i3s::GZipWriter gz(std::move(recording));
        n.node->sharedResource->write(gz);
        // Only the DDS file is compressed.
        ASSERT_EQ(inner->paths(), (std::vector<std::wstring>{c.first, L"nodes/0/textures/0_0_1.bin.dds.gz",
                                                             L"nodes/0/shared/sharedResource.json.gz"}));
        EXPECT_EQ(n.material->texture->getBaseColorKind(), c.kind);
        // The statistics of both files hang on the first image member, and the DDS member carries
        // none. The DDS path in them is the name before compression, without ".gz".
        const auto& st = inner->members[0].statistics;
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].contentType, gnr::CT_TEXTURE);
        EXPECT_EQ(stringOf(*st[0].statistics, L"Texture Paths"), c.first + L", nodes/0/textures/0_0_1.bin.dds");
        EXPECT_TRUE(inner->members[1].statistics.empty());

        JsonWriter json;
        // This call writes a complete JSON object keyed by the resource id, so it needs no
        // StartObject and EndObject around it.
        n.material->texture->writeTextureDefinitions(json);
        const rapidjson::Document d = parse(std::string(json.getString(), json.getSize()));
        const std::string id = std::to_string(n.material->texture->getId());
        ASSERT_TRUE(d.HasMember(id.c_str()));
        const auto& def = d[id.c_str()];
        EXPECT_STREQ(def["encoding"][0].GetString(), c.mime);
        EXPECT_STREQ(def["encoding"][1].GetString(), "image/vnd-ms.dds");
        EXPECT_STREQ(def["channels"].GetString(), c.channels);
        EXPECT_TRUE(def["atlas"].GetBool());
        EXPECT_STREQ(def["uvSet"].GetString(), "uv0");
        const auto [w, h] = n.material->texture->getChannelSize(0);
        ASSERT_GT(w, 0u);
        const auto& image = def["images"][0];
        // The image id packs width, height and resource id into one 64-bit number. For a 64 x 64
        // atlas with resource id 1 it is 2^60 + 2^50 + 2^38 + 1. The factors must be 64 bits wide
        // before shifting, as a shift by 44 or 60 overflows an int. The JSON holds the id as a
        // string, since many readers turn numbers into doubles and lose digits above 2^53.
        const std::uint64_t expectedId = (std::uint64_t{1} << 60) + std::uint64_t{w} * (std::uint64_t{1} << 44) +
                                         std::uint64_t{h} * (std::uint64_t{1} << 32) + n.material->texture->getId();
        EXPECT_EQ(image["id"].GetString(), std::to_string(expectedId));
        // The definition's size is the atlas height, not its width.
        EXPECT_EQ(image["size"].GetUint(), h);
        // The links leave out the extension and are relative to the folder of the shared resource:
        // "../textures/0" seen from nodes/0/shared leads to nodes/0/textures/0.
        EXPECT_STREQ(image["href"][0].GetString(), "../textures/0");
        EXPECT_STREQ(image["href"][1].GetString(), "../textures/0_0_1");
    }
}

// Ids belong to the store, not to the node, so two nodes of one scene get 1 and 2.
TEST_F(NodeTextureTest, ResourceIdsStartAtOneAndNeverRepeat) {
    Scene s;
    MaterialSpec spec;
    spec.diffuseMap = {quadrants(32)};
    Node a = makeNode(s.store, {{1, 1, {texturedQuad()}, {makeMaterial(spec)}}});
    Node b = makeNode(s.store, {{2, 2, {texturedQuad()}, {makeMaterial(spec)}}});
    a.material->ensureTexture();
    b.material->ensureTexture();
    EXPECT_EQ(a.material->texture->getId(), 1u);
    EXPECT_EQ(b.material->texture->getId(), 2u);
    // Asking for the next id also uses it up. The last check therefore expects 4: id 3 went to
    // this call, and the repeated ensureTexture took none. Had it built a new texture, the answer
    // would be 5.
    EXPECT_EQ(s.store.nextResourceId(), 3u);
    a.material->ensureTexture(); // a second call keeps the texture
    EXPECT_EQ(s.store.nextResourceId(), 4u);
}

TEST_F(NodeTextureTest, MimeTypesAndFileNames) {
    EXPECT_STREQ(i3s::getMimeType(1), "image/jpeg");
    EXPECT_STREQ(i3s::getMimeType(2), "image/png");
    EXPECT_STREQ(i3s::getMimeType(4), "image/vnd-ms.dds");
    // Valid formats are the single values 1, 2 and 4. Sums of them, such as 3 = 1 + 2 and 5 = 1 +
    // 4, are refused just like 0.
    for (const std::uint8_t bad : {0, 3, 5}) {
        try {
            i3s::getMimeType(bad);
            // The cast makes the message show a number, because a uint8_t would be streamed as a
            // character.
            ADD_FAILURE() << int(bad);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "unsupported format");
        }
    }
    // The expected numbers follow the texture type given as second argument: 3 x type for the
    // first file and one more for the DDS. Type 3 gives 9 and 10, type 1 starts at 3, and type 2
    // has 7 as its second. Type 4 is out of range and throws.
    const auto names = i3s::BinaryTexture::getTextureFileNames(L"f/", 3, 1);
    EXPECT_EQ(names[0], (i3s::BinaryTexture::FileName{2, L"f/0_0_9.png"}));
    EXPECT_EQ(names[1], (i3s::BinaryTexture::FileName{4, L"f/0_0_10.dds"}));
    EXPECT_EQ(i3s::BinaryTexture::getTextureFileNames(L"", 1, 2)[0].second, L"0_0_3.png");
    EXPECT_EQ(i3s::BinaryTexture::getTextureFileNames(L"", 2, 2)[1].second, L"0_0_7.dds");
    try {
        i3s::BinaryTexture::getTextureFileNames(L"", 4, 1);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown texture type.");
    }
}

// Independent readers decode what the node wrote, and the buffer's UVs with its regions pick the
// colour of the source texture's quadrant at every probe point.
TEST_F(NodeTextureTest, ReadersDecodeFilesAndRegionsPickTheQuadrant) {
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "png" : "jpeg");
        sltest::ScopedTempDir dir;
        Scene s;
        MaterialSpec spec;
        spec.diffuseMap = {quadrants(64)};
        // The opacity map is fully opaque. It switches the node to PNG but leaves the colours
        // alone, so the same probe colours hold for both passes.
        if (png)
            spec.opacityMap = {solid(64, gnrx::Texture::RGBA8, 255, L"alpha")};
        Node n = makeNode(s.store, {{1, 1, {texturedQuad()}, {makeMaterial(spec)}}});
        RecordingWriter writer;
        // The geometry buffer with UVs and regions comes from the feature data, the image files
        // from the shared resource. The test needs both, as neither alone tells where a colour
        // lies.
        n.node->featureData->write(writer);
        n.node->sharedResource->write(writer);
        const auto* image = writer.find(png ? L"nodes/0/textures/0.bin" : L"nodes/0/textures/0.jpg");
        const auto* dds = writer.find(L"nodes/0/textures/0_0_1.bin.dds");
        const auto* buffer = writer.find(L"nodes/0/geometries/0.bin");
        // The test has to stop here if a file is missing, because the three pointers are
        // dereferenced below.
        ASSERT_TRUE(image && dds && buffer);
        const auto [w, h] = n.material->texture->getChannelSize(0);
        const std::filesystem::path imagePath = dir.path / (png ? "0.png" : "0.jpg");
        sltest::writeFile(imagePath, image->bytes);
        sltest::writeFile(dir.path / "0.dds", dds->bytes);

        // Probe points: atlas pixel = region min + fract(uv) x (region max - region min), rows
        // from the top, uv interpolated over the triangle holding the probe.
        const i3s::GeometryBufferLayout& l = n.mesh->getLayout();
        const auto& b = buffer->bytes;
        std::string probes;
        const double points[4][2] = {{0.25, 0.25}, {0.75, 0.2}, {0.2, 0.75}, {0.8, 0.7}};
        for (const auto& p : points) {
            // Triangle 0 has UVs (0,0) (1,0) (1,1): it holds points with v <= u.
            const std::uint64_t first = p[1] <= p[0] ? 0 : 3;
            // The buffer holds three vertices per triangle without an index, so triangle 1 starts
            // at vertex 3 and first / 3 gives the triangle number. Corners are listed in the order
            // of the quad's index triples.
            const double src[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
            const auto& t = src[first / 3];
            // Barycentric weights of p in the source UV triangle.
            const double d = (t[1][1] - t[2][1]) * (t[0][0] - t[2][0]) + (t[2][0] - t[1][0]) * (t[0][1] - t[2][1]);
            // For p = (0.75, 0.2) in triangle 0, d is 1, w0 is 0.25 and w1 is -0.25 + 0.8 = 0.55,
            // which leaves 0.2 for the third corner. Weighing the source UVs gives back u = 0.55 +
            // 0.2 = 0.75 and v = 0.2.
            const double w0 = ((t[1][1] - t[2][1]) * (p[0] - t[2][0]) + (t[2][0] - t[1][0]) * (p[1] - t[2][1])) / d;
            const double w1 = ((t[2][1] - t[0][1]) * (p[0] - t[2][0]) + (t[0][0] - t[2][0]) * (p[1] - t[2][1])) / d;
            const double wk[3] = {w0, w1, 1 - w0 - w1};
            double uv[2] = {0, 0};
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 2; ++c)
                    uv[c] += wk[k] * readAt<float>(b, l.uv0Offset + 8 * (first + k) + 4 * c);
            // A region is four 16-bit values per vertex, in the order min u, min v, max u, max v,
            // where 65535 means 1.0. It is read from the triangle's first vertex.
            double region[4];
            for (int k = 0; k < 4; ++k)
                region[k] = readAt<std::uint16_t>(b, l.regionOffset + 8 * first + 2 * k) / 65535.0;
            // Dropping the whole part repeats the texture inside its region: 1.25 becomes 0.25 and
            // -0.25 becomes 0.75. Without it such a UV would land on a neighbour's texels in the
            // atlas.
            const double fu = uv[0] - std::floor(uv[0]);
            const double fv = uv[1] - std::floor(uv[1]);
            const double x = (region[0] + fu * (region[2] - region[0])) * w;
            const double y = (region[1] + fv * (region[3] - region[1])) * h;
            // The wanted colour comes from the source point p, independent of the buffer, so a
            // wrong UV or region shows up as a wrong colour.
            const int q = quadrantOf(p[0], p[1]);
            probes += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(QUADRANTS[q][0]) + " " +
                      std::to_string(QUADRANTS[q][1]) + " " + std::to_string(QUADRANTS[q][2]) + "\n";
        }
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the script reads it.
        std::ofstream(dir.path / "probes.txt") << probes;
        // Pillow decodes lazily, so load() is what forces the pixel data to be read. Any two
        // quadrant colours differ by 255 in at least one channel; a tolerance of 40 thus absorbs
        // lossy compression and still can't mistake one quadrant for another.
        const std::string script =
            "import sys\n"
            "from PIL import Image\n"
            "d, name, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])\n"
            "img = Image.open(d + '/' + name); img.load()\n"
            "assert img.size == (w, h), img.size\n"
            "dds = Image.open(d + '/0.dds'); dds.load()\n"
            "assert dds.size == (w, h), dds.size\n"
            "for line in open(d + '/probes.txt'):\n"
            "    x, y, r, g, b = line.split()\n"
            "    x, y, want = int(float(x)), int(float(y)), (int(r), int(g), int(b))\n"
            "    for im in (img, dds):\n"
            "        got = im.convert('RGB').getpixel((x, y))\n"
            "        assert all(abs(got[k] - want[k]) < 40 for k in range(3)), (x, y, got, want)\n"
            "print('ok')\n";
        std::ofstream(dir.path / "check.py") << script;
        std::string out;
        EXPECT_EQ(sltest::run("/usr/bin/python3 '" + (dir.path / "check.py").string() + "' '" + dir.path.string() +
                                  "' " + imagePath.filename().string() + " " + std::to_string(w) + " " +
                                  std::to_string(h),
                              out),
                  0)
            << out << probes;
        // A second, unrelated decoder must accept the file too. The exit code is what counts, and
        // djpeg's pixels are thrown away.
        const std::string reader = png ? "pngcheck '" : "djpeg -outfile /dev/null '";
        EXPECT_EQ(sltest::run(reader + imagePath.string() + "'", out), 0) << out;
    }
}

TEST_F(NodeTextureTest, AtlasOverflowWritesTheNodeWithoutTextures) {
    codecstest::LogCapture log;
    Scene s;
    std::vector<MeshPtr> meshes;
    std::vector<MaterialPtr> materials;
    for (std::uint32_t i = 0; i < 4097; ++i) {
        MaterialSpec spec;
        // The shifts make each texture's colour differ: red holds the low 8 bits of i and blue the
        // bits from 8 up. For i = 300 the texel is (44, 18, 1), and for i = 4096 it is (0, 0, 16),
        // distinct from the (0, 0, 0) of i = 0.
        spec.diffuseMap = {atlastest::makeTexture(
            2, 2, gnrx::Texture::RGB8,
            [i](std::uint32_t, std::uint32_t, std::uint32_t k) { return static_cast<std::uint8_t>(i >> (4 * k)); },
            L"t" + std::to_wstring(i))};
        materials.push_back(makeMaterial(spec));
        meshes.push_back(texturedQuad());
    }
    Node n = makeNode(s.store, {{1, 1, meshes, materials}}, {}, nullptr, 5);
    RecordingWriter writer;
    n.node->featureData->write(writer);
    n.node->sharedResource->write(writer);
    EXPECT_EQ(writer.paths(), (std::vector<std::wstring>{L"nodes/5/geometries/0.bin", L"nodes/5/features/0.json",
                                                         L"nodes/5/shared/sharedResource.json"}));
    // After the overflow the node looks like an untextured one: the texture object exists, but it
    // has kind 0, no atlas and no error value.
    EXPECT_EQ(n.material->texture->getBaseColorKind(), 0);
    EXPECT_EQ(n.material->texture->getAtlas(), nullptr);
    EXPECT_EQ(n.node->getTextureError(), 0.0);
    const rapidjson::Document d = parse(writer.members[2].asText());
    EXPECT_TRUE(d["textureDefinitions"].IsNull());
    const auto warnings = log.messages(gnr::LOG_WARNING);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        L"Node 5: 4097 materials do not fit into one texture atlas; the node is written without "
                        L"textures."),
              warnings.end());
    const auto& b = writer.members[0].bytes;
    const i3s::GeometryBufferLayout& l = n.mesh->getLayout();
    // The first source UV is (0, 0), so 0.5 shows that the UVs were replaced and not merely
    // copied. The 64-bit read covers the vertex's four 16-bit region values at once.
    EXPECT_EQ(readAt<float>(b, l.uv0Offset), 0.5f);
    EXPECT_EQ(readAt<std::uint64_t>(b, l.regionOffset), 0u);
}

// Materials are compared by their key, not by identity: two separate but equal materials in
// different nodes share index 0, and the first differing one gets index 1. These numbers rest on
// the order a, b, c, kept both in creation and in the loop.
TEST_F(NodeTextureTest, MaterialKeysAndIndices) {
    Scene s;
    const auto plain = [] { return makeMaterial(); };
    MaterialSpec glowing;
    glowing.emissive = {0.5, 0, 0};
    Node a = makeNode(s.store, {{1, 1, {triangle()}, {plain()}}});
    Node b = makeNode(s.store, {{2, 2, {triangle()}, {plain()}}});
    Node c = makeNode(s.store, {{3, 3, {triangle()}, {makeMaterial(glowing)}}});
    for (Node* n : {&a, &b, &c})
        n->material->ensureTexture();
    EXPECT_EQ(a.material->materialIndex, 0);
    EXPECT_EQ(b.material->materialIndex, 0);
    EXPECT_EQ(c.material->materialIndex, 1);
    EXPECT_EQ(s.store.getMaterialKeys().at(1).emissiveFactor, (std::vector<double>{0.5, 0, 0}));

    // Materials that differ only in metallic: per-texel metallic and roughness, both 1.
    MaterialSpec base;
    base.pbr = true;
    MaterialSpec metal = base;
    metal.metallic = 1.0;
    Node d = makeNode(s.store, {{4, 4, {triangle(), triangle(3)}, {makeMaterial(base), makeMaterial(metal)}}});
    d.material->ensureTexture();
    // One factor can't describe two materials that disagree, so the values move into texels.
    // Factors of 1 leave those texels unchanged when a renderer multiplies them.
    const i3s::MaterialDefinitionKey key =
        s.store.getMaterialKeys().at(static_cast<std::size_t>(d.material->materialIndex));
    EXPECT_TRUE(key.metallicRoughness);
    EXPECT_EQ(key.metallic, 1.0);
    EXPECT_EQ(key.roughness, 1.0);
    EXPECT_FALSE(key.occlusion);

    // Opacity 0.5 without textures: blend and vertex colour alpha.
    MaterialSpec half;
    half.opacity = 0.5;
    Node e = makeNode(s.store, {{5, 5, {triangle()}, {makeMaterial(half)}}});
    EXPECT_TRUE(e.material->blend);
    EXPECT_TRUE(e.material->translucent);
    JsonWriter json;
    // writeSharedMaterial writes a named member and not a whole document, so the enclosing object
    // must be opened and closed here.
    json.StartObject();
    e.material->writeSharedMaterial(json);
    json.EndObject();
    const rapidjson::Document doc = parse(std::string(json.getString(), json.getSize()));
    EXPECT_TRUE(doc["DefaultMaterial0"]["params"]["useVertexColorAlpha"].GetBool());
}

// An opacity map alone doesn't force PNG. A GREY8 map keeps format 1 without blending, while RGB8
// and RGBA8 give format 2 with blending, even though all three maps hold the same value 128.
TEST_F(NodeTextureTest, OpacityMapFormatChoosesTheEncoding) {
    const struct {
        gnrx::Texture::PixelFormat format;
        std::uint8_t expected;
    } cases[] = {{gnrx::Texture::GREY8, 1}, {gnrx::Texture::RGB8, 2}, {gnrx::Texture::RGBA8, 2}};
    for (const auto& c : cases) {
        MaterialSpec spec;
        spec.opacityMap = {solid(4, c.format, 128, L"o")};
        const auto m = makeMaterial(spec);
        const auto d = i3s::MaterialDefinition::create({{{triangle(), m}}}, false);
        EXPECT_EQ(d->textureFormat, c.expected) << int(c.format);
        EXPECT_EQ(d->blend, c.expected == 2);
    }
}

TEST_F(NodeTextureTest, SharedResourceDocument) {
    Scene s;
    Node n = makeNode(s.store, {{1, 1, {triangle()}, {makeMaterial()}}}, {}, nullptr, 12);
    RecordingWriter writer;
    n.node->sharedResource->write(writer);
    ASSERT_EQ(writer.members.size(), 1u);
    EXPECT_EQ(writer.members[0].path, L"nodes/12/shared/sharedResource.json");
    // The whole text is compared, so member order and number style ("0.0", not "0") are fixed as
    // well. The node number 12 appears in both the member key and the name.
    EXPECT_EQ(writer.members[0].asText(),
              R"({"materialDefinitions":{"DefaultMaterial12":{"name":"DefaultMaterial12","type":"standard",)"
              R"("params":{"vertexRegions":true,"vertexColors":true,"useVertexColorAlpha":false,"transparency":0.0,)"
              R"("reflectivity":0.0,"shininess":1.0,"ambient":[0.0,0.0,0.0],"diffuse":[1.0,1.0,1.0],)"
              R"("specular":[0.0,0.0,0.0],)"
              R"("renderMode":"solid","castShadows":true,"receiveShadows":true,"cullFace":"back"}}},)"
              R"("textureDefinitions":null})");
}

} // namespace
