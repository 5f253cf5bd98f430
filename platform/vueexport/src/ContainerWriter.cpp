// The container's text: compact JSON, texts as UTF-8, float and index arrays as base64 of their
// little-endian 32-bit values, scalars as shortest round-trip numbers ("NaN", "Infinity" and
// "-Infinity" as strings).
#include "Container.h"
#include "Store.h"

#include "util/base/Base64.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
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

template <class T> void appendBase64(std::string& out, const std::vector<T>& values) {
    static_assert(sizeof(T) == 4);
    const std::size_t bytes = values.size() * sizeof(T);
    out += '"';
    const std::size_t at = out.size();
    out.resize(at + util::base64Length(bytes));
    util::encodeBase64(values.data(), bytes, out.data() + at);
    out += '"';
}

void appendKey(std::string& out, const char* key) {
    out += '"';
    out += key;
    out += "\":";
}

void appendColour(std::string& out, const std::array<float, 3>& colour) {
    out += '[';
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0)
            out += ',';
        appendFloat(out, colour[i]);
    }
    out += ']';
}

void appendLayer(std::string& out, const LayerData& l) {
    out += '{';
    appendKey(out, "type");
    appendInteger(out, l.type);
    out += ',';
    appendKey(out, "texture");
    appendString(out, l.texture);
    out += ',';
    appendKey(out, "strength");
    appendFloat(out, l.strength);
    out += ',';
    appendKey(out, "uOffset");
    appendFloat(out, l.uOffset);
    out += ',';
    appendKey(out, "vOffset");
    appendFloat(out, l.vOffset);
    out += ',';
    appendKey(out, "uTiling");
    appendFloat(out, l.uTiling);
    out += ',';
    appendKey(out, "vTiling");
    appendFloat(out, l.vTiling);
    out += '}';
}

void appendMaterial(std::string& out, const Store& store, const MaterialData& m) {
    out += '{';
    appendKey(out, "name");
    appendString(out, m.name);
    out += ',';
    appendKey(out, "diffuse");
    appendColour(out, m.diffuse);
    out += ',';
    appendKey(out, "specular");
    appendColour(out, m.specular);
    out += ',';
    appendKey(out, "specularShine");
    appendFloat(out, m.specularShine);
    out += ',';
    appendKey(out, "specularStrength");
    appendFloat(out, m.specularStrength);
    out += ',';
    appendKey(out, "opacity");
    appendFloat(out, m.opacity);
    out += ',';
    appendKey(out, "ior");
    appendFloat(out, m.ior);
    out += ',';
    appendKey(out, "layers");
    out += '[';
    for (std::size_t i = 0; i < m.layers.size(); ++i) {
        if (i > 0)
            out += ',';
        appendLayer(out, *store.find<LayerData>(m.layers[i]));
    }
    out += "]}";
}

void appendMesh(std::string& out, const MeshData& m) {
    out += '{';
    appendKey(out, "vertexCount");
    appendInteger(out, m.vertexCount);
    out += ',';
    appendKey(out, "faceCount");
    appendInteger(out, m.faceCount);
    out += ',';
    appendKey(out, "flags");
    appendInteger(out, m.flags);
    out += ',';
    appendKey(out, "positions");
    appendBase64(out, m.positions);
    out += ',';
    appendKey(out, "normals");
    appendBase64(out, m.normals);
    out += ',';
    appendKey(out, "uvCoords");
    if (m.withUVCoords)
        appendBase64(out, m.uvCoords);
    else
        out += "null";
    out += ',';
    appendKey(out, "indices");
    appendBase64(out, m.indices);
    out += ',';
    appendKey(out, "subMeshes");
    out += '[';
    for (std::size_t i = 0; i < m.subMeshes.size(); ++i) {
        const SubMeshData& s = m.subMeshes[i];
        if (i > 0)
            out += ',';
        out += '{';
        appendKey(out, "firstIndex");
        appendInteger(out, s.firstIndex);
        out += ',';
        appendKey(out, "indexCount");
        appendInteger(out, s.indexCount);
        out += ',';
        appendKey(out, "firstVertex");
        appendInteger(out, s.firstVertex);
        out += ',';
        appendKey(out, "vertexCount");
        appendInteger(out, s.vertexCount);
        out += ',';
        appendKey(out, "material");
        appendInteger(out, s.material);
        out += '}';
    }
    out += "]}";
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
    out += '{';
    appendKey(out, "format");
    appendString(out, CONTAINER_FORMAT);
    out += ',';
    appendKey(out, "version");
    appendInteger(out, CONTAINER_VERSION);
    out += ',';
    appendKey(out, "notice");
    appendString(out, CONTAINER_NOTICE);
    out += ',';
    appendKey(out, "unitToMeters");
    appendFloat(out, store.unitToMeters);
    out += ',';
    appendKey(out, "keepYZ");
    out += store.keepYZ ? "true" : "false";
    out += ',';
    appendKey(out, "object");
    out += '{';
    appendKey(out, "name");
    appendString(out, object.name);
    out += ',';
    appendKey(out, "materials");
    out += '[';
    for (std::size_t i = 0; i < object.materials.size(); ++i) {
        if (i > 0)
            out += ',';
        appendMaterial(out, store, *store.find<MaterialData>(object.materials[i]));
    }
    out += "],";
    appendKey(out, "nodes");
    out += '[';
    for (std::size_t i = 0; i < object.nodes.size(); ++i) {
        const NodeData& n = *store.find<NodeData>(object.nodes[i]);
        if (i > 0)
            out += ',';
        out += '{';
        appendKey(out, "name");
        appendString(out, n.name);
        out += ',';
        appendKey(out, "mesh");
        if (n.mesh == 0)
            out += "null";
        else
            appendInteger(out, meshNumbers.at(n.mesh));
        out += '}';
    }
    out += "]},";
    appendKey(out, "meshes");
    out += '[';
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (i > 0)
            out += ',';
        appendMesh(out, *meshes[i]);
    }
    out += "]}";
    return true;
}

} // namespace vueexport
