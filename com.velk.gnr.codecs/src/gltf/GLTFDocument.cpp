/*
 * Turns glTF JSON, either plain text or the first chunk of a GLB container, into the Document
 * model and throws invalid_gltf_document on bad input. documentFromJSON drives one converter per
 * element type, and these rest on small readers that leave the model's default in place when an
 * optional member is absent. loadFromText and loadFromBinary wrap that conversion so that the
 * original error stays nested inside one fixed message. After loadFromBinary the stream stands
 * right behind the JSON chunk, which is where readBinaryChunk has to start. Neither loader calls
 * checkReferences, so indices are only known to be non-negative or absent until a caller runs it.
 */
#include "gltf/GLTFDocument.h"

#include "util/base/Base64.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>

namespace gltf {

namespace {

using nlohmann::json;

// Where a member sits, for the error text: "accessor 3", "material 0 pbrMetallicRoughness".
struct Where {
    // Both pointers are borrowed, not copied. The callers here pass string literals, which outlive
    // any Where.
    const char* element;
    std::size_t index;
    const char* part = nullptr;

    // For example {"material", 0, "pbrMetallicRoughness"} with member "metallicFactor" gives:
    // material 0 pbrMetallicRoughness member "metallicFactor".
    std::string text(std::string_view member) const {
        std::string s = std::string(element) + " " + std::to_string(index);
        if (part != nullptr)
            s += std::string(" ") + part;
        return s + " member \"" + std::string(member) + "\"";
    }
};

// Being noreturn matters to the callers: required dereferences its pointer, and toInteger uses its
// value, straight after a branch that ends here.
[[noreturn]] void fail(const Where& where, std::string_view member, const char* what) {
    throw invalid_gltf_document("Invalid glTF document: " + where.text(member) + " " + what);
}

// Returns null only when the member is absent; an explicit JSON null is found and then fails the
// type test of the reader that asked. The pointer leads into the caller's JSON value, so it must
// not outlive it. On a value that is not an object, nlohmann's find yields end(), hence null here.
const json* find(const json& object, const char* member) {
    const auto it = object.find(member);
    return it == object.end() ? nullptr : &*it;
}

const json& required(const json& object, const char* member, const Where& where) {
    const json* value = find(object, member);
    if (value == nullptr)
        fail(where, member, "is required");
    return *value;
}

// Accepts low and high themselves. A number written with a fraction or exponent, such as 1.0, is
// stored as floating point and is refused even when its value is whole.
std::int64_t toInteger(const json& value, const Where& where, const char* member, std::int64_t low, std::int64_t high) {
    std::int64_t v = 0;
    // Unsigned has to be tested first, because is_number_integer is also true for unsigned values.
    // Without the limit below, 18446744073709551615 would convert to -1 and be reported or
    // accepted as a negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(where, member, "is out of range");
        v = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        v = value.get<std::int64_t>();
    } else {
        fail(where, member, "must be an integer");
    }
    if (v < low || v > high)
        fail(where, member, "is out of range");
    return v;
}

// The lower bound is 0, so a written -1 is refused. An index field that holds -1 therefore means
// the member was absent, and the rest of the code relies on that.
void readIndex(const json& object, const char* member, std::int32_t& out, const Where& where) {
    if (const json* v = find(object, member))
        out = static_cast<std::int32_t>(toInteger(*v, where, member, 0, std::numeric_limits<std::int32_t>::max()));
}

// Unlike readIndex this lets negative values through, so the caller must apply any narrower range
// itself, as convertPrimitive does for the mode.
void readInt32(const json& object, const char* member, std::int32_t& out, const Where& where) {
    if (const json* v = find(object, member))
        out = static_cast<std::int32_t>(toInteger(*v, where, member, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
}

// With isRequired false an absent member keeps the value already in out. The lower bound of 0 is
// what allows readBinaryChunk to cast byteLength to unsigned without a check.
void readSize(const json& object, const char* member, std::int64_t& out, const Where& where, bool isRequired) {
    const json* v = isRequired ? &required(object, member, where) : find(object, member);
    if (v != nullptr)
        out = toInteger(*v, where, member, 0, std::numeric_limits<std::int64_t>::max());
}

// Integers count as numbers here, so 1 and 1.0 both give 1.0f. The value is narrowed to float, so
// digits beyond float precision are lost.
float toFloat(const json& value, const Where& where, const char* member) {
    if (!value.is_number())
        fail(where, member, "must be a number");
    return value.get<float>();
}

void readFloat(const json& object, const char* member, float& out, const Where& where) {
    if (const json* v = find(object, member))
        out = toFloat(*v, where, member);
}

// N comes from the field being filled, so a baseColorFactor of three numbers is refused rather
// than padded. A failure midway can leave earlier entries written, which does no harm as the
// exception discards the whole Document.
template <std::size_t N>
void readFloats(const json& object, const char* member, std::array<float, N>& out, const Where& where) {
    const json* v = find(object, member);
    if (v == nullptr)
        return;
    if (!v->is_array() || v->size() != N)
        fail(where, member, "must be an array of the element's size");
    for (std::size_t i = 0; i < N; ++i)
        out[i] = toFloat((*v)[i], where, member);
}

// The length is kept as written and not compared with anything, so code that reads an accessor's
// min or max must look at the vector's size before indexing it.
void readFloatVector(const json& object, const char* member, std::vector<float>& out, const Where& where) {
    const json* v = find(object, member);
    if (v == nullptr)
        return;
    if (!v->is_array())
        fail(where, member, "must be an array");
    out.reserve(v->size());
    for (const json& item : *v)
        out.push_back(toFloat(item, where, member));
}

void readString(const json& object, const char* member, std::string& out, const Where& where) {
    if (const json* v = find(object, member)) {
        if (!v->is_string())
            fail(where, member, "must be a string");
        out = v->get_ref<const std::string&>();
    }
}

void readBool(const json& object, const char* member, bool& out, const Where& where) {
    if (const json* v = find(object, member)) {
        if (!v->is_boolean())
            fail(where, member, "must be a boolean");
        out = v->get<bool>();
    }
}

void readIndexArray(const json& object, const char* member, std::vector<std::int32_t>& out, const Where& where) {
    const json* v = find(object, member);
    if (v == nullptr)
        return;
    if (!v->is_array())
        fail(where, member, "must be an array");
    out.reserve(v->size());
    for (const json& item : *v)
        out.push_back(
            static_cast<std::int32_t>(toInteger(item, where, member, 0, std::numeric_limits<std::int32_t>::max())));
}

// For top-level members only: the error location is fixed to "document 0".
void readStringArray(const json& object, const char* member, std::vector<std::string>& out) {
    const Where where{"document", 0};
    const json* v = find(object, member);
    if (v == nullptr)
        return;
    if (!v->is_array())
        fail(where, member, "must be an array");
    for (const json& item : *v) {
        if (!item.is_string())
            fail(where, member, "must hold strings");
        out.push_back(item.get<std::string>());
    }
}

// Copies the two members into an object under their own names, so the model does not depend on the
// parsed JSON afterwards. Their content is not examined: an input with "extras": 5 gives
// {"extras": 5}.
void readExtensionsAndExtras(const json& object, json& out) {
    for (const char* member : {"extensions", "extras"})
        if (const json* v = find(object, member))
            out[member] = *v;
}

void expectObject(const json& value, const Where& where, const char* member) {
    if (!value.is_object())
        fail(where, member, "must be an object");
}

// Converts a top-level array in place. An absent array leaves out empty; a present one keeps its
// order and length, since glTF elements refer to each other by position.
template <class T, class F>
void readArray(const json& document, const char* member, const char* element, std::vector<T>& out, F convert) {
    const json* v = find(document, member);
    if (v == nullptr)
        return;
    if (!v->is_array())
        fail(Where{"document", 0}, member, "must be an array");
    // Sizing first gives each element its defaults before its converter runs, and keeps the out[i]
    // references stable during the loop.
    out.resize(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) {
        const json& item = (*v)[i];
        const Where where{element, i};
        if (!item.is_object())
            throw invalid_gltf_document("Invalid glTF document: " + std::string(element) + " " + std::to_string(i) +
                                        " must be an object");
        convert(item, out[i], where);
    }
}

// An absent texture leaves the index at -1, while a present one must carry an index.
// TextureInfo::empty() is therefore true exactly when the member was missing.
void readTextureInfo(const json& object, const char* member, TextureInfo& info, const Where& where) {
    const json* v = find(object, member);
    if (v == nullptr)
        return;
    expectObject(*v, where, member);
    // The member name replaces any outer part in the error text: a bad index in the base color
    // texture of material 2 reads as material 2 baseColorTexture, without pbrMetallicRoughness.
    const Where inner{where.element, where.index, member};
    info.index = static_cast<std::int32_t>(
        toInteger(required(*v, "index", inner), inner, "index", 0, std::numeric_limits<std::int32_t>::max()));
    readIndex(*v, "texCoord", info.texCoord, inner);
    readExtensionsAndExtras(*v, info.extensionsAndExtras);
}

// Text that matches no name gives None instead of an error, and the match is case-sensitive.
// componentCount turns None into 0, which callers must handle before dividing by it or sizing with
// it.
Accessor::Type accessorType(const std::string& text) {
    static constexpr std::pair<std::string_view, Accessor::Type> TYPES[] = {
        {"SCALAR", Accessor::Type::Scalar}, {"VEC2", Accessor::Type::Vec2}, {"VEC3", Accessor::Type::Vec3},
        {"VEC4", Accessor::Type::Vec4},     {"MAT2", Accessor::Type::Mat2}, {"MAT3", Accessor::Type::Mat3},
        {"MAT4", Accessor::Type::Mat4}};
    for (const auto& [name, type] : TYPES)
        if (name == text)
            return type;
    return Accessor::Type::None;
}

void convertAccessor(const json& j, Accessor& a, const Where& w) {
    readString(j, "name", a.name, w);
    readIndex(j, "bufferView", a.bufferView, w);
    readSize(j, "byteOffset", a.byteOffset, w, false);
    readSize(j, "count", a.count, w, true);
    // The number is stored unjudged, so 5124, which has no enumerator, arrives as that value. The
    // cast is well defined because the enum has std::int32_t as its fixed underlying type. A
    // switch over componentType needs a path for unlisted values.
    a.componentType = static_cast<Accessor::ComponentType>(
        toInteger(required(j, "componentType", w), w, "componentType", std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max()));
    const json& type = required(j, "type", w);
    if (!type.is_string())
        fail(w, "type", "must be a string");
    a.type = accessorType(type.get_ref<const std::string&>());
    readBool(j, "normalized", a.normalized, w);
    readFloatVector(j, "min", a.min, w);
    readFloatVector(j, "max", a.max, w);
}

// Only the description is read. The data vector stays empty until readBinaryChunk or another
// reader fills it.
void convertBuffer(const json& j, Buffer& b, const Where& w) {
    readString(j, "name", b.name, w);
    readString(j, "uri", b.uri, w);
    readSize(j, "byteLength", b.byteLength, w, true);
}

// The buffer is required, while an absent byteStride or target stays 0 rather than -1.
void convertBufferView(const json& j, BufferView& v, const Where& w) {
    readString(j, "name", v.name, w);
    v.buffer = static_cast<std::int32_t>(
        toInteger(required(j, "buffer", w), w, "buffer", 0, std::numeric_limits<std::int32_t>::max()));
    readSize(j, "byteOffset", v.byteOffset, w, false);
    readSize(j, "byteLength", v.byteLength, w, true);
    readIndex(j, "byteStride", v.byteStride, w);
    readIndex(j, "target", v.target, w);
}

void convertImage(const json& j, Image& i, const Where& w) {
    readString(j, "name", i.name, w);
    readString(j, "uri", i.uri, w);
    readString(j, "mimeType", i.mimeType, w);
    readIndex(j, "bufferView", i.bufferView, w);
}

void convertSampler(const json& j, Sampler& s, const Where& w) {
    readString(j, "name", s.name, w);
    readInt32(j, "magFilter", s.magFilter, w);
    readInt32(j, "minFilter", s.minFilter, w);
    readInt32(j, "wrapS", s.wrapS, w);
    readInt32(j, "wrapT", s.wrapT, w);
}

void convertTexture(const json& j, Texture& t, const Where& w) {
    readString(j, "name", t.name, w);
    readIndex(j, "sampler", t.sampler, w);
    readIndex(j, "source", t.source, w);
}

// Absent members keep the defaults of Material, so an empty JSON object gives an opaque, white,
// fully metallic and fully rough material.
void convertMaterial(const json& j, Material& m, const Where& w) {
    readString(j, "name", m.name, w);
    if (const json* mode = find(j, "alphaMode")) {
        if (!mode->is_string())
            fail(w, "alphaMode", "must be a string");
        const std::string& text = mode->get_ref<const std::string&>();
        // Unrecognized text, including lower-case "blend", becomes Unknown without an error. That
        // differs from an absent member, which stays Opaque.
        m.alphaMode = text == "OPAQUE"  ? Material::AlphaMode::Opaque
                      : text == "MASK"  ? Material::AlphaMode::Mask
                      : text == "BLEND" ? Material::AlphaMode::Blend
                                        : Material::AlphaMode::Unknown;
    }
    readFloat(j, "alphaCutoff", m.alphaCutoff, w);
    readBool(j, "doubleSided", m.doubleSided, w);
    if (const json* pbr = find(j, "pbrMetallicRoughness")) {
        expectObject(*pbr, w, "pbrMetallicRoughness");
        const Where inner{w.element, w.index, "pbrMetallicRoughness"};
        PBRMetallicRoughness& p = m.pbrMetallicRoughness;
        readFloats(*pbr, "baseColorFactor", p.baseColorFactor, inner);
        readTextureInfo(*pbr, "baseColorTexture", p.baseColorTexture, inner);
        readFloat(*pbr, "metallicFactor", p.metallicFactor, inner);
        readFloat(*pbr, "roughnessFactor", p.roughnessFactor, inner);
        readTextureInfo(*pbr, "metallicRoughnessTexture", p.metallicRoughnessTexture, inner);
    }
    readTextureInfo(j, "normalTexture", m.normalTexture, w);
    // readTextureInfo sees only the TextureInfo base, so the extra scale is fetched by a second
    // lookup. It runs afterwards so that a normalTexture of the wrong type has already been
    // refused as such.
    if (const json* t = find(j, "normalTexture"))
        readFloat(*t, "scale", m.normalTexture.scale, Where{w.element, w.index, "normalTexture"});
    readTextureInfo(j, "occlusionTexture", m.occlusionTexture, w);
    if (const json* t = find(j, "occlusionTexture"))
        readFloat(*t, "strength", m.occlusionTexture.strength, Where{w.element, w.index, "occlusionTexture"});
    readTextureInfo(j, "emissiveTexture", m.emissiveTexture, w);
    readFloats(j, "emissiveFactor", m.emissiveFactor, w);
    readExtensionsAndExtras(j, m.extensionsAndExtras);
}

// The location passed in is that of the mesh, so errors name the mesh index and not which of its
// primitives failed.
void convertPrimitive(const json& j, Primitive& p, const Where& w) {
    const json& attributes = required(j, "attributes", w);
    expectObject(attributes, w, "attributes");
    p.attributes.reserve(attributes.size());
    for (const auto& [name, value] : attributes.items())
        p.attributes.emplace_back(name, static_cast<std::int32_t>(toInteger(value, w, "attributes", 0,
                                                                            std::numeric_limits<std::int32_t>::max())));
    readIndex(j, "indices", p.indices, w);
    readIndex(j, "material", p.material, w);
    // The local starts at 4, triangles, because readInt32 leaves it alone when the mode is absent.
    // The range test comes before the cast, so p.mode always holds one of the seven enumerators.
    std::int32_t mode = 4;
    readInt32(j, "mode", mode, w);
    if (mode < 0 || mode > 6)
        fail(w, "mode", "is out of range");
    p.mode = static_cast<Primitive::Mode>(mode);
}

// The primitives member is required, but an empty array passes and gives a mesh without
// primitives.
void convertMesh(const json& j, Mesh& m, const Where& w) {
    readString(j, "name", m.name, w);
    const json& primitives = required(j, "primitives", w);
    if (!primitives.is_array())
        fail(w, "primitives", "must be an array");
    m.primitives.resize(primitives.size());
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        if (!primitives[i].is_object())
            fail(w, "primitives", "must hold objects");
        convertPrimitive(primitives[i], m.primitives[i], w);
    }
}

// The matrix and the separate rotation, scale and translation are read independently, and each
// defaults to identity. A node that writes only one form thus has a neutral value in the other;
// one that writes both keeps both.
void convertNode(const json& j, Node& n, const Where& w) {
    readString(j, "name", n.name, w);
    readIndex(j, "mesh", n.mesh, w);
    readIndexArray(j, "children", n.children, w);
    readFloats(j, "matrix", n.matrix, w);
    readFloats(j, "rotation", n.rotation, w);
    readFloats(j, "scale", n.scale, w);
    readFloats(j, "translation", n.translation, w);
}

void convertScene(const json& j, Scene& s, const Where& w) {
    readString(j, "name", s.name, w);
    readIndexArray(j, "nodes", s.nodes, w);
}

// Reads exactly `size` bytes; false on a short read.
bool readExactly(std::istream& stream, void* data, std::size_t size) {
    // A short read also sets the stream's fail and end flags, so further reads fail until the
    // caller clears them.
    stream.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(stream.gcount()) == size;
}

// Assembling from bytes makes the result independent of host byte order and pointer alignment. The
// bytes 67 6C 54 46 (hex) give 0x46546C67, which is GLB_MAGIC. Widening before the shift matters:
// a byte of 0x80 or more shifted by 24 as a plain int would reach the sign bit.
std::uint32_t littleEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// The bytes left in the stream from its position, when it can seek; max otherwise.
std::uint64_t bytesLeft(std::istream& stream) {
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1))
        return std::numeric_limits<std::uint64_t>::max();
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    // The position is restored before the result is judged, since the callers go on reading from
    // here.
    stream.seekg(here);
    if (end == std::istream::pos_type(-1) || end < here)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(end - here);
}

