/*
 * Builds small glTF 2.0 documents in memory and runs them through GLTFDecoder. A Writer collects
 * bytes in `bin` and JSON in `doc`; its adding methods return the index of the new element, which
 * the caller passes on to the next one, from view to accessor to primitive to mesh to node to
 * scene. The output methods come last, because they record the size of `bin` at that moment as the
 * length of buffer 0. The resulting bytes go to a decode helper, which returns the geometry with
 * its warnings, or to failureOf, which returns the text of the exception.
 */
#pragma once

// Support of the glTF decoder tests: small documents written by hand (JSON plus one binary buffer,
// embedded as a data URI, as a GLB chunk or as a file beside the asset) and decodes of them.

#include "CodecsTestSupport.h"
#include "ObjExportSupport.h"

#include "gltf/GLTFDecoder.h"
#include "gltf/GLTFDocument.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "util/base/Base64.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gltftest {

namespace fs = std::filesystem;
using nlohmann::json;

// A document under construction: `doc` is edited freely; bytes go into buffer 0.
struct Writer {
    json doc = json{{"asset", {{"version", "2.0"}}}};
    std::vector<std::uint8_t> bin;

    // Padding goes in front of the new data, so every view starts at a multiple of 4, as floats
    // and 32-bit indices need, while `byteLength` stays the true size. After 6 bytes, the next
    // view starts at 8. A stride of 0 leaves `byteStride` out. `data` must not point into `bin`,
    // which may reallocate while it grows.
    int addView(const void* data, std::size_t size, int stride = 0) {
        while (bin.size() % 4 != 0)
            bin.push_back(0);
        json view{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}};
        if (stride != 0)
            view["byteStride"] = stride;
        const auto* p = static_cast<const std::uint8_t*>(data);
        bin.insert(bin.end(), p, p + size);
        doc["bufferViews"].push_back(view);
        return static_cast<int>(doc["bufferViews"].size()) - 1;
    }
    // The accessor has no byteOffset and so starts at the beginning of its view. Optional fields
    // can be set on `doc` afterwards through the returned index.
    int addAccessor(int view, std::size_t count, int componentType, const char* type) {
        doc["accessors"].push_back(
            {{"bufferView", view}, {"count", count}, {"componentType", componentType}, {"type", type}});
        return static_cast<int>(doc["accessors"].size()) - 1;
    }
    // `components` must agree with `type`: 9 values of "VEC3" give 9 / 3 = 3 elements. A remainder
    // would lie in the view without being counted.
    int floats(const std::vector<float>& values, const char* type, std::size_t components) {
        const int view = addView(values.data(), values.size() * sizeof(float));
        return addAccessor(view, values.size() / components, 5126, type);
    }
    int indices(const std::vector<std::uint32_t>& values) {
        const int view = addView(values.data(), values.size() * 4);
        return addAccessor(view, values.size(), 5125, "SCALAR");
    }
    // A mesh of one primitive; returns the mesh index.
    int mesh(const std::string& name, const json& primitive) {
        doc["meshes"].push_back({{"name", name}, {"primitives", json::array({primitive})}});
        return static_cast<int>(doc["meshes"].size()) - 1;
    }
    int node(json node) {
        doc["nodes"].push_back(std::move(node));
        return static_cast<int>(doc["nodes"].size()) - 1;
    }
    // This does not set the document's default "scene"; a test that needs one sets it on `doc`.
    void scene(const std::vector<int>& roots) { doc["scenes"].push_back({{"nodes", roots}}); }

    // The triangle (0,0,0) (1,0,0) (0,1,0) with TEXCOORD_0 (0,0) (1,0) (0.25,0.25): its primitive.
    json triangle() {
        // Every call appends new views and accessors. In an empty Writer the positions take bytes
        // 0 to 36 and the texture coordinates 36 to 60. The primitive is only returned, so it
        // enters the document once it is passed to mesh().
        const int p = floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
        const int t = floats({0, 0, 1, 0, 0.25f, 0.25f}, "VEC2", 2);
        return json{{"attributes", {{"POSITION", p}, {"TEXCOORD_0", t}}}};
    }

    void finishBuffer(const std::string& uri) {
        json buffer{{"byteLength", bin.size()}};
        if (!uri.empty())
            buffer["uri"] = uri;
        // Only buffer 0 is replaced, so further buffers that a test has put into `doc` survive,
        // and an output method can be called again after more data was added.
        if (doc["buffers"].is_array() && !doc["buffers"].empty())
            doc["buffers"][0] = buffer;
        else
            doc["buffers"] = json::array({buffer});
    }
    // JSON with buffer 0 embedded as base64.
    std::string text() {
        // A document with neither bytes nor views gets no buffer at all, while one with views but
        // no bytes still gets a buffer of length 0.
        if (!bin.empty() || doc.contains("bufferViews"))
            finishBuffer("data:application/octet-stream;base64," + util::encodeBase64(bin.data(), bin.size()));
        return doc.dump();
    }
    // JSON naming buffer 0 by uri; the caller writes `bin` there.
    std::string textWithBufferFile(const std::string& uri) {
        finishBuffer(uri);
        return doc.dump();
    }
    std::vector<std::uint8_t> glb() {
        finishBuffer("");
        std::string jsonText = doc.dump();
        // GLB chunks must have a length divisible by 4. Spaces are used because they may follow
        // JSON without changing it.
        while (jsonText.size() % 4 != 0)
            jsonText.push_back(' ');
        // The padding is added to a copy, so `byteLength` in the JSON stays the unpadded size and
        // the chunk may be up to 3 bytes longer.
        std::vector<std::uint8_t> chunk = bin;
        while (chunk.size() % 4 != 0)
            chunk.push_back(0);
        std::vector<std::uint8_t> out;
        // GLB integers are little-endian; shifting out the lowest byte first gives that order on
        // any machine.
        const auto put32 = [&out](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        put32(gltf::GLB_MAGIC);
        put32(2);
        // The total counts the header itself: a JSON chunk of 200 bytes and a binary chunk of 60
        // give 12 + 8 + 200 + 8 + 60 = 288.
        put32(static_cast<std::uint32_t>(12 + 8 + jsonText.size() + 8 + chunk.size()));
        put32(static_cast<std::uint32_t>(jsonText.size()));
        put32(gltf::GLB_CHUNK_JSON);
        out.insert(out.end(), jsonText.begin(), jsonText.end());
        put32(static_cast<std::uint32_t>(chunk.size()));
        put32(gltf::GLB_CHUNK_BIN);
        out.insert(out.end(), chunk.begin(), chunk.end());
        return out;
    }
};

