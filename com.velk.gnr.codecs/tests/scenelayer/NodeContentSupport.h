/*
 * Builds the inputs of the node content tests and records their output. Meshes and materials are
 * combined into Part lists, which makeI3sMesh turns into mesh content and makeNode into a whole
 * TreeNode with mesh, material and optional attributes. All of them work on the store of a Scene,
 * which must outlive what is made from it. What the content writes ends up in a RecordingWriter,
 * where tests look members up by path or position and decode them with the small readers at the
 * end.
 */
#pragma once

// Meshes, materials, a recording writer and a node with content for the node content tests.

#include "CodecsTestSupport.h"
#include "RecordingOutput.h"

#include "scenelayer/I3SCoordSys.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/MaterialDefinition.h"
#include "scenelayer/Store.h"
#include "scenelayer/TreeNode.h"
#include "scenelayer/Writer.h"

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/ShaderBuilder.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nodetest {

using MeshPtr = std::shared_ptr<gnrx::Mesh>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;

struct Callbacks : gnrtest::NullCallbacks<gnr::Callbacks> {};

// A local scene with the default callbacks ((x, y, z) becomes (x, -z, y)) and its store.
struct Scene {
    // The order of the three members matters: coordinates takes the address of callbacks and store
    // that of coordinates, so each must be constructed before, and destroyed after, the next. A
    // copied Scene would still point into the first one.
    Callbacks callbacks;
    I3SCoordSys coordinates{&callbacks, true, L"32631", L"EPSG"};
    i3s::Store store{&coordinates, L"", "layer", 2};
};

// Faces by vertex index lists; every vertex gets the normal (0, 1, 0) under its own index. UV
// indices, when given, are per face (an empty list gives the face none).
inline MeshPtr makeMesh(const std::vector<double>& vertices, const std::vector<std::vector<std::uint32_t>>& faces,
                        const std::vector<double>& uvs = {},
                        const std::vector<std::vector<std::uint32_t>>& uvFaces = {}) {
    gnrx::MeshBuilder b;
    b.addVertexCoords(vertices);
    std::vector<double> normals;
    // One normal per vertex, so that a vertex index is a valid normal index as well.
    for (std::size_t i = 0; i < vertices.size() / 3; ++i)
        normals.insert(normals.end(), {0.0, 1.0, 0.0});
    b.addNormalCoords(normals);
    if (!uvs.empty())
        b.addUVCoords(0, uvs);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::size_t face = b.addFace();
        for (const std::uint32_t v : faces[f]) {
            b.addFaceVertexIndex(face, v);
            b.addFaceNormalIndex(face, v);
        }
        // Faces beyond the end of uvFaces get no UV indices, so uvFaces may be shorter than faces.
        if (f < uvFaces.size())
            for (const std::uint32_t t : uvFaces[f])
                b.addFaceUVIndex(face, 0, t);
    }
    return b.createShared();
}

// A mesh made without the builder's checks (which refuse, say, four UV indices on a triangle):
// normals (0, 1, 0) indexed like the vertices, one UV set.
inline MeshPtr rawMesh(const std::vector<double>& vertices, const std::vector<std::vector<std::uint32_t>>& faces,
                       const std::vector<double>& uvs, const std::vector<std::vector<std::uint32_t>>& uvFaces) {
    auto payload = std::make_unique<gnrx::Mesh::Payload>();
    // Slot 0 takes the vertices, 1 the normals and 2 the UVs; the last slot stays empty.
    payload->coords.resize(4);
    payload->coords[0] = vertices;
    for (std::size_t i = 0; i < vertices.size() / 3; ++i) {
        payload->coords[1].insert(payload->coords[1].end(), {0.0, 1.0, 0.0});
        // No builder computes the box here, so each vertex is added by hand; otherwise the mesh
        // would report an empty extent.
        payload->boundingBox.add(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
    }
    payload->coords[2] = uvs;
    std::vector<std::unique_ptr<gnrx::Mesh::FaceRecord>> records;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        auto r = std::make_unique<gnrx::Mesh::FaceRecord>();
        r->vertexIndices = faces[f];
        r->normalIndices = faces[f];
        // One inner list, for the single UV set. Unlike in makeMesh, at() throws if a face has no
        // entry in uvFaces.
        r->uvIndices = {uvFaces.at(f)};
        r->textureRegionIndices = {0};
        records.push_back(std::move(r));
    }
    return gnrx::Mesh::Payload::build(std::move(payload), records);
}