// Reads `size` bytes in chunks of at most 1 MiB, so a lying length allocates no more than the
// stream holds.
bool readChunked(std::istream& stream, std::uint64_t size, std::vector<std::uint8_t>& out) {
    constexpr std::uint64_t CHUNK = 1u << 20;
    out.clear();
    while (out.size() < size) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, size - out.size()));
        const std::size_t at = out.size();
        out.resize(at + step);
        if (!readExactly(stream, out.data() + at, step)) {
            // Drops the chunks that were read before the failure, so a caller never sees partial
            // data.
            out.clear();
            return false;
        }
    }
    return true;
}

// Runs body and nests whatever it throws, JSON parse errors and this file's own exceptions alike.
// A caller gets the cause through std::rethrow_if_nested; the outer text is the same each time.
// The return type follows body, so it also serves readBinaryChunk, which returns nothing.
template <class F> auto wrapped(F body) -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        std::throw_with_nested(invalid_gltf_document(INVALID_DOCUMENT_TEXT));
    }
}

} // namespace

// A linear, case-sensitive search that returns the first match. The -1 for "none" is the same
// value the index fields use for an absent reference.
std::int32_t Primitive::attribute(const std::string& name) const {
    for (const auto& [key, accessor] : attributes)
        if (key == name)
            return accessor;
    return -1;
}