// The runtime with both plug-ins (files are read through the adaptors' stream adaptor).
inline void ensureWorld() {
    // A failed ASSERT returns from this function only; the calling helper carries on.
    ASSERT_TRUE(objtest::World::get().running()) << objtest::World::get().whyNotRunning();
}

struct Decoded {
    std::shared_ptr<gnrx::Geometry> geometry;
    std::wstring warnings;
    const gnrx::Mesh& mesh(std::size_t i) const { return *geometry->getMeshes().at(i); }
    std::size_t meshCount() const { return geometry->getMeshes().size(); }
};

inline Decoded decodeBytes(const std::string& bytes, const std::wstring& key, const gnrx::ResolveMap* map = nullptr,
                           gnr::Cache* cache = nullptr) {
    ensureWorld();
    std::istringstream stream(bytes);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    Decoded d;
    GLTFDecoder().decode(results, stream, cache, key, map, d.warnings);
    EXPECT_EQ(results.size(), 1u);
    // The cast gives null for content that is not a Geometry, and the next line reports that. With
    // no result at all, at(0) throws, which ends the test.
    d.geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0));
    EXPECT_NE(d.geometry, nullptr);
    return d;
}

inline Decoded decodeText(const std::string& text, const std::wstring& key = L"file:/nowhere/asset.gltf") {
    return decodeBytes(text, key);
}

inline std::string asString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps Windows from expanding newline bytes, which would shift offsets. The
    // temporary stream closes at the end of the statement, so the file can be read on return.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::wstring fileKey(const fs::path& path) {
    return L"file:" + path.wstring();
}

// The text of the failure a decode throws (with what it nests), empty when it throws nothing.
inline std::string failureOf(const std::string& bytes, const std::wstring& key, std::wstring* warnings = nullptr) {
    ensureWorld();
    std::istringstream stream(bytes);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring ignored;
    try {
        GLTFDecoder().decode(results, stream, nullptr, key, nullptr, warnings != nullptr ? *warnings : ignored);
    } catch (const std::exception& e) {
        // A failed decode must not leave partial results behind.
        EXPECT_TRUE(results.empty());
        std::string text = e.what();
        try {
            // One nested level is unpacked, giving "outer | inner"; without a nested exception
            // this call does nothing.
            std::rethrow_if_nested(e);
        } catch (const std::exception& inner) {
            text += std::string(" | ") + inner.what();
        }
        return text;
    }
    return "";
}

// Vertex v of face f of a mesh, as three doubles.
inline std::array<double, 3> corner(const gnrx::Mesh& mesh, std::uint32_t face, std::uint32_t k) {
    // `k` counts within the face, while `v` is the mesh-wide vertex it refers to. Coordinates are
    // stored flat, so vertex 2 is read from elements 6, 7 and 8.
    const std::uint32_t v = mesh.getFaceVertexIndices(face)[k];
    const auto& c = mesh.getVertexCoords();
    return {c[3 * v], c[3 * v + 1], c[3 * v + 2]};
}

} // namespace gltftest
