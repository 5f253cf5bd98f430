// Untrusted structure: every document here breaks one rule of glTF and is refused with
// gltf::invalid_gltf_document before anything is read out of range or allocated beyond its bytes.
#include "GLTFTestSupport.h"

#include <functional>

namespace {

using namespace gltftest;

// One row of the table: edit damages a fresh copy of the valid base document, and text must then
// occur somewhere in the failure. The flag glb comes last with a default, so rows that test plain
// glTF text leave it out.
struct Case {
    const char* name;
    std::function<void(Writer&)> edit;
    const char* text; // a piece of the failure's text (or of the failure nested in it)
    bool glb = false;
};

// A valid base: one triangle with normals, indices and a material, under one node.
Writer base() {
    // The order of the calls below fixes the accessor numbers the table relies on: triangle()
    // comes first and brings accessor 0 for POSITION, the normals become accessor 2 and the
    // indices accessor 3. Adding an accessor in between would make rows such as "indices as VEC3"
    // damage the wrong one.
    Writer w;
    json prim = w.triangle();
    prim["attributes"]["NORMAL"] = w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);
    prim["indices"] = w.indices({0, 1, 2});
    prim["material"] = 0;
    w.doc["materials"] = json::array({json::object()});
    w.scene({w.node({{"mesh", w.mesh("m", prim)}})});
    return w;
}

// Gives a reference into w.doc, so an assignment through it changes the document in place. The
// accessor must already exist: on a non-const array, nlohmann's operator[] fills up with nulls
// instead of failing.
json& accessor(Writer& w, int i) {
    return w.doc["accessors"][i];
}

// Replaces the node tree with an acyclic one, so a search for cycles alone cannot refuse it. With
// 2 levels there are 5 nodes and 4 paths from node 0 to node 4; with 64 levels, 129 nodes and 2^64
// paths.
void diamonds(Writer& w, int levels) {
    // Node 2k has two children 2k+1 and 2k+2, which both have child 2k+2... : each level doubles
    // the paths to the last node.
    w.doc["nodes"] = json::array();
    for (int k = 0; k < levels; ++k) {
        const int top = 2 * k;
        w.doc["nodes"].push_back({{"children", {top + 1, top + 2}}});
        w.doc["nodes"].push_back({{"children", {top + 2}}});
    }
    // This is node 2 * levels, the one the last level points at. Without it the tree would name a
    // missing node and be refused for that instead.
    w.doc["nodes"].push_back(json::object());
    w.doc["scenes"] = json::array({{{"nodes", {0}}}});
}