// Elements are converted without looking at one another, so the order of the arrays does not
// matter here. References that point past an array survive until checkReferences.
Document documentFromJSON(const json& j) {
    if (!j.is_object())
        throw invalid_gltf_document("Invalid glTF document: the document must be a JSON object");
    Document d;
    const Where w{"document", 0};
    // The asset object must be there, but its members are optional: version falls back to "2.0",
    // and a written version is stored without being compared.
    const json& asset = required(j, "asset", w);
    expectObject(asset, w, "asset");
    const Where aw{"asset", 0};
    readString(asset, "version", d.asset.version, aw);
    readString(asset, "generator", d.asset.generator, aw);
    readString(asset, "copyright", d.asset.copyright, aw);
    readStringArray(j, "extensionsUsed", d.extensionsUsed);
    readStringArray(j, "extensionsRequired", d.extensionsRequired);
    readArray(j, "accessors", "accessor", d.accessors, convertAccessor);
    readArray(j, "buffers", "buffer", d.buffers, convertBuffer);
    readArray(j, "bufferViews", "buffer view", d.bufferViews, convertBufferView);
    readArray(j, "images", "image", d.images, convertImage);
    readArray(j, "materials", "material", d.materials, convertMaterial);
    readArray(j, "meshes", "mesh", d.meshes, convertMesh);
    readArray(j, "nodes", "node", d.nodes, convertNode);
    readArray(j, "samplers", "sampler", d.samplers, convertSampler);
    readArray(j, "scenes", "scene", d.scenes, convertScene);
    readArray(j, "textures", "texture", d.textures, convertTexture);
    readIndex(j, "scene", d.scene, w);
    return d;
}

