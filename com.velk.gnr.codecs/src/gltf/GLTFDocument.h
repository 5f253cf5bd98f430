#pragma once

// The glTF 2.0 document model shared by the glTF decoder, its resolve-map provider and its
// encoder: the members these read and write, with glTF's defaults written out, converted from
// nlohmann-json. Offsets, lengths and counts are 64-bit; an absent index is -1.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gltf {

// Every failure to read a glTF document: malformed JSON or container, a missing member, a member
// of the wrong type, an index or range outside its array or buffer.
class __attribute__((visibility("default"))) invalid_gltf_document : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Texts of the loaders.
inline constexpr const char* INVALID_DOCUMENT_TEXT = "Invalid glTF document. See nested exception for details.";
inline constexpr const char* INVALID_GLB_FILE = "Invalid GLB file";
inline constexpr const char* INVALID_GLB_HEADER = "Invalid GLB header";
inline constexpr const char* INVALID_GLB_BUFFER_DATA = "Invalid GLB buffer data";

inline constexpr std::uint32_t GLB_MAGIC = 0x46546C67;      // "glTF"
inline constexpr std::uint32_t GLB_CHUNK_JSON = 0x4E4F534A; // "JSON"
inline constexpr std::uint32_t GLB_CHUNK_BIN = 0x004E4942;  // "BIN\0"
inline constexpr std::size_t GLB_HEADER_SIZE = 12;
inline constexpr std::size_t GLB_CHUNK_HEADER_SIZE = 8;

struct Buffer {
    std::string name;
    std::string uri;
    std::int64_t byteLength = 0;
    std::vector<std::uint8_t> data; // filled by the reader (GLB binary chunk, data URI), not from JSON
};

struct BufferView {
    std::string name;
    std::int32_t buffer = -1;
    std::int64_t byteOffset = 0;
    std::int64_t byteLength = 0;
    std::int32_t byteStride = 0;
    std::int32_t target = 0;
};

struct Accessor {
    enum class ComponentType : std::int32_t {
        None = 0,
        Byte = 5120,
        UnsignedByte = 5121,
        Short = 5122,
        UnsignedShort = 5123,
        UnsignedInt = 5125,
        Float = 5126,
    };
    // None for a type text outside SCALAR to MAT4.
    enum class Type : std::uint8_t { None, Scalar, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4 };

    std::string name;
    std::int32_t bufferView = -1;
    std::int64_t byteOffset = 0;
    std::int64_t count = 0;
    ComponentType componentType = ComponentType::None; // the number as written, any value
    Type type = Type::None;
    bool normalized = false;
    std::vector<float> min;
    std::vector<float> max;
};

// Components per element of an accessor type (4 for MAT2); 0 for None.
std::uint32_t componentCount(Accessor::Type type);

struct Image {
    std::string name;
    std::string uri;
    std::string mimeType;
    std::int32_t bufferView = -1;
};

struct Sampler {
    std::string name;
    std::int32_t magFilter = 0;
    std::int32_t minFilter = 0;
    std::int32_t wrapS = 10497;
    std::int32_t wrapT = 10497;
};

struct Texture {
    std::string name;
    std::int32_t sampler = -1;
    std::int32_t source = -1;
};

// A texture reference. extensionsAndExtras holds the reference's "extensions" and "extras"
// members as written (an empty object when it has neither).
struct TextureInfo {
    std::int32_t index = -1;
    std::int32_t texCoord = 0;
    nlohmann::json extensionsAndExtras = nlohmann::json::object();

    bool empty() const { return index < 0; }
};

struct NormalTextureInfo : TextureInfo {
    float scale = 1.0f;
};

struct OcclusionTextureInfo : TextureInfo {
    float strength = 1.0f;
};

struct PBRMetallicRoughness {
    std::array<float, 4> baseColorFactor{1.0f, 1.0f, 1.0f, 1.0f};
    TextureInfo baseColorTexture;
    float metallicFactor = 1.0f;
    float roughnessFactor = 1.0f;
    TextureInfo metallicRoughnessTexture;
};

