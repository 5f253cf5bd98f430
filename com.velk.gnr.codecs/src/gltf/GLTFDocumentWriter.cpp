/*
 * Turns a glTF document model into bytes, either as indented JSON text or as a GLB container. Both
 * forms go through toJSON, which maps the model member by member and checks little itself;
 * checkJSONForm and checkBinaryForm hold the refusals and run first. The binary form takes two
 * steps: layoutBinary serialises the JSON and fixes the lengths, then writeBinary sends the bytes
 * to a sink. The document's JSON-relevant content and the size of buffer 0 must not change between
 * those steps, because the header states lengths taken in the first. The bytes inside buffer 0 may
 * still change, which lets a caller fill them while they are being written.
 */
#include "gltf/GLTFDocumentWriter.h"

#include <array>
#include <cstring>
#include <limits>

namespace gltf {

namespace {

using json = nlohmann::json;

// Has no default label: None and a value outside the enumeration both end at the throw, so an
// accessor that was not given a type cannot reach the file.
const char* typeText(Accessor::Type type) {
    switch (type) {
    case Accessor::Type::Scalar:
        return "SCALAR";
    case Accessor::Type::Vec2:
        return "VEC2";
    case Accessor::Type::Vec3:
        return "VEC3";
    case Accessor::Type::Vec4:
        return "VEC4";
    case Accessor::Type::Mat2:
        return "MAT2";
    case Accessor::Type::Mat3:
        return "MAT3";
    case Accessor::Type::Mat4:
        return "MAT4";
    case Accessor::Type::None:
        break;
    }
    throw invalid_gltf_document("accessor without a type");
}

// Unlike typeText this does not throw: a mode other than Mask or Blend is written as OPAQUE, which
// is glTF's default.
const char* alphaModeText(Material::AlphaMode mode) {
    switch (mode) {
    case Material::AlphaMode::Mask:
        return "MASK";
    case Material::AlphaMode::Blend:
        return "BLEND";
    default:
        return "OPAQUE";
    }
}

// Numbers are stored as double, so the text shows the float's exact neighbour: 0.1f comes out as
// 0.10000000149011612 and reads back as the same float.
template <class T> json floats(const T& values) {
    json out = json::array();
    for (const float v : values)
        out.push_back(static_cast<double>(v));
    return out;
}

void setName(json& out, const std::string& name) {
    if (!name.empty())
        out["name"] = name;
}

// The extension members are copied last and replace index or texCoord if they use those keys. What
// a caller adds to the result afterwards, such as scale or strength, wins over them in turn.
json textureInfo(const TextureInfo& info) {
    json out = json::object();
    out["index"] = info.index;
    out["texCoord"] = info.texCoord;
    // A json value that was not filled is null rather than an object, and then contributes
    // nothing.
    if (info.extensionsAndExtras.is_object())
        for (const auto& [key, value] : info.extensionsAndExtras.items())
            out[key] = value;
    return out;
}

// Entries 0, 5, 10 and 15 are the diagonal (i % 5 == 0), whether the matrix is stored by rows or
// by columns. The comparison is exact, so a matrix that is off by rounding is still written.
bool isIdentity(const std::array<float, 16>& m) {
    for (std::size_t i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
std::uint64_t padded(std::uint64_t size) {
    return (size + 3u) & ~std::uint64_t{3};
}

// Stores the low 32 bits, least significant byte first, whatever the host's byte order: 0x12345678
// becomes 78 56 34 12. Higher bits are dropped, hence the caller's test against GLB_MAX_LENGTH.
void putU32(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// Empty lists are left out as a whole because glTF does not allow empty top-level arrays. The json
// type sorts its object keys, so the order of the assignments here does not show in the output;
// the order of array elements does matter, since glTF refers to them by position.
json toJSON(const Document& d) {
    json out = json::object();
    json asset = json::object();
    if (!d.asset.generator.empty())
        asset["generator"] = d.asset.generator;
    asset["version"] = d.asset.version;
    out["asset"] = std::move(asset);
    if (!d.extensionsUsed.empty())
        out["extensionsUsed"] = d.extensionsUsed;
    if (!d.extensionsRequired.empty())
        out["extensionsRequired"] = d.extensionsRequired;
    // Throughout the model a negative index means "absent", while 0 is a real reference to the
    // first element.
    if (d.scene >= 0)
        out["scene"] = d.scene;
    if (!d.scenes.empty()) {
        json& scenes = out["scenes"] = json::array();
        for (const Scene& s : d.scenes) {
            json scene = json::object();
            setName(scene, s.name);
            if (!s.nodes.empty())
                scene["nodes"] = s.nodes;
            scenes.push_back(std::move(scene));
        }
    }
    if (!d.nodes.empty()) {
        json& nodes = out["nodes"] = json::array();
        for (const Node& n : d.nodes) {
            json node = json::object();
            setName(node, n.name);
            if (!n.children.empty())
                node["children"] = n.children;
            if (n.mesh >= 0)
                node["mesh"] = n.mesh;
            if (!isIdentity(n.matrix))
                node["matrix"] = floats(n.matrix);
            nodes.push_back(std::move(node));
        }
    }
    if (!d.meshes.empty()) {
        json& meshes = out["meshes"] = json::array();
        for (const Mesh& m : d.meshes) {
            json mesh = json::object();
            setName(mesh, m.name);
            json& primitives = mesh["primitives"] = json::array();
            for (const Primitive& p : m.primitives) {
                json primitive = json::object();
                // This reference points into primitive. Adding further keys leaves it valid, but
                // it must be filled before primitive is moved into the list.
                json& attributes = primitive["attributes"] = json::object();
                for (const auto& [name, accessor] : p.attributes)
                    attributes[name] = accessor;
                if (p.indices >= 0)
                    primitive["indices"] = p.indices;
                if (p.material >= 0)
                    primitive["material"] = p.material;
                // The enumerator's number goes into the file unchanged, as with componentType
                // below, so the enumerators have to carry glTF's own codes.
                primitive["mode"] = static_cast<int>(p.mode);
                primitives.push_back(std::move(primitive));
            }
            meshes.push_back(std::move(mesh));
        }
    }
    if (!d.accessors.empty()) {
        json& accessors = out["accessors"] = json::array();
        for (const Accessor& a : d.accessors) {
            json accessor = json::object();
            setName(accessor, a.name);
            if (a.bufferView >= 0)
                accessor["bufferView"] = a.bufferView;
            accessor["byteOffset"] = a.byteOffset;
            accessor["componentType"] = static_cast<int>(a.componentType);
            accessor["count"] = a.count;
            // Throws for an accessor without a type, which abandons the conversion; nothing has
            // been written by then.
            accessor["type"] = typeText(a.type);
            if (a.normalized)
                accessor["normalized"] = true;
            if (!a.min.empty())
                accessor["min"] = floats(a.min);
            if (!a.max.empty())
                accessor["max"] = floats(a.max);
            accessors.push_back(std::move(accessor));
        }
    }
    if (!d.bufferViews.empty()) {
        json& views = out["bufferViews"] = json::array();
        for (const BufferView& v : d.bufferViews) {
            json view = json::object();
            setName(view, v.name);
            view["buffer"] = v.buffer;
            view["byteOffset"] = v.byteOffset;
            view["byteLength"] = v.byteLength;
            // A stride of 0 stands for tightly packed data, which glTF expresses by leaving the
            // member out.
            if (v.byteStride != 0)
                view["byteStride"] = v.byteStride;
            if (v.target != 0)
                view["target"] = v.target;
            views.push_back(std::move(view));
        }
    }
    if (!d.buffers.empty()) {
        json& buffers = out["buffers"] = json::array();
        for (const Buffer& b : d.buffers) {
            json buffer = json::object();
            setName(buffer, b.name);
            // Taken from the field, not from data.size(); the check functions are what make the
            // two agree.
            buffer["byteLength"] = b.byteLength;
            // In a GLB, a first buffer without a uri is the one that refers to the BIN chunk, so
            // the missing member has a meaning there.
            if (!b.uri.empty())
                buffer["uri"] = b.uri;
            buffers.push_back(std::move(buffer));
        }
    }
    if (!d.materials.empty()) {
        json& materials = out["materials"] = json::array();
        for (const Material& m : d.materials) {
            json material = json::object();
            setName(material, m.name);
            json pbr = json::object();
            pbr["baseColorFactor"] = floats(m.pbrMetallicRoughness.baseColorFactor);
            if (!m.pbrMetallicRoughness.baseColorTexture.empty())
                pbr["baseColorTexture"] = textureInfo(m.pbrMetallicRoughness.baseColorTexture);
            pbr["metallicFactor"] = static_cast<double>(m.pbrMetallicRoughness.metallicFactor);
            pbr["roughnessFactor"] = static_cast<double>(m.pbrMetallicRoughness.roughnessFactor);
            if (!m.pbrMetallicRoughness.metallicRoughnessTexture.empty())
                pbr["metallicRoughnessTexture"] = textureInfo(m.pbrMetallicRoughness.metallicRoughnessTexture);
            material["pbrMetallicRoughness"] = std::move(pbr);
            if (!m.normalTexture.empty()) {
                json info = textureInfo(m.normalTexture);
                // Set after textureInfo, so extension data cannot replace it.
                info["scale"] = static_cast<double>(m.normalTexture.scale);
                material["normalTexture"] = std::move(info);
            }
            if (!m.occlusionTexture.empty()) {
                json info = textureInfo(m.occlusionTexture);
                info["strength"] = static_cast<double>(m.occlusionTexture.strength);
                material["occlusionTexture"] = std::move(info);
            }
            if (!m.emissiveTexture.empty())
                material["emissiveTexture"] = textureInfo(m.emissiveTexture);
            material["emissiveFactor"] = floats(m.emissiveFactor);
            material["alphaMode"] = alphaModeText(m.alphaMode);
            if (m.alphaMode == Material::AlphaMode::Mask)
                material["alphaCutoff"] = static_cast<double>(m.alphaCutoff);
            material["doubleSided"] = m.doubleSided;
            // Copied last: an extension member with the same key replaces what was set above.
            if (m.extensionsAndExtras.is_object())
                for (const auto& [key, value] : m.extensionsAndExtras.items())
                    material[key] = value;
            materials.push_back(std::move(material));
        }
    }
    if (!d.textures.empty()) {
        json& textures = out["textures"] = json::array();
        for (const Texture& t : d.textures) {
            json texture = json::object();
            setName(texture, t.name);
            if (t.sampler >= 0)
                texture["sampler"] = t.sampler;
            if (t.source >= 0)
                texture["source"] = t.source;
            textures.push_back(std::move(texture));
        }
    }
    if (!d.images.empty()) {
        json& images = out["images"] = json::array();
        for (const Image& i : d.images) {
            json image = json::object();
            setName(image, i.name);
            if (!i.uri.empty())
                image["uri"] = i.uri;
            if (!i.mimeType.empty())
                image["mimeType"] = i.mimeType;
            if (i.bufferView >= 0)
                image["bufferView"] = i.bufferView;
            images.push_back(std::move(image));
        }
    }
    return out;
}

// Buffer 0 may lack a uri because this also runs before its file is written, when the final name
// is not known yet. A document without buffers passes.
void checkJSONForm(const Document& document) {
    for (std::size_t i = 0; i < document.buffers.size(); ++i) {
        const Buffer& b = document.buffers[i];
        if (b.byteLength == 0 || static_cast<std::uint64_t>(b.byteLength) != b.data.size())
            throw invalid_gltf_document("buffer " + std::to_string(i) + ": byteLength does not match its data");
        if (i > 0 && b.uri.empty())
            throw invalid_gltf_document("buffer " + std::to_string(i) + ": no uri");
    }
}

// Looks at buffer 0 alone, the one that becomes the BIN chunk. An empty list is tested first, so
// the element access is valid.
void checkBinaryForm(const Document& document) {
    if (document.buffers.empty() || document.buffers[0].data.empty())
        throw invalid_gltf_document("GLB without binary data");
    const Buffer& b = document.buffers[0];
    if (static_cast<std::uint64_t>(b.byteLength) != b.data.size())
        throw invalid_gltf_document("buffer 0: byteLength does not match its data");
}

// The library's dump throws on strings that are not valid UTF-8, so names must have been converted
// before they enter the document.
std::string toJSONText(const Document& document) {
    checkJSONForm(document);
    return toJSON(document).dump(2);
}

// Keeps the serialised text, so the stated length and the bytes written later come from the same
// string. With 1001 bytes of JSON and 36 bytes of data the chunks are 1004 and 36 long, and the
// total is 12 + 2 * 8 + 1004 + 36 = 1068.
BinaryLayout layoutBinary(const Document& document) {
    checkBinaryForm(document);
    BinaryLayout layout;
    layout.json = toJSON(document).dump();
    layout.jsonChunkLength = padded(layout.json.size());
    layout.binChunkLength = padded(document.buffers[0].data.size());
    layout.totalLength = GLB_HEADER_SIZE + 2 * GLB_CHUNK_HEADER_SIZE + layout.jsonChunkLength + layout.binChunkLength;
    return layout;
}

bool writeBinary(const Document& document, const BinaryLayout& layout, const ByteSink& write,
                 const DataWriter& writeData) {
    const std::vector<std::uint8_t>& data = document.buffers[0].data;
    // The file header and the JSON chunk's header go out together: offsets 0 to 11 are the file
    // header, 12 to 19 the chunk's length and type.
    std::array<std::uint8_t, GLB_HEADER_SIZE + GLB_CHUNK_HEADER_SIZE> head{};
    putU32(head.data(), GLB_MAGIC);
    // The container version, 2 for glTF 2.0.
    putU32(head.data() + 4, 2);
    putU32(head.data() + 8, layout.totalLength);
    // The chunk length includes the padding, so a reader that skips by it lands on the next chunk
    // header.
    putU32(head.data() + 12, layout.jsonChunkLength);
    putU32(head.data() + 16, GLB_CHUNK_JSON);
    if (!write(head.data(), head.size()) ||
        !write(reinterpret_cast<const std::uint8_t*>(layout.json.data()), layout.json.size()))
        return false;
    // JSON padding, then the BIN chunk header.
    std::array<std::uint8_t, 3 + GLB_CHUNK_HEADER_SIZE> middle{' ', ' ', ' '};
    // Between 0 and 3. The three spaces sit directly before the chunk header, so starting 3 -
    // jsonPad bytes in sends just the spaces needed: with a pad of 1 the write starts at offset 2
    // and is 9 bytes long.
    const std::size_t jsonPad = static_cast<std::size_t>(layout.jsonChunkLength - layout.json.size());
    std::uint8_t* binHead = middle.data() + 3;
    putU32(binHead, layout.binChunkLength);
    putU32(binHead + 4, GLB_CHUNK_BIN);
    // The || stops at the first failure, so the data is not started when the chunk header could
    // not be written.
    if (!write(middle.data() + 3 - jsonPad, jsonPad + GLB_CHUNK_HEADER_SIZE) ||
        !(writeData ? writeData(write) : write(data.data(), data.size())))
        return false;
    // Derived from the size of the data, not from what writeData sent, so writeData must deliver
    // exactly that many bytes.
    const std::size_t binPad = static_cast<std::size_t>(layout.binChunkLength - data.size());
    static const std::uint8_t zeros[3] = {0, 0, 0};
    return binPad == 0 || write(zeros, binPad);
}

} // namespace gltf