// Run this before using the indices it covers to address the arrays. It compares indices with
// array sizes only; byte ranges and cycles among child nodes are not examined.
void checkReferences(const Document& d) {
    const auto check = [](std::int64_t index, std::size_t size, const char* owner, std::size_t ownerIndex,
                          const char* what) {
        // A negative index means absent and is skipped. With 3 nodes, 0 to 2 pass and 3 throws.
        if (index >= 0 && static_cast<std::uint64_t>(index) >= size)
            throw invalid_gltf_document("Invalid glTF document: " + std::string(owner) + " " +
                                        std::to_string(ownerIndex) + " names " + what + " " + std::to_string(index) +
                                        ", which does not exist");
    };
    for (std::size_t i = 0; i < d.scenes.size(); ++i)
        for (const std::int32_t n : d.scenes[i].nodes)
            check(n, d.nodes.size(), "scene", i, "node");
    for (std::size_t i = 0; i < d.nodes.size(); ++i) {
        check(d.nodes[i].mesh, d.meshes.size(), "node", i, "mesh");
        for (const std::int32_t c : d.nodes[i].children)
            check(c, d.nodes.size(), "node", i, "child node");
    }
    for (std::size_t i = 0; i < d.meshes.size(); ++i)
        for (const Primitive& p : d.meshes[i].primitives) {
            for (const auto& attribute : p.attributes)
                check(attribute.second, d.accessors.size(), "mesh", i, "accessor");
            check(p.indices, d.accessors.size(), "mesh", i, "accessor");
            check(p.material, d.materials.size(), "mesh", i, "material");
        }
    for (std::size_t i = 0; i < d.accessors.size(); ++i)
        check(d.accessors[i].bufferView, d.bufferViews.size(), "accessor", i, "buffer view");
    for (std::size_t i = 0; i < d.bufferViews.size(); ++i)
        check(d.bufferViews[i].buffer, d.buffers.size(), "buffer view", i, "buffer");
    for (std::size_t i = 0; i < d.images.size(); ++i)
        check(d.images[i].bufferView, d.bufferViews.size(), "image", i, "buffer view");
    for (std::size_t i = 0; i < d.textures.size(); ++i) {
        check(d.textures[i].source, d.images.size(), "texture", i, "image");
        check(d.textures[i].sampler, d.samplers.size(), "texture", i, "sampler");
    }
    for (std::size_t i = 0; i < d.materials.size(); ++i) {
        const Material& m = d.materials[i];
        // The casts give the list a single element type. Without them the pointers to the two
        // derived texture types would keep the braced list from being deduced.
        for (const TextureInfo* info :
             {&m.pbrMetallicRoughness.baseColorTexture, &m.pbrMetallicRoughness.metallicRoughnessTexture,
              static_cast<const TextureInfo*>(&m.normalTexture), static_cast<const TextureInfo*>(&m.occlusionTexture),
              &m.emissiveTexture})
            check(info->index, d.textures.size(), "material", i, "texture");
    }
}