// One triangle in the ground plane at x offset `x`.
inline MeshPtr triangle(double x = 0.0) {
    // The corners run counter-clockwise seen from above, so the face normal is (0, 1, 0), the same
    // as the normals makeMesh adds.
    return makeMesh({x, 0, 0, x + 1, 0, 0, x, 0, -1}, {{0, 1, 2}});
}

// `count` triangles side by side.
inline MeshPtr triangles(std::size_t count, double x = 0.0) {
    std::vector<double> v;
    std::vector<std::vector<std::uint32_t>> f;
    for (std::size_t i = 0; i < count; ++i) {
        // Triangle i spans x + 2i to x + 2i + 1, which leaves a gap of 1 to the next: three
        // triangles from 0 reach to x = 5.
        const double o = x + 2.0 * static_cast<double>(i);
        v.insert(v.end(), {o, 0, 0, o + 1, 0, 0, o, 0, -1});
        // No vertices are shared; triangle 2 uses the indices 6, 7 and 8.
        const auto k = static_cast<std::uint32_t>(3 * i);
        f.push_back({k, k + 1, k + 2});
    }
    return makeMesh(v, f);
}

// The defaults describe an opaque, white, fully rough material without textures, so a test sets
// just the property it is about.
struct MaterialSpec {
    std::vector<double> diffuse{1, 1, 1};
    double opacity = 1.0;
    double metallic = 0.0;
    double roughness = 1.0;
    std::vector<double> emissive{0, 0, 0};
    std::vector<std::shared_ptr<gnrx::Texture>> diffuseMap;
    std::vector<std::shared_ptr<gnrx::Texture>> opacityMap;
    bool pbr = false; // the shader whose atlas views carry metallic, roughness and emissive
};

inline MaterialSpec colored(std::vector<double> diffuse, double opacity = 1.0) {
    MaterialSpec s;
    s.diffuse = std::move(diffuse);
    s.opacity = opacity;
    return s;
}

// Materials need the runtime's built-in shader.
inline MaterialPtr makeMaterial(const MaterialSpec& s = {}) {
    // Has to come before the builders, which rely on the runtime being up.
    codecstest::ensureRuntime();
    gnrx::ShaderBuilder shader;
    shader.setName(L"QuarnelPBRShader");
    // The two constructors cannot be chosen between for a plain local variable without a copy or
    // move, hence the pointer.
    const auto builder = s.pbr ? std::make_unique<gnrx::MaterialBuilder>(shader.createSharedAndReset())
                               : std::make_unique<gnrx::MaterialBuilder>();
    gnrx::MaterialBuilder& b = *builder;
    b.diffuseColor(s.diffuse);
    b.opacity(s.opacity);
    b.metallic(s.metallic);
    b.roughness(s.roughness);
    b.emissiveColor(s.emissive);
    // An empty list leaves the map unset. The second argument holds one empty string per texture,
    // so both lists have the same length.
    if (!s.diffuseMap.empty())
        b.diffuseMap(s.diffuseMap, std::vector<std::wstring>(s.diffuseMap.size()));
    if (!s.opacityMap.empty())
        b.opacityMap(s.opacityMap, std::vector<std::wstring>(s.opacityMap.size()));
    return b.createSharedAndReset();
}

// One group of one feature: (feature id, group id, meshes, materials).
struct Part {
    std::uint64_t feature;
    std::uint64_t group;
    // meshes[i] is drawn with materials[i]: the lists run in parallel and need the same length. A
    // mesh may be null, as the group info test uses it.
    std::vector<MeshPtr> meshes;
    std::vector<MaterialPtr> materials;
};

