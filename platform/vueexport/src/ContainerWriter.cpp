// The container's text: compact JSON, texts as UTF-8, float and index arrays as base64 of their
// little-endian 32-bit values, scalars as shortest round-trip numbers ("NaN", "Infinity" and
// "-Infinity" as strings).
#include "Container.h"
#include "Store.h"

#include "util/base/Base64.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <map>

namespace vueexport {

namespace {

static_assert(std::endian::native == std::endian::little, "the container holds little-endian values");

void appendString(std::string& out, const std::string& text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += HEX[u >> 4];
            out += HEX[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    // "-0" would read back as the integer 0.
    if (value == 0.0f) {
        out += std::signbit(value) ? "-0.0" : "0";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

template <class T> void appendInteger(std::string& out, T value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// One JSON object or array being written: separators between its members, the closing bracket
// at the end of its scope.
class Scope {
public:
    Scope(std::string& out, char open) : mOut(out), mClose(open == '{' ? '}' : ']') { mOut += open; }
    ~Scope() { mOut += mClose; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Starts a member of an object; the value follows.
    std::string& key(const char* name) {
        next();
        mOut += '"';
        mOut += name;
        mOut += "\":";
        return mOut;
    }
    // Starts an element of an array.
    std::string& element() {
        next();
        return mOut;
    }
    void text(const char* name, const std::string& value) { appendString(key(name), value); }
    void number(const char* name, float value) { appendFloat(key(name), value); }
    template <class T> void integer(const char* name, T value) { appendInteger(key(name), value); }
    void boolean(const char* name, bool value) { key(name) += value ? "true" : "false"; }
    void colour(const char* name, const std::array<float, 3>& value) {
        key(name);
        Scope items(mOut, '[');
        for (const float v : value)
            appendFloat(items.element(), v);
    }
    template <class T> void base64(const char* name, const std::vector<T>& values) {
        static_assert(sizeof(T) == 4);
        std::string& out = key(name);
        const std::size_t bytes = values.size() * sizeof(T);
        out += '"';
        const std::size_t at = out.size();
        out.resize(at + util::base64Length(bytes));
        util::encodeBase64(values.data(), bytes, out.data() + at);
        out += '"';
    }

private:
    void next() {
        if (mMembers++ > 0)
            mOut += ',';
    }

    std::string& mOut;
    char mClose;
    std::size_t mMembers = 0;
};

void appendLayer(std::string& out, const LayerData& l) {
    Scope o(out, '{');
    o.integer("type", l.type);
    o.text("texture", l.texture);
    o.number("strength", l.strength);
    o.number("uOffset", l.uOffset);
    o.number("vOffset", l.vOffset);
    o.number("uTiling", l.uTiling);
    o.number("vTiling", l.vTiling);
}

void appendMaterial(std::string& out, const Store& store, const MaterialData& material) {
    const vxp::Material& m = material.values;
    Scope o(out, '{');
    o.text("name", m.name);
    o.colour("diffuse", m.diffuse);
    o.colour("specular", m.specular);
    o.number("specularShine", m.specularShine);
    o.number("specularStrength", m.specularStrength);
    o.number("opacity", m.opacity);
    o.number("ior", m.ior);
    Scope layers(o.key("layers"), '[');
    for (const std::uint64_t layer : material.layers)
        appendLayer(layers.element(), *store.find<LayerData>(layer));
}

void appendMesh(std::string& out, const MeshData& m) {
    Scope o(out, '{');
    o.integer("vertexCount", m.vertexCount);
    o.integer("faceCount", m.faceCount);
    o.integer("flags", m.flags);
    o.base64("positions", m.positions);
    o.base64("normals", m.normals);
    if (m.hasUVCoords)
        o.base64("uvCoords", m.uvCoords);
    else
        o.key("uvCoords") += "null";
    o.base64("indices", m.indices);
    Scope subMeshes(o.key("subMeshes"), '[');
    for (const SubMeshData& s : m.subMeshes) {
        Scope sub(subMeshes.element(), '{');
        sub.integer("firstIndex", s.firstIndex);
        sub.integer("indexCount", s.indexCount);
        sub.integer("firstVertex", s.firstVertex);
        sub.integer("vertexCount", s.vertexCount);
        sub.integer("material", s.material);
    }
}

} // namespace

bool writeContainer(const Store& store, const ObjectData& object, std::string& out) {
    // Meshes in order of first use by the nodes; a mesh two nodes share is written once.
    std::map<std::uint64_t, std::size_t> meshNumbers;
    std::vector<const MeshData*> meshes;
    const auto materialCount = static_cast<std::int64_t>(object.materials.size());
    for (const std::uint64_t node : object.nodes) {
        const NodeData* n = store.find<NodeData>(node);
        if (n->mesh == 0 || meshNumbers.count(n->mesh) != 0)
            continue;
        const MeshData* m = store.find<MeshData>(n->mesh);
        for (const SubMeshData& s : m->subMeshes)
            if (s.material < 0 || s.material >= materialCount)
                return false;
        meshNumbers.emplace(n->mesh, meshes.size());
        meshes.push_back(m);
    }

    out.clear();
    Scope root(out, '{');
    root.text("format", CONTAINER_FORMAT);
    root.integer("version", CONTAINER_VERSION);
    root.text("notice", CONTAINER_NOTICE);
    root.number("unitToMeters", store.unitToMeters);
    root.boolean("keepYZ", store.keepYZ);
    {
        Scope o(root.key("object"), '{');
        o.text("name", object.name);
        {
            Scope materials(o.key("materials"), '[');
            for (const std::uint64_t material : object.materials)
                appendMaterial(materials.element(), store, *store.find<MaterialData>(material));
        }
        Scope nodes(o.key("nodes"), '[');
        for (const std::uint64_t node : object.nodes) {
            const NodeData& n = *store.find<NodeData>(node);
            Scope item(nodes.element(), '{');
            item.text("name", n.name);
            if (n.mesh == 0)
                item.key("mesh") += "null";
            else
                item.integer("mesh", meshNumbers.at(n.mesh));
        }
    }
    Scope list(root.key("meshes"), '[');
    for (const MeshData* m : meshes)
        appendMesh(list.element(), *m);
    return true;
}

} // namespace vueexport
