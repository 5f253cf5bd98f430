// The glTF decoder on small hand-written documents: recognition, extensions, buffers, the scene
// walk, faces and texture coordinates.
#include "ArchiveTestSupport.h"
#include "GLTFTestSupport.h"

#include "Icons.h"

#include "gnr/ResolveMap.h"
#include "gnrtest/TempDir.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <functional>

namespace {

using namespace gltftest;

TEST(GLTFDecoderFactory, DescribesTheDecoder) {
    std::unique_ptr<gnrx::ExtensionFactory> made(gltf::makeDecoderFactory());
    auto& factory = dynamic_cast<GLTFDecoderFactory&>(*made);
    EXPECT_EQ(factory.getID(), L"com.velk.gnr.codecs.GLTFDecoder");
    EXPECT_EQ(factory.getName(), L"Khronos glTF Decoder");
    EXPECT_EQ(factory.getDescription(), L"Decodes geometry from the glTF format.");
    EXPECT_EQ(factory.getContentType(), gnr::CT_GEOMETRY);
    EXPECT_EQ(factory.getExtensionType(), gnrx::Extension::ET_DECODER);
    const gnr::DecoderInfo* info = factory.createDecoderInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::wstring(info->getExtensions()), L".glb;.gltf;");
    EXPECT_EQ(info->getType(), gnr::CT_GEOMETRY);
    // The glTF resolve-map provider answers for the images in its buffers.
    EXPECT_TRUE(info->canHandleEmbeddedResources());
    std::size_t lines = 0;
    const char* const* icon = info->getIconLines(&lines);
    ASSERT_GT(lines, 0u);
    EXPECT_EQ(std::string_view(icon[0]).substr(0, 16), std::string_view(codecs::ICON_GLTF).substr(0, 16));
    info->destroy();
    std::unique_ptr<gnrx::Extension> decoder(factory.create());
    EXPECT_NE(dynamic_cast<GLTFDecoder*>(decoder.get()), nullptr);
    EXPECT_EQ(decoder->getContentType(), gnr::CT_GEOMETRY);
}

// The match is on the key alone and minds case: the same valid text fails as .GLB or .Gltf and
// loads as .gltf.
TEST(GLTFDecoder, RecognisesOnlyTheTwoExtensionsAsWritten) {
    Writer w;
    w.scene({w.node({{"mesh", w.mesh("m", w.triangle())}})});
    const std::string text = w.text();
    for (const wchar_t* key : {L"file:/x/a.GLB", L"file:/x/a.Gltf", L"file:/x/a.obj", L"file:/x/a"})
        EXPECT_EQ(failureOf(text, key), "glTF decoder: Unrecognized asset.") << key;
    EXPECT_EQ(decodeText(text, L"file:/x/a.gltf").meshCount(), 1u);
    EXPECT_EQ(decodeBytes(asString(w.glb()), L"file:/x/a.glb").meshCount(), 1u);
}

TEST(GLTFDecoder, RequiredAndUsedExtensions) {
    struct Case {
        std::vector<std::string> required, used;
        std::string failure;
        std::wstring warnings;
    };
    const std::wstring unsupported =
        L"glTF decoder: File is using extension EXT_x which is not supported. Asset might not be fully handled.\n";
    // An unsupported extension stops the decode when it is required, and gives just a warning when
    // it is only listed as used. In the first case the used list names it too, yet no warning is
    // left beside the failure. The third case shows that known extensions raise neither.
    const Case cases[] = {
        {{"EXT_x"}, {"EXT_x"}, "glTF decoder: EXT_x required. Asset cannot be loaded.", L""},
        {{}, {"EXT_x"}, "", unsupported},
        {{"KHR_texture_transform", "MSFT_lod"},
         {"KHR_texture_transform", "MSFT_lod", "KHR_materials_pbrSpecularGlossiness"},
         "",
         L""},
    };
    for (const Case& c : cases) {
        Writer w;
        w.scene({w.node({{"mesh", w.mesh("m", w.triangle())}})});
        w.doc["extensionsRequired"] = c.required;
        w.doc["extensionsUsed"] = c.used;
        codecstest::LogCapture log;
        std::wstring warnings;
        EXPECT_EQ(failureOf(w.text(), L"file:/x/asset.gltf", &warnings), c.failure);
        EXPECT_EQ(warnings, c.warnings);
        const auto errors = log.messages(gnr::LOG_ERROR);
        if (c.failure.empty()) {
            EXPECT_TRUE(errors.empty());
        } else {
            // One error is logged besides the exception, and it names the file by path, without
            // the file: of its key. The search takes the text anywhere in the message, which
            // leaves room for a prefix or a suffix.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(L"glTF decoder: File /x/asset.gltf requires extension EXT_x which is not "
                                     L"supported. Asset cannot be loaded."),
                      std::wstring::npos)
                << errors[0];
        }
    }
}

