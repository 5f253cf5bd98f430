// The glTF document model and its loaders: defaults, wrong types, the GLB container checks, the
// embedded-buffer decoder and the buffer-uri test.
#include "GLTFTestSupport.h"

namespace {

using namespace gltftest;

// The text of a failure and of the failure nested in it.
std::pair<std::string, std::string> nestedFailure(const std::function<void()>& body) {
    // Only invalid_gltf_document is caught: any other exception leaves the function and fails the
    // test. Both strings are empty when body does not throw.
    try {
        body();
    } catch (const gltf::invalid_gltf_document& e) {
        // rethrow_if_nested returns quietly when nothing is nested; control then falls to the
        // return below, which gives the outer text with an empty inner one.
        try {
            std::rethrow_if_nested(e);
        } catch (const std::exception& inner) {
            return {e.what(), inner.what()};
        }
        return {e.what(), ""};
    }
    return {"", ""};
}

TEST(GLTFDocument, DefaultsAreGLTFs) {
    std::istringstream text(R"({"asset":{"version":"2.0"},
        "accessors":[{"count":3,"componentType":5126,"type":"VEC3"}],
        "bufferViews":[{"buffer":0,"byteLength":8}], "buffers":[{"byteLength":8}],
        "images":[{"uri":"a.png"}], "textures":[{}],
        "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0,
            "extensions":{"KHR_texture_transform":{}},"extras":{"x":1}}},
            "normalTexture":{"index":0}, "extensions":{"E":{}}}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}], "nodes":[{}]})");
    const gltf::Document d = gltf::loadFromText(text);
    // An index that is not given is -1, since 0 is a valid index.
    EXPECT_EQ(d.accessors[0].bufferView, -1);
    EXPECT_EQ(d.accessors[0].byteOffset, 0);
    EXPECT_FALSE(d.accessors[0].normalized);
    EXPECT_EQ(d.bufferViews[0].byteStride, 0);
    EXPECT_EQ(d.images[0].bufferView, -1);
    EXPECT_EQ(d.textures[0].source, -1);
    const gltf::Material& m = d.materials[0];
    EXPECT_EQ(m.alphaMode, gltf::Material::AlphaMode::Opaque);
    EXPECT_FLOAT_EQ(m.alphaCutoff, 0.5f);
    EXPECT_EQ(m.pbrMetallicRoughness.baseColorFactor, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(m.pbrMetallicRoughness.metallicFactor, 1.0f);
    EXPECT_FLOAT_EQ(m.pbrMetallicRoughness.roughnessFactor, 1.0f);
    EXPECT_EQ(m.pbrMetallicRoughness.baseColorTexture.texCoord, 0);
    // The extensions and extras members are kept together as one raw JSON object; a member that is
    // not there gets no key, as the material below shows.
    EXPECT_EQ(m.pbrMetallicRoughness.baseColorTexture.extensionsAndExtras,
              json::parse(R"({"extensions":{"KHR_texture_transform":{}},"extras":{"x":1}})"));
    EXPECT_EQ(m.pbrMetallicRoughness.metallicRoughnessTexture.index, -1);
    EXPECT_FLOAT_EQ(m.normalTexture.scale, 1.0f);
    EXPECT_FLOAT_EQ(m.occlusionTexture.strength, 1.0f);
    EXPECT_EQ(m.emissiveFactor, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(m.extensionsAndExtras, json::parse(R"({"extensions":{"E":{}}})"));
    const gltf::Primitive& p = d.meshes[0].primitives[0];
    EXPECT_EQ(p.mode, gltf::Primitive::Mode::Triangles);
    EXPECT_EQ(p.indices, -1);
    EXPECT_EQ(p.material, -1);
    EXPECT_EQ(p.attribute("POSITION"), 0);
    EXPECT_EQ(p.attribute("NORMAL"), -1);
    const gltf::Node& n = d.nodes[0];
    EXPECT_EQ(n.mesh, -1);
    EXPECT_EQ(n.matrix, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(n.rotation, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(n.scale, (std::array<float, 3>{1, 1, 1}));
}

TEST(GLTFDocument, MissingMembersAndWrongTypesFail) {
    // Some of the less plain cases: count must be a whole number and not negative, so 3.5 and -1
    // fail; a matrix needs its 16 numbers; 4294967296 is 2^32, too large for a 32-bit index; the
    // modes end at 6; and text after the closing brace counts as an error just as a document cut
    // short does.
    const char* cases[] = {
        R"([])",
        R"({})",
        R"({"asset":{},"accessors":[{"componentType":5126,"type":"VEC3"}]})",
        R"({"asset":{},"accessors":[{"count":"3","componentType":5126,"type":"VEC3"}]})",
        R"({"asset":{},"accessors":[{"count":3.5,"componentType":5126,"type":"VEC3"}]})",
        R"({"asset":{},"accessors":[{"count":-1,"componentType":5126,"type":"VEC3"}]})",
        R"({"asset":{},"accessors":[{"count":1,"componentType":5126,"type":3}]})",
        R"({"asset":{},"bufferViews":[{"byteLength":4}]})",
        R"({"asset":{},"buffers":[{"uri":"a.bin"}]})",
        R"({"asset":{},"nodes":[{"children":[1.5]}]})",
        R"({"asset":{},"nodes":[{"matrix":[1,0,0]}]})",
        R"({"asset":{},"nodes":[{"mesh":4294967296}]})",
        R"({"asset":{},"meshes":[{}]})",
        R"({"asset":{},"meshes":[{"primitives":[{"attributes":{"POSITION":0},"mode":7}]}]})",
        R"({"asset":{},"materials":[{"pbrMetallicRoughness":{"baseColorTexture":{}}}]})",
        R"({"asset":{},"materials":[{"alphaCutoff":"0.5"}]})",
        R"({"asset":{},"extensionsUsed":[1]})",
        R"({"asset":{},"scenes":[{"nodes":{}}]})",
        R"({"asset":{}} trailing)",
        R"({"asset":)",
    };
    for (const char* text : cases) {
        std::istringstream stream(text);
        const auto [outer, inner] = nestedFailure([&] { gltf::loadFromText(stream); });
        EXPECT_EQ(outer, gltf::INVALID_DOCUMENT_TEXT) << text;
        EXPECT_FALSE(inner.empty()) << text;
    }
}

TEST(GLTFDocument, BinaryOffsetFollowsTheJSONChunk) {
    Writer w;
    w.floats({1, 2, 3}, "VEC3", 3);
    const std::vector<std::uint8_t> glb = w.glb();
    std::istringstream stream(asString(glb));
    std::uint64_t offset = 0;
    gltf::Document d = gltf::loadFromBinary(stream, offset);
    std::uint32_t jsonLength;
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    // 12 bytes of file header, 8 of JSON chunk head and 8 of BIN chunk head make the 28: the
    // offset points at the first byte of the BIN data, not at its chunk.
    EXPECT_EQ(offset, jsonLength + 28u);
    // Goes on from where loadFromBinary left the same stream, so the two calls must come in this
    // order.
    gltf::readBinaryChunk(d, stream);
    EXPECT_EQ(d.buffers[0].data, w.bin);
    // Three floats are 12 bytes, already a multiple of 4, so no padding follows the data and the
    // ranges can match to the end of the file.
    EXPECT_EQ(std::vector<std::uint8_t>(glb.begin() + static_cast<std::ptrdiff_t>(offset), glb.end()), w.bin);
}

// Each container fault, as the loader that meets it names it.
TEST(GLTFDocument, MalformedContainersFailWithTheirTexts) {
    Writer w;
    w.floats({1, 2, 3}, "VEC3", 3);
    const std::vector<std::uint8_t> good = w.glb();
    std::uint32_t jsonLength;
    std::memcpy(&jsonLength, good.data() + 12, 4);
    // The BIN chunk head starts after the 12-byte file header, the 8-byte JSON chunk head and the
    // JSON; its length is at binHead, its type at binHead + 4 and its data at binHead + 8.
    const std::size_t binHead = 20 + jsonLength;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        const char* text;
    };
    const auto set32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        std::memcpy(&b[at], &v, 4);
    };
    // File header and JSON chunk head take 20 bytes, so 19 are too few. A JSON length equal to the
    // total cannot fit, as those 20 bytes count too. In "JSON beyond the file" both lengths agree
    // with each other (0xFFFFFF00 + 20 is below 0xFFFFFFF0), so only the stream's real size gives
    // the fault away. "BIN length" claims 16 bytes where 12 follow. The last two cases correct the
    // total after cutting, so the fault is met in the BIN chunk and not in the header.
    const Case cases[] = {
        {"short head", [](auto& b) { b.resize(19); }, gltf::INVALID_GLB_FILE},
        {"magic", [&](auto& b) { set32(b, 0, 0x46546C66); }, gltf::INVALID_GLB_HEADER},
        {"JSON type", [&](auto& b) { set32(b, 16, 0x4E4F534B); }, gltf::INVALID_GLB_HEADER},
        {"JSON longer than total", [&](auto& b) { set32(b, 12, static_cast<std::uint32_t>(b.size())); },
         gltf::INVALID_GLB_HEADER},
        {"total beyond the file", [&](auto& b) { set32(b, 8, 0xFFFFFFF0u); }, gltf::INVALID_GLB_FILE},
        {"JSON beyond the file", [&](auto& b) { set32(b, 12, 0xFFFFFF00u), set32(b, 8, 0xFFFFFFF0u); },
         gltf::INVALID_GLB_FILE},
        {"short JSON", [&](auto& b) { b.resize(binHead - 2); }, gltf::INVALID_GLB_FILE},
        {"BIN type", [&](auto& b) { set32(b, binHead + 4, 0x004E4943); }, gltf::INVALID_GLB_BUFFER_DATA},
        {"BIN length", [&](auto& b) { set32(b, binHead, 16); }, gltf::INVALID_GLB_BUFFER_DATA},
        {"BIN beyond the file",
         [&](auto& b) { b.resize(b.size() - 4), set32(b, 8, static_cast<std::uint32_t>(b.size())); },
         gltf::INVALID_GLB_BUFFER_DATA},
        {"no BIN head", [&](auto& b) { b.resize(binHead + 4), set32(b, 8, static_cast<std::uint32_t>(b.size())); },
         gltf::INVALID_GLB_BUFFER_DATA},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.edit(bytes);
        std::istringstream stream(asString(bytes));
        // Both loaders run in one body, because a fault in the BIN chunk may pass the first and be
        // met by the second.
        const auto [outer, inner] = nestedFailure([&] {
            std::uint64_t offset = 0;
            gltf::Document d = gltf::loadFromBinary(stream, offset);
            gltf::readBinaryChunk(d, stream);
        });
        EXPECT_EQ(outer, gltf::INVALID_DOCUMENT_TEXT) << c.name;
        EXPECT_EQ(inner, c.text) << c.name;
    }
}

TEST(GLTFDocument, EmbeddedBuffersNeedStrictBase64WithinTheirLength) {
    struct Case {
        const char* payload;
        std::int64_t byteLength;
        bool ok;
        std::vector<std::uint8_t> bytes;
    };
    // AAAA gives 3 bytes and passes for a byteLength of 1 with all 3 kept, as base64 comes in
    // groups of 3; 6 bytes for a length of 3 are refused. A length of 0 fails even for an empty
    // payload. Padding may only end the text: AA== gives 1 byte, AA=A fails.
    const Case cases[] = {
        {"AAAA", 3, true, {0, 0, 0}}, {"AAAA", 1, true, {0, 0, 0}}, {"AAAA", 0, false, {}},
        {"AAA", 3, false, {}},        {"", 0, false, {}},           {"AAAAAAAA", 3, false, {}},
        {"AA==", 1, true, {0}},       {"A*AA", 3, false, {}},       {"AA=A", 3, false, {}},
    };
    for (const Case& c : cases) {
        const std::string uri = std::string("data:application/octet-stream;base64,") + c.payload;
        ASSERT_TRUE(gltf::isEmbeddedBufferUri(uri));
        std::vector<std::uint8_t> out;
        EXPECT_EQ(gltf::decodeEmbeddedBuffer(uri, c.byteLength, out), c.ok) << c.payload << " " << c.byteLength;
        EXPECT_EQ(out, c.bytes) << c.payload;
    }
    EXPECT_FALSE(gltf::isEmbeddedBufferUri("data:application/gltf-buffer;base64,AAAA"));
}

TEST(GLTFDocument, SafeBufferUrisStayBesideTheAsset) {
    // Only a.bin and sub/a.bin pass. Two dots in a row are refused even inside a name, so a..bin
    // fails although it leaves no folder, and a leading slash or backslash is refused as well.
    for (const char* uri :
         {"a.bin", "sub/a.bin", "a..bin", "../a.bin", "sub/../../a.bin", "/a.bin", "\\a.bin", "..\\a"})
        EXPECT_EQ(gltf::isSafeBufferUri(uri), std::string_view(uri) == "a.bin" || std::string_view(uri) == "sub/a.bin")
            << uri;
    EXPECT_EQ(gltf::makeImageKey(2), L"img2");
}

} // namespace