struct Material {
    // Unknown for an alphaMode text other than the three of glTF.
    enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend, Unknown };

    std::string name;
    AlphaMode alphaMode = AlphaMode::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
    PBRMetallicRoughness pbrMetallicRoughness;
    NormalTextureInfo normalTexture;
    OcclusionTextureInfo occlusionTexture;
    TextureInfo emissiveTexture;
    std::array<float, 3> emissiveFactor{0.0f, 0.0f, 0.0f};
    nlohmann::json extensionsAndExtras = nlohmann::json::object(); // "extensions" and "extras" as written
};

struct Primitive {
    enum class Mode : std::int32_t {
        Points = 0,
        Lines = 1,
        LineLoop = 2,
        LineStrip = 3,
        Triangles = 4,
        TriangleStrip = 5,
        TriangleFan = 6,
    };

    std::vector<std::pair<std::string, std::int32_t>> attributes; // as written, in order
    std::int32_t indices = -1;
    std::int32_t material = -1;
    Mode mode = Mode::Triangles;

    // The accessor of an attribute, -1 when the primitive has none of that name.
    std::int32_t attribute(const std::string& name) const;
};

struct Mesh {
    std::string name;
    std::vector<Primitive> primitives;
};

struct Node {
    std::string name;
    std::int32_t mesh = -1;
    std::vector<std::int32_t> children;
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column-major
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};                        // x, y, z, w
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::array<float, 3> translation{0.0f, 0.0f, 0.0f};
};

struct Scene {
    std::string name;
    std::vector<std::int32_t> nodes;
};

struct Asset {
    std::string version = "2.0";
    std::string generator;
    std::string copyright;
};

struct Document {
    Asset asset;
    std::vector<std::string> extensionsUsed;
    std::vector<std::string> extensionsRequired;
    std::vector<Accessor> accessors;
    std::vector<Buffer> buffers;
    std::vector<BufferView> bufferViews;
    std::vector<Image> images;
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Sampler> samplers;
    std::vector<Scene> scenes;
    std::vector<Texture> textures;
    std::int32_t scene = -1;
};

// Converts a parsed JSON value; a missing required member, a member of the wrong JSON type or a
// number out of its range throws invalid_gltf_document naming the element.
Document documentFromJSON(const nlohmann::json& json);

// Checks every index the document holds against its array (scene and child nodes, meshes,
// accessors, buffer views, buffers, materials, textures, images, samplers); invalid_gltf_document
// naming the first one outside.
void checkReferences(const Document& document);

// Parses one JSON value from the stream (nothing but white space may follow) and converts it.
// Buffer data is not loaded. Every failure is nested in invalid_gltf_document
// INVALID_DOCUMENT_TEXT.
Document loadFromText(std::istream& stream);

// Reads the GLB header and JSON chunk and converts the document; binaryOffset becomes the offset
// of the binary chunk's data (JSON chunk length + 28). Lengths are checked against the bytes the
// stream holds before anything is allocated. Failures as loadFromText.
Document loadFromBinary(std::istream& stream, std::uint64_t& binaryOffset);

// Reads the binary chunk that follows the JSON chunk into the first buffer's data: its type must
// be "BIN", its length byteLength of the first buffer rounded up to 4. Failures as loadFromText.
void readBinaryChunk(Document& document, std::istream& stream);

// A buffer or image uri that names a file beside the asset: no "..", no leading "/" or "\".
bool isSafeBufferUri(const std::string& uri);

// The key part of an image stored in a buffer view: "img" and the image index.
std::wstring makeImageKey(std::size_t imageIndex);

// The embedded-buffer test and decoder: a uri beginning "data:application/octet-stream;base64"
// carries base64 after its 37th character.
bool isEmbeddedBufferUri(const std::string& uri);
// Decodes the payload into `out`; false when byteLength is below the payload's length estimate
// ((n / 4) x 3 - 2, unsigned) or the payload is not strict base64.
bool decodeEmbeddedBuffer(const std::string& uri, std::int64_t byteLength, std::vector<std::uint8_t>& out);

} // namespace gltf