// The JSON value is a temporary, which is fine because the Document holds copies of what it needs.
Document loadFromText(std::istream& stream) {
    return wrapped([&] { return documentFromJSON(json::parse(stream)); });
}

Document loadFromBinary(std::istream& stream, std::uint64_t& binaryOffset) {
    return wrapped([&] {
        // The 12-byte file header and the 8-byte header of the first chunk are read together: the
        // total length sits at offset 8, the JSON length at 12 and the chunk type at 16.
        std::uint8_t head[20];
        if (!readExactly(stream, head, sizeof head))
            throw invalid_gltf_document(INVALID_GLB_FILE);
        const std::uint32_t magic = littleEndian32(head);
        const std::uint32_t length = littleEndian32(head + 8);
        const std::uint32_t jsonLength = littleEndian32(head + 12);
        const std::uint32_t jsonType = littleEndian32(head + 16);
        // The sum is taken in 64 bits, so a JSON length near the 32-bit limit cannot wrap. Passing
        // this test also proves length is at least 20, which the subtraction below depends on.
        if (magic != GLB_MAGIC || jsonType != GLB_CHUNK_JSON || std::uint64_t{jsonLength} + 20 > length)
            throw invalid_gltf_document(INVALID_GLB_HEADER);
        // The total length covers what follows the head, and the stream holds it.
        if (std::uint64_t{length} - 20 > bytesLeft(stream))
            throw invalid_gltf_document(INVALID_GLB_FILE);
        std::vector<std::uint8_t> text;
        if (!readChunked(stream, jsonLength, text))
            throw invalid_gltf_document(INVALID_GLB_FILE);
        Document document = documentFromJSON(json::parse(text.begin(), text.end()));
        // The JSON starts at offset 20 and the next chunk adds a header of 8 bytes. With 100 bytes
        // of JSON that chunk's header is at 120 and its data at 128. The value is computed, not
        // looked up, so it is set even if no second chunk follows.
        binaryOffset = std::uint64_t{jsonLength} + 28;
        return document;
    });
}