inline std::vector<i3s::FeatureMeshes> featureMeshes(const std::vector<Part>& parts) {
    std::vector<i3s::FeatureMeshes> list;
    for (const Part& p : parts)
        list.push_back({p.feature, {{p.meshes, p.materials, p.group}}});
    return list;
}

inline std::shared_ptr<i3s::I3sMesh> makeI3sMesh(i3s::Store& store, const std::vector<Part>& parts,
                                                 std::set<std::uint64_t> shapes = {}) {
    return std::make_shared<i3s::I3sMesh>(featureMeshes(parts), std::move(shapes), store);
}

// A node holding the parts as its content, with a material made from all their pairs.
struct Node {
    std::shared_ptr<i3s::I3sMesh> mesh;
    std::shared_ptr<i3s::MaterialDefinition> material;
    // The TreeNode lives on the heap, so the pointers to it that mesh and material hold stay valid
    // when a Node is moved.
    std::unique_ptr<i3s::TreeNode> node;
};

inline Node makeNode(i3s::Store& store, const std::vector<Part>& parts, std::set<std::uint64_t> shapes = {},
                     std::shared_ptr<i3s::AttributeManager::AttributeStorage> attributes = nullptr,
                     std::uint64_t id = 0) {
    Node n;
    n.mesh = makeI3sMesh(store, parts, std::move(shapes));
    std::vector<std::vector<i3s::MaterialDefinition::MeshEntry>> groups;
    for (const Part& p : parts) {
        groups.emplace_back();
        // The mesh list sets the count and materials is indexed without a check, so a shorter
        // material list would be read past its end.
        for (std::size_t i = 0; i < p.meshes.size(); ++i)
            groups.back().push_back({p.meshes[i], p.materials[i]});
    }
    n.material = i3s::MaterialDefinition::create(groups, true);
    n.node = std::make_unique<i3s::TreeNode>(&store);
    // The id appears in the paths of the members, such as nodes/12/ for 12.
    n.node->id = id;
    n.node->setContent({n.mesh, std::move(attributes), n.material});
    return n;
}

// A writer that keeps every member it is given, in order.
class RecordingWriter final : public i3s::Writer {
public:
    // Holds a copy of the bytes, so a test can read them after the caller's buffer is gone.
    struct Member {
        std::wstring path;
        std::vector<std::uint8_t> bytes;
        bool text = false;
        bool compress = false;
        i3s::StatisticsList statistics;

        std::string asText() const { return std::string(bytes.begin(), bytes.end()); }
    };

    explicit RecordingWriter(bool log = false) : mLog(log) {}

    void open() override {}
    void close() override {}
    // Text is stored with compress false, since this call carries no such flag; success is
    // reported every time.
    bool writeText(const std::wstring& path, const std::string& text, const i3s::StatisticsList& statistics) override {
        members.push_back({path, std::vector<std::uint8_t>(text.begin(), text.end()), true, false, statistics});
        return true;
    }
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const i3s::StatisticsList& statistics) override {
        members.push_back({path, std::vector<std::uint8_t>(data, data + size), false, compress, statistics});
        // Answering the full size tells the caller that everything was written.
        return size;
    }
    bool isLogEnabled() const override { return mLog; }

    // Returns the first match, or null if the path was not written. The pointer leads into
    // members, so a further write may invalidate it.
    const Member* find(const std::wstring& path) const {
        for (const Member& m : members)
            if (m.path == path)
                return &m;
        return nullptr;
    }
    std::vector<std::wstring> paths() const {
        std::vector<std::wstring> out;
        for (const Member& m : members)
            out.push_back(m.path);
        return out;
    }

    std::vector<Member> members;

private:
    bool mLog;
};

// Copies the bytes because the offset need not be aligned for T. There is no range check: offset
// plus the size of T must fit into the buffer, and T must be trivially copyable.
template <class T> T readAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

inline std::wstring stringOf(const gnr::AttributeMap& map, const wchar_t* key) {
    // A null answer becomes an empty string, since a std::wstring must not be built from a null
    // pointer.
    const wchar_t* s = map.getString(key);
    return s != nullptr ? s : L"";
}

} // namespace nodetest