TEST(GLTFMalformed, RefusedBeforeAnythingIsReadOutOfRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row makes its change to a document that is otherwise valid, so the failure can be
    // traced to that change. In the first row, for example, three positions of 12 bytes each,
    // moved by 4 bytes, end at byte 40 of a view of 36.
    const Case cases[] = {
        {"accessor past its view", [](Writer& w) { accessor(w, 0)["byteOffset"] = 4; },
         "accessor 0 ends beyond buffer view 0"},
        {"accessor count past its view", [](Writer& w) { accessor(w, 0)["count"] = 4; }, "ends beyond buffer view"},
        {"view past its buffer", [](Writer& w) { w.doc["bufferViews"][0]["byteLength"] = 1000; },
         "buffer view 0 ends beyond buffer 0"},
        {"view offset past its buffer",
         [](Writer& w) { w.doc["bufferViews"][0]["byteOffset"] = std::numeric_limits<std::int64_t>::max(); },
         "buffer view 0 ends beyond buffer 0"},
        {"stride times count past 32 bits",
         [](Writer& w) {
             w.doc["bufferViews"][0]["byteStride"] = 252;
             w.doc["bufferViews"][0]["byteLength"] = 36;
             // The count is 17,043,521 + 2 = 17,043,523, and times the stride of 252 that makes
             // 4,294,967,796, which 32 bits would cut down to 500. The expected text is only the
             // general prefix, so the row does not tie down which check refuses.
             accessor(w, 0)["count"] = 4294967296LL / 252 + 2;
         },
         "Invalid glTF document"},
        {"count past 32 bits", [](Writer& w) { accessor(w, 0)["count"] = 4294967296LL; }, "too many elements"},
        {"index not below the vertex count",
         [](Writer& w) {
             // With three vertices the valid indices are 0 to 2, so 3 is the smallest bad one. The
             // message counts elements from zero.
             const std::uint32_t bad[] = {0, 1, 3};
             const int view = w.addView(bad, sizeof bad);
             // The new accessor is appended and the primitive pointed at it, which leaves accessor
             // 3 in place but unused. Component type 5125 is glTF's unsigned int, matching the
             // array above; the float rows below use 5126.
             w.doc["meshes"][0]["primitives"][0]["indices"] = w.addAccessor(view, 3, 5125, "SCALAR");
         },
         "index 3 of element 2 is not below the vertex count 3"},
        {"NaN float index",
         [nan](Writer& w) {
             // Every ordered comparison with NaN is false, so a test of the form "index >= count"
             // would let it through, and converting it to an integer is undefined behaviour.
             const float bad[] = {0, 1, nan};
             const int view = w.addView(bad, sizeof bad);
             w.doc["meshes"][0]["primitives"][0]["indices"] = w.addAccessor(view, 3, 5126, "SCALAR");
         },
         "is not a vertex index"},
        {"huge float index",
         [](Writer& w) {
             // 3e9 fits an unsigned 32-bit integer but not a signed one, whose largest value is
             // 2,147,483,647.
             const float bad[] = {0, 1, 3e9f};
             const int view = w.addView(bad, sizeof bad);
             w.doc["meshes"][0]["primitives"][0]["indices"] = w.addAccessor(view, 3, 5126, "SCALAR");
         },
         "is not a vertex index"},
        {"dangling scene node", [](Writer& w) { w.doc["scenes"][0]["nodes"] = {5}; }, "scene 0 names node 5"},
        {"dangling child", [](Writer& w) { w.doc["nodes"][0]["children"] = {1}; }, "node 0 names child node 1"},
        {"dangling mesh", [](Writer& w) { w.doc["nodes"][0]["mesh"] = 3; }, "node 0 names mesh 3"},
        {"dangling accessor", [](Writer& w) { w.doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 40; },
         "mesh 0 names accessor 40"},
        {"dangling indices", [](Writer& w) { w.doc["meshes"][0]["primitives"][0]["indices"] = 40; },
         "mesh 0 names accessor 40"},
        {"dangling view", [](Writer& w) { accessor(w, 0)["bufferView"] = 9; }, "accessor 0 names buffer view 9"},
        {"dangling buffer", [](Writer& w) { w.doc["bufferViews"][0]["buffer"] = 1; }, "buffer view 0 names buffer 1"},
        {"dangling material", [](Writer& w) { w.doc["meshes"][0]["primitives"][0]["material"] = 1; },
         "mesh 0 names material 1"},
        {"dangling texture",
         [](Writer& w) { w.doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 0; },
         "material 0 names texture 0"},
        {"dangling image",
         [](Writer& w) {
             // The base material is empty and uses no texture, so this row also shows that
             // references are checked in textures no material names.
             w.doc["textures"] = json::array({{{"source", 2}}});
         },
         "texture 0 names image 2"},
        {"dangling image view",
         [](Writer& w) {
             w.doc["images"] = json::array({{{"bufferView", 7}, {"mimeType", "image/png"}}});
         },
         "image 0 names buffer view 7"},
        {"self-child", [](Writer& w) { w.doc["nodes"][0]["children"] = {0}; }, "node 0 is its own ancestor"},
        {"A to B to A",
         [](Writer& w) {
             w.doc["nodes"][0]["children"] = {1};
             w.doc["nodes"].push_back({{"children", {0}}});
         },
         "is its own ancestor"},
        {"64 stacked diamonds", [](Writer& w) { diamonds(w, 64); }, "node hierarchy too large"},
        {"wide fans of one child",
         [](Writer& w) {
             // Each level lists the next node 4,000 times: the stack, not the visits, would grow.
             w.doc["nodes"] = json::array();
             // The parentheses matter: they make 4,000 copies of one index, where braces would
             // make a list of two numbers. Four such levels give 4,000^4 paths from only 16,000
             // child entries.
             for (int level = 0; level < 4; ++level)
                 w.doc["nodes"].push_back({{"children", std::vector<int>(4000, level + 1)}});
             w.doc["nodes"].push_back(json::object());
             w.doc["scenes"] = json::array({{{"nodes", {0}}}});
         },
         "node hierarchy too large"},
        {"POSITION as VEC2", [](Writer& w) { accessor(w, 0)["type"] = "VEC2"; },
         "accessor 0 of POSITION has the wrong type"},
        {"indices as VEC3", [](Writer& w) { accessor(w, 3)["type"] = "VEC3"; }, "of indices has the wrong type"},
        {"NORMAL shorter than POSITION", [](Writer& w) { accessor(w, 2)["count"] = 2; },
         "attributes of different counts"},
        {"unknown component type", [](Writer& w) { accessor(w, 0)["componentType"] = 5124; },
         "gltf: Wrong accessor component type"},
        {"unknown accessor type", [](Writer& w) { accessor(w, 0)["type"] = "VEC5"; }, "gltf: Wrong accessor type"},
        {"GLB without buffers",
         [](Writer& w) { w.doc.erase("bufferViews"), w.doc.erase("accessors"), w.doc.erase("meshes"), w.bin.clear(); },
         "needs a first buffer", true},
    };
    for (const Case& c : cases) {
        Writer w = base();
        c.edit(w);
        std::string bytes;
        if (c.glb) {
            bytes = asString(w.glb());
            if (c.name == std::string("GLB without buffers")) {
                // Rewrite without the buffers member.
                w.doc.erase("buffers");
                // The JSON chunk is padded to a multiple of four bytes as GLB requires, with
                // spaces because they are still valid JSON after the closing brace.
                std::string text = w.doc.dump();
                while (text.size() % 4 != 0)
                    text.push_back(' ');
                std::vector<std::uint8_t> out;
                // Writes the lowest byte first, as GLB's little-endian fields need, whatever the
                // byte order of the host.
                const auto put32 = [&out](std::uint32_t v) {
                    for (int i = 0; i < 4; ++i)
                        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
                };
                // The total length is 12 bytes of file header, 8 of JSON chunk header, the text,
                // and 8 for the header of the empty binary chunk: 100 bytes of text give 128.
                put32(gltf::GLB_MAGIC), put32(2), put32(static_cast<std::uint32_t>(20 + text.size() + 8));
                put32(static_cast<std::uint32_t>(text.size())), put32(gltf::GLB_CHUNK_JSON);
                out.insert(out.end(), text.begin(), text.end());
                put32(0), put32(gltf::GLB_CHUNK_BIN);
                bytes = asString(out);
            }
        } else {
            bytes = w.text();
        }
        const std::string failure = failureOf(bytes, c.glb ? L"file:/x/a.glb" : L"file:/x/a.gltf");
        // If the decode succeeds the failure is empty, so the search finds nothing and the row
        // fails as it should.
        EXPECT_NE(failure.find(c.text), std::string::npos) << c.name << ": " << failure;
    }
}

// The GLB container's own lengths lie: refused before the lengths are allocated.
TEST(GLTFMalformed, LyingGLBLengths) {
    const std::vector<std::uint8_t> good = base().glb();
    std::uint32_t jsonLength;
    std::memcpy(&jsonLength, good.data() + 12, 4);
    // These are the offsets of the total length, the JSON chunk's length and the binary chunk's
    // length. The last follows the 12-byte file header, the 8-byte chunk header and the JSON
    // itself, so it has to be worked out from the length just read.
    const std::size_t at[] = {8, 12, 20 + jsonLength};
    for (const std::size_t offset : at) {
        std::vector<std::uint8_t> bytes = good;
        // The value lies 16 below 2^32, so adding a 20-byte offset to it in 32 bits would wrap
        // round to 4 and look small.
        const std::uint32_t lie = 0xFFFFFFF0u;
        std::memcpy(&bytes[offset], &lie, 4);
        const std::string failure = failureOf(asString(bytes), L"file:/x/a.glb");
        EXPECT_NE(failure.find("Invalid GLB"), std::string::npos) << offset << ": " << failure;
    }
}

} // namespace