// Call it with the stream at the chunk header, as loadFromBinary leaves it. The chunk always
// belongs to buffer 0.
void readBinaryChunk(Document& document, std::istream& stream) {
    wrapped([&] {
        if (document.buffers.empty())
            throw invalid_gltf_document("Invalid glTF document: a GLB file needs a first buffer for its binary chunk");
        std::uint8_t head[GLB_CHUNK_HEADER_SIZE];
        if (!readExactly(stream, head, sizeof head))
            throw invalid_gltf_document(INVALID_GLB_BUFFER_DATA);
        const std::uint32_t length = littleEndian32(head);
        const std::uint32_t type = littleEndian32(head + 4);
        Buffer& buffer = document.buffers.front();
        // Rounds up to a multiple of 4: a byteLength of 5 needs a chunk length of 8, and 8 stays
        // 8. Casting before the addition keeps a byteLength near the signed limit from
        // overflowing.
        const std::uint64_t padded = (static_cast<std::uint64_t>(buffer.byteLength) + 3) / 4 * 4;
        if (type != GLB_CHUNK_BIN || length != padded)
            throw invalid_gltf_document(INVALID_GLB_BUFFER_DATA);
        // Only byteLength bytes are needed and read. Up to 3 padding bytes are left in the stream,
        // so it does not necessarily end at the chunk's end.
        if (static_cast<std::uint64_t>(buffer.byteLength) > bytesLeft(stream) ||
            !readChunked(stream, static_cast<std::uint64_t>(buffer.byteLength), buffer.data))
            throw invalid_gltf_document(INVALID_GLB_BUFFER_DATA);
    });
}