// Per mesh: its name and the position of the first corner of its first face (the placed origin).
using Placement = std::pair<std::wstring, std::array<double, 3>>;

// The list keeps the order of the decoded meshes, so comparing it checks the order of the walk as
// well as the positions.
std::vector<Placement> placements(const Decoded& d) {
    std::vector<Placement> out;
    for (const auto& mesh : d.geometry->getMeshes())
        out.emplace_back(mesh->getName(), corner(*mesh, 0, 0));
    return out;
}

// The expected lists show a walk that takes scenes in file order, but roots and children last
// first, and puts out a node's own mesh before those of its children. A node reached by two paths
// is placed once for each, with the transforms of that path's parents applied.
TEST(GLTFDecoder, SceneWalkPlacesEachNodeOncePerPath) {
    struct Case {
        const char* name;
        std::function<void(Writer&)> build;
        std::vector<Placement> expected;
    };
    // Members in extra are added to the node and replace those of the same name, so a case can put
    // a matrix beside the translation.
    const auto meshNode = [](Writer& w, const char* name, std::array<float, 3> t, json extra = json::object()) {
        json node{{"mesh", w.mesh(name, w.triangle())}, {"translation", t}};
        node.update(extra);
        return w.node(node);
    };
    const Case cases[] = {
        {"two scenes",
         [&](Writer& w) {
             w.scene({meshNode(w, "a", {1, 0, 0})});
             w.scene({meshNode(w, "b", {2, 0, 0})});
             w.doc["scene"] = 1;
         },
         {{L"a", {1, 0, 0}}, {L"b", {2, 0, 0}}}},
        {"roots and children, last first",
         [&](Writer& w) {
             const int a = meshNode(w, "a", {1, 0, 0});
             const int c = meshNode(w, "c", {0, 1, 0});
             const int d = meshNode(w, "d", {0, 2, 0});
             const int b = meshNode(w, "b", {2, 0, 0}, {{"children", {c, d}}});
             w.scene({a, b});
         },
         {{L"b", {2, 0, 0}}, {L"d", {2, 2, 0}}, {L"c", {2, 1, 0}}, {L"a", {1, 0, 0}}}},
        {"two parents",
         [&](Writer& w) {
             const int x = meshNode(w, "x", {0, 0, 1});
             const int p = w.node({{"translation", {1, 0, 0}}, {"children", {x}}});
             const int q = w.node({{"translation", {0, 2, 0}}, {"children", {x}}});
             // q is the last root, so its copy of x comes first, at (0, 2, 0) + (0, 0, 1) = (0, 2,
             // 1); the copy under p follows at (1, 0, 1).
             w.scene({p, q});
         },
         {{L"x", {0, 2, 1}}, {L"x", {1, 0, 1}}}},
        {"identity matrix with translation",
         [&](Writer& w) {
             // An identity matrix counts as none given, since that is also the default of the
             // member; the translation still applies.
             w.scene({meshNode(w, "m", {1, 2, 3}, {{"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}})});
         },
         {{L"m", {1, 2, 3}}}},
        {"a non-identity matrix wins",
         [&](Writer& w) {
             // The matrix is stored by columns, so the 5 at index 12 is the x offset. The
             // translation beside it is ignored: applied inside the matrix, it would move the
             // origin to (6, 2, 3).
             w.scene({meshNode(w, "m", {1, 2, 3},
                               {{"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}},
                                {"scale", {2, 2, 2}},
                                {"rotation", {0, 0, 1, 0}}})});
         },
         {{L"m", {5, 0, 0}}}},
        {"rotation, scale and parent",
         [&](Writer& w) {
             // Rotation of 90 degrees about z: the triangle's (1, 0, 0) goes to (0, 1, 0).
             const float h = std::sqrt(0.5f);
             // Scale and rotation leave the origin where it is, so only the parent's (10, 0, 0)
             // shows. Composed the wrong way round, the child's transform would take that offset
             // too and give (0, 20, 0).
             const int m =
                 w.node({{"mesh", w.mesh("m", w.triangle())}, {"rotation", {0, 0, h, h}}, {"scale", {2, 2, 2}}});
             w.scene({w.node({{"translation", {10, 0, 0}}, {"children", {m}}})});
         },
         {{L"m", {10, 0, 0}}}},
        {"lines skipped, two primitives as two meshes",
         [&](Writer& w) {
             json line = w.triangle();
             line["mode"] = 1;
             json tri = w.triangle();
             // Three primitives make two meshes: mode 1 is lines and is passed over without a
             // warning, and both triangle primitives take the mesh's name.
             w.doc["meshes"].push_back({{"name", "two"}, {"primitives", {line, tri, tri}}});
             w.scene({w.node({{"mesh", 0}})});
         },
         {{L"two", {0, 0, 0}}, {L"two", {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        Writer w;
        c.build(w);
        const Decoded d = decodeText(w.text());
        EXPECT_EQ(d.warnings, L"") << c.name;
        const auto got = placements(d);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.expected[i].first) << c.name << " " << i;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[i].second[k], c.expected[i].second[k], 1e-6) << c.name << " " << i << " " << k;
        }
    }
}

TEST(GLTFDecoder, RotatedScaledNodeTransformsVerticesAndNormals) {
    Writer w;
    const float h = std::sqrt(0.5f);
    json prim = w.triangle();
    prim["attributes"]["NORMAL"] = w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);
    // The quaternion (h, 0, 0, h) is a quarter turn about x. Three different scales show up a
    // mix-up of axes, and scaling after the turn would give 4 instead of 3 for the last corner's
    // z.
    const int m = w.node({{"mesh", w.mesh("m", prim)}, {"rotation", {h, 0, 0, h}}, {"scale", {2, 3, 4}}});
    w.scene({m});
    const Decoded d = decodeText(w.text());
    const gnrx::Mesh& mesh = d.mesh(0);
    // 90 degrees about x after the scale: x stays (x 2), y goes to z (x 3).
    const auto b = corner(mesh, 0, 1);
    const auto c = corner(mesh, 0, 2);
    EXPECT_NEAR(b[0], 2, 1e-6);
    EXPECT_NEAR(c[2], 3, 1e-6);
    EXPECT_NEAR(c[1], 0, 1e-6);
    // The turn takes the normal (0, 0, 1) to (0, -1, 0). Its length stays 1 although the node
    // scales z by 4, so normals must not simply go through the vertex transform.
    const auto& normals = mesh.getVertexNormalsCoords();
    ASSERT_GE(normals.size(), 3u);
    EXPECT_NEAR(normals[0], 0, 1e-6);
    EXPECT_NEAR(normals[1], -1, 1e-6);
    EXPECT_NEAR(normals[2], 0, 1e-6);
}

TEST(GLTFDecoder, FacesOfTheTriangleModes) {
    struct Case {
        int mode;
        std::vector<std::uint32_t> indices; // none: the vertices in order
        std::size_t vertices;
        std::vector<std::array<int, 3>> faces; // by vertex number
    };
    // Mode 4 is separate triangles, 5 a strip and 6 a fan. Seven indices in mode 4 make two faces
    // and the seventh is dropped. In a strip every second face swaps its last two corners to keep
    // the winding, so 1, 2, 3 becomes 1, 3, 2. In a fan each face starts at the first index. Two
    // indices make no face in either.
    const Case cases[] = {
        {4, {0, 1, 2, 3, 4, 5, 6}, 8, {{0, 1, 2}, {3, 4, 5}}},
        {5, {0, 1, 2, 3, 4}, 5, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}},
        {6, {0, 1, 2, 3, 4}, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {5, {0, 1}, 5, {}},
        {6, {0, 1}, 5, {}},
        {4, {}, 6, {{0, 1, 2}, {3, 4, 5}}},
        {5, {}, 4, {{0, 1, 2}, {1, 3, 2}}},
        {4, {7, 6, 5}, 8, {{7, 6, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.indices.size() << " indices");
        Writer w;
        // Vertex i at (i, i^2 mod 7, 1): no three of a face on one line.
        std::vector<float> positions;
        // With x equal to the vertex number, the x of a face corner tells which vertex it came
        // from.
        for (std::size_t i = 0; i < c.vertices; ++i)
            positions.insert(positions.end(), {float(i), float(i * i % 7), 1.0f});
        json prim{{"attributes", {{"POSITION", w.floats(positions, "VEC3", 3)}}}, {"mode", c.mode}};
        if (!c.indices.empty())
            prim["indices"] = w.indices(c.indices);
        // The second root keeps the asset from being empty when m makes no face and so no mesh.
        // Roots are walked last first, so other is mesh 0 and m, when there, is mesh 1.
        w.scene({w.node({{"mesh", w.mesh("m", prim)}}), w.node({{"mesh", w.mesh("other", w.triangle())}})});
        const Decoded d = decodeText(w.text());
        const std::size_t meshes = c.faces.empty() ? 1 : 2;
        ASSERT_EQ(d.meshCount(), meshes);
        if (c.faces.empty())
            continue;
        const gnrx::Mesh& mesh = d.mesh(1);
        ASSERT_EQ(mesh.getFaceCount(), c.faces.size());
        for (std::uint32_t f = 0; f < c.faces.size(); ++f)
            for (std::uint32_t k = 0; k < 3; ++k)
                EXPECT_EQ(corner(mesh, f, k)[0], c.faces[f][k]) << f << " " << k;
    }
}

TEST(GLTFDecoder, DefaultMaterialGetsTheFirstUVSetInSixSetsFlipped) {
    Writer w;
    w.scene({w.node({{"mesh", w.mesh("m", w.triangle())}})});
    const Decoded d = decodeText(w.text());
    const gnrx::Mesh& mesh = d.mesh(0);
    for (std::uint32_t set = 0; set < 10; ++set) {
        const bool filled = set == 0 || set >= 5;
        // Sets past the count are absent, which is right only for those meant to be empty; as set
        // 9 is to be filled, the mesh needs at least ten sets.
        if (set >= mesh.getUVSetsCount()) {
            EXPECT_FALSE(filled) << set;
            continue;
        }
        const auto& uvs = mesh.getUVCoords(set);
        if (!filled) {
            EXPECT_TRUE(uvs.empty()) << set;
            continue;
        }
        ASSERT_EQ(uvs.size(), 6u) << set;
        // The corner at (0, 1, 0) had (0.25, 0.25).
        const std::uint32_t k = mesh.getFaceUVIndices(0, set)[2];
        EXPECT_DOUBLE_EQ(uvs[2 * k], 0.25) << set;
        EXPECT_DOUBLE_EQ(uvs[2 * k + 1], 0.75) << set;
    }
    EXPECT_EQ(d.warnings, L"");
}

TEST(GLTFDecoder, NormalizedTexCoordsAreScaledBeforeTheFlip) {
    Writer w;
    json prim = w.triangle();
    // Four byte pairs, of which the three vertices use the first three. The last corner's 51
    // becomes 51 / 255 = 0.2 and v then 1 - 0.2 = 0.8; flipping first would give (1 - 51) / 255,
    // about -0.2.
    const std::uint8_t bytes[] = {0, 0, 255, 0, 51, 51, 0, 0};
    const int view = w.addView(bytes, sizeof bytes);
    const int uv = w.addAccessor(view, 3, 5121, "VEC2");
    w.doc["accessors"][uv]["normalized"] = true;
    prim["attributes"]["TEXCOORD_0"] = uv;
    w.scene({w.node({{"mesh", w.mesh("m", prim)}})});
    const Decoded d = decodeText(w.text());
    const gnrx::Mesh& mesh = d.mesh(0);
    const auto& uvs = mesh.getUVCoords(0);
    const std::uint32_t k = mesh.getFaceUVIndices(0, 0)[2];
    EXPECT_NEAR(uvs[2 * k], 0.2, 1e-6);
    EXPECT_NEAR(uvs[2 * k + 1], 0.8, 1e-6);
}

TEST(GLTFDecoder, AccessorWithoutBufferViewReadsZeros) {
    Writer w;
    json prim = w.triangle();
    // With no bufferView the accessor stands for zeros, as glTF has it. The flip then turns each v
    // into 1, so the expected values alternate 0 and 1.
    w.doc["accessors"].push_back({{"count", 3}, {"componentType", 5126}, {"type", "VEC2"}});
    prim["attributes"]["TEXCOORD_0"] = w.doc["accessors"].size() - 1;
    w.scene({w.node({{"mesh", w.mesh("m", prim)}})});
    const Decoded d = decodeText(w.text());
    const auto& uvs = d.mesh(0).getUVCoords(0);
    ASSERT_EQ(uvs.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(uvs[i], i % 2 == 0 ? 0.0 : 1.0);
}

TEST(GLTFDecoder, EmbeddedBufferLengthEstimate) {
    // Four characters of base64 give the 3 bytes that byteLength asks for. Three characters are
    // not a whole group and the star is outside the alphabet; both fail with the same text.
    for (const auto& [payload, failure] : {std::pair<std::string, std::string>{"AAAA", ""},
                                           {"AAA", "Invalid buffer.uri value : malformed base64"},
                                           {"AA*A", "Invalid buffer.uri value : malformed base64"}}) {
        Writer w;
        w.scene({w.node({{"mesh", w.mesh("m", w.triangle())}})});
        w.doc["buffers"] = json::array(
            {json::object(), {{"byteLength", 3}, {"uri", "data:application/octet-stream;base64," + payload}}});
        EXPECT_EQ(failureOf(w.text(), L"file:/x/a.gltf"), failure) << payload;
    }
}

// An asset in a caller's memory has no files beside it: a buffer name is never read as the size
// of a block at the asset's address (ffffffff.bin would be 4 GiB from there).
TEST(GLTFDecoder, BufferFilesBesideAnAssetInMemoryAreRefused) {
    for (const std::string uri : {"ffffffff.bin", "5.bin", "sub/10.bin"}) {
        SCOPED_TRACE(uri);
        Writer w;
        w.scene({w.node({{"mesh", w.mesh("m", w.triangle())}})});
        const std::string text = w.textWithBufferFile(uri);
        // The key describes the memory of text itself, so text has to stay alive and unchanged
        // until the decode is over.
        const std::wstring key = gnrx::URIUtils::createMemoryURI(text.data(), text.size(), L".gltf")->getText();
        ensureWorld();
        std::istringstream stream(text);
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        try {
            GLTFDecoder().decode(results, stream, nullptr, key, nullptr, warnings);
            ADD_FAILURE() << "decoded";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_INVALID_URI);
        }
        EXPECT_TRUE(results.empty());
    }
}

TEST(GLTFDecoder, BufferFilesBesideTheAsset) {
    gnrtest::TempDir dir;
    struct Case {
        std::string uri;
        fs::path file;
        std::string failure;
    };
    // The uri is percent-decoded before it is used and before it is judged: old%20house.bin opens
    // a file with a space, and %2e%2e/a.bin is refused like ../a.bin. A backslash separates
    // folders too. The failure text quotes the uri as written in the asset, not its decoded form.
    const Case cases[] = {
        {"a.bin", "a.bin", ""},
        {"sub/b.bin", "sub/b.bin", ""},
        {"old%20house.bin", "old house.bin", ""},
        {"../a.bin", "", "Invalid buffer.uri value : ../a.bin"},
        {"%2e%2e/a.bin", "", "Invalid buffer.uri value : %2e%2e/a.bin"},
        {"/a.bin", "", "Invalid buffer.uri value : /a.bin"},
        {"sub\\..\\..\\a.bin", "", "Invalid buffer.uri value : sub\\..\\..\\a.bin"},
    };
    for (const Case& c : cases) {
        Writer w;
        w.scene({w.node({{"mesh", w.mesh("m", w.triangle())}})});
        const std::string text = w.textWithBufferFile(c.uri);
        if (!c.file.empty())
            writeFile(dir.path() / "asset" / c.file, asString(w.bin));
        const fs::path asset = dir.path() / "asset" / "model.gltf";
        // model.gltf itself is not written by this test: its text is passed in, and the key only
        // tells in which folder to look for the buffer.
        EXPECT_EQ(failureOf(text, fileKey(asset)), c.failure) << c.uri;
        if (!c.file.empty())
            fs::remove(dir.path() / "asset" / c.file);
    }
    // A file that is not there is not silently empty.
    Writer w;
    w.scene({w.node({{"mesh", w.mesh("m", w.triangle())}})});
    EXPECT_NE(failureOf(w.textWithBufferFile("gone.bin"), fileKey(dir.path() / "model.gltf")), "");
}

// A buffer of a glTF file inside a 7-Zip rule package is a member of the package: a file URI of
// its own is refused, never read through the key-as-URI fall-back.
TEST(GLTFDecoder, BufferFilesOfAPackagedAssetStayInside) {
    gnrtest::TempDir dir;
    Writer w;
    w.scene({w.node({{"mesh", w.mesh("m", w.triangle())}})});
    // The outside file exists and holds valid data, so a refusal cannot come from a missing or
    // short buffer.
    writeFile(dir.path() / "outside.bin", asString(w.bin));
    const std::string outside = "file:" + (dir.path() / "outside.bin").string();
    const struct {
        std::string uri;
        bool packagedReads;
    } cases[] = {{"a.bin", true}, {outside, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const std::string text = w.textWithBufferFile(c.uri);
        // The loop variable is a reference into cases, so the pointer difference is its index and
        // each case gets its own package, set0.rpk or set1.rpk.
        const fs::path package = dir.path() / ("set" + std::to_string(&c - cases) + ".rpk");
        codecstest::write7z(package, {{"model.gltf", text}, {"a.bin", asString(w.bin)}});
        ensureWorld();
        const codecstest::Owned<const gnr::ResolveMap> map(gnr::createResolveMap(fileKey(package).c_str()));
        ASSERT_NE(map.get(), nullptr);
        std::istringstream stream(text);
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        std::string failure;
        try {
            // The key is the asset's name inside the package, and the buffer is looked up through
            // the map, which has to outlive the call.
            GLTFDecoder().decode(results, stream, nullptr, L"model.gltf",
                                 dynamic_cast<const gnrx::ResolveMap*>(map.get()), warnings);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, c.packagedReads ? "" : "asset path outside the package: " + outside);
    }
}

} // namespace