// A purely textual test: "textures/a.bin" passes, "../a.bin" does not, and neither does
// "a..b.bin", because two dots count anywhere. An empty uri passes.
bool isSafeBufferUri(const std::string& uri) {
    return uri.find("..") == std::string::npos && (uri.empty() || (uri[0] != '/' && uri[0] != '\\'));
}

// Image 3 gives "img3"; the number is the position in Document::images.
std::wstring makeImageKey(std::size_t imageIndex) {
    return L"img" + std::to_wstring(imageIndex);
}

// Compares 36 characters, case-sensitively. The separator after them is not part of the test;
// decodeEmbeddedBuffer steps over it.
bool isEmbeddedBufferUri(const std::string& uri) {
    return uri.starts_with("data:application/octet-stream;base64");
}

bool decodeEmbeddedBuffer(const std::string& uri, std::int64_t byteLength, std::vector<std::uint8_t>& out) {
    constexpr std::size_t PREFIX = 37; // the media type and one separator
    out.clear();
    // substr throws when it starts past the end, so a uri shorter than the prefix is given an
    // empty payload instead.
    const std::string_view payload = uri.size() > PREFIX ? std::string_view(uri).substr(PREFIX) : std::string_view();
    // Four base64 characters carry three bytes, and padding can take away up to two. A payload of
    // 8 characters gives 6, so a byteLength of 4 or more passes. This bounds byteLength only from
    // below: out can end up shorter than byteLength, so rely on its own size.
    const std::uint64_t estimate = payload.size() / 4 * 3;
    // Unsigned on purpose: a payload shorter than 4 characters always fails.
    if (static_cast<std::uint64_t>(byteLength) < estimate - 2)
        return false;
    return util::decodeBase64Strict(payload, out);
}

// The switch has no default, so compilers can warn about an enumerator without a case; such a
// value would reach the final return and give 0, like None.
std::uint32_t componentCount(Accessor::Type type) {
    switch (type) {
    case Accessor::Type::Scalar:
        return 1;
    case Accessor::Type::Vec2:
        return 2;
    case Accessor::Type::Vec3:
        return 3;
    case Accessor::Type::Vec4:
    case Accessor::Type::Mat2:
        return 4;
    case Accessor::Type::Mat3:
        return 9;
    case Accessor::Type::Mat4:
        return 16;
    case Accessor::Type::None:
        break;
    }
    return 0;
}

} // namespace gltf
