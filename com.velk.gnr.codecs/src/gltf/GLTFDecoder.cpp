/*
 * Decodes a .glb or .gltf stream into one geometry whose meshes are placed by their world
 * matrices. GLTFDecoder::decode makes a Decode object per call, and its run() fixes the order:
 * parse, check, get the buffer bytes, walk the scenes, convert materials, build meshes. The walk
 * leaves a flat list of primitive instances that point into the document and the buffers, so
 * neither may be resized once it has begun. Input that breaks a checked rule ends the decode with
 * an exception, while lesser problems add a line to the caller's warnings. GLTFDecoderFactory
 * describes and creates the decoder.
 */
#include "gltf/GLTFDecoder.h"

#include "Icons.h"
#include "gltf/GLTFDocument.h"
#include "gltf/GLTFMaterials.h"

#include "common/AssetReferences.h"

#include "gnrx/DataBackend.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/URIUtils.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

using gltf::Accessor;
using gltf::Document;
using gltf::invalid_gltf_document;

// Read-only after load: the extensions the decoder knows.
const std::vector<std::string> SUPPORTED_EXTENSIONS{"MSFT_lod", "KHR_materials_pbrSpecularGlossiness",
                                                    "KHR_texture_transform"};

// A node reached along more paths than this is a hierarchy of diamonds, not a scene.
constexpr std::uint64_t MAX_NODE_VISITS = 10'000'000;
// What the placed primitives may add up to, as vertices plus indices plus a fixed share per
// placement: a bound on memory for files that place small meshes very often.
constexpr std::uint64_t MAX_PLACED_ELEMENTS = std::uint64_t{1} << 26;
// With 2^26 elements allowed in total, this share alone limits a decode to 262144 placed
// primitives, even when each of them is empty.
constexpr std::uint64_t PLACEMENT_SHARE = 256;

// The UV sets the mesh step fills, in this order.
constexpr std::uint32_t UV_SET_ORDER[] = {0, 9, 8, 6, 5, 7};

using Matrix = std::array<double, 16>; // column-major
constexpr Matrix IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void warn(std::wstring& warnings, const std::wstring& text) {
    warnings += text;
    warnings += L'\n';
}

// Bytes per component, from which view() derives the element size for its bounds tests. Because
// other types throw here, component() and index() meet only the six listed ones in a view that
// view() has made.
std::uint8_t componentSize(Accessor::ComponentType type) {
    switch (type) {
    case Accessor::ComponentType::Byte:
    case Accessor::ComponentType::UnsignedByte:
        return 1;
    case Accessor::ComponentType::Short:
    case Accessor::ComponentType::UnsignedShort:
        return 2;
    case Accessor::ComponentType::UnsignedInt:
    case Accessor::ComponentType::Float:
        return 4;
    default:
        throw std::runtime_error("gltf: Wrong accessor component type");
    }
}

// Components per element; a type outside SCALAR to MAT4 is refused.
std::uint32_t checkedComponentCount(Accessor::Type type) {
    const std::uint32_t count = componentCount(type);
    if (count == 0)
        throw std::runtime_error("gltf: Wrong accessor type");
    return count;
}

// The elements of one accessor. Absent: no data, count 0. Without a buffer view the elements
// read as zeros.
struct AccessorView {
    const Accessor* accessor = nullptr;
    // Not owned: points into one of the decode's buffers. It is null both for an absent accessor
    // and for one without a buffer view, so present() has to test the accessor instead.
    const std::uint8_t* data = nullptr;
    std::uint8_t componentSize = 0;
    std::uint32_t stride = 0;
    std::uint32_t count = 0;

    bool present() const { return accessor != nullptr; }

    // Component c of element i as a float; views may be unaligned, so each is copied out.
    float component(std::uint32_t i, std::uint32_t c) const {
        if (data == nullptr)
            return 0.0f;
        // Widened before multiplying, because i * stride can exceed 32 bits. With stride 16 and
        // 4-byte components, component 2 of element 3 starts at byte 3 * 16 + 2 * 4 = 56.
        const std::uint8_t* p = data + std::size_t{i} * stride + std::size_t{c} * componentSize;
        switch (accessor->componentType) {
        case Accessor::ComponentType::Byte:
            return static_cast<float>(static_cast<std::int8_t>(*p));
        case Accessor::ComponentType::UnsignedByte:
            return static_cast<float>(*p);
        case Accessor::ComponentType::Short: {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v);
        }
        case Accessor::ComponentType::UnsignedShort: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return static_cast<float>(v);
        }
        case Accessor::ComponentType::UnsignedInt: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(v);
        }
        case Accessor::ComponentType::Float: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:
            throw std::runtime_error("gltf: Wrong accessor type");
        }
    }

    // Element i as a vertex index, checked against the vertex count; a float index is checked as
    // a float before it is truncated.
    std::uint32_t index(std::uint32_t i, std::uint32_t vertexCount) const {
        // Stays 0 when there is no data, so each element of such an accessor names vertex 0; the
        // range test below still refuses that when there are no vertices.
        std::uint64_t v = 0;
        if (data != nullptr) {
            const std::uint8_t* p = data + std::size_t{i} * stride;
            switch (accessor->componentType) {
            case Accessor::ComponentType::UnsignedByte:
                v = *p;
                break;
            case Accessor::ComponentType::UnsignedShort: {
                std::uint16_t u;
                std::memcpy(&u, p, 2);
                v = u;
                break;
            }
            case Accessor::ComponentType::UnsignedInt: {
                std::uint32_t u;
                std::memcpy(&u, p, 4);
                v = u;
                break;
            }
            case Accessor::ComponentType::Byte:
                // Sign-extended first, so a negative index becomes a huge one: -1 turns into
                // 4294967295 and the range test below refuses it. Read as an unsigned byte it
                // could pass for 255.
                v = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(*p)));
                break;
            case Accessor::ComponentType::Short: {
                std::int16_t s;
                std::memcpy(&s, p, 2);
                v = static_cast<std::uint32_t>(static_cast<std::int32_t>(s));
                break;
            }
            case Accessor::ComponentType::Float: {
                float f;
                std::memcpy(&f, p, 4);
                // Written as a negated test so that NaN, which fails both comparisons, is refused
                // as well. The upper bound also keeps the cast below defined, since the float must
                // fit the unsigned type. With 3 vertices, 2.7 passes and becomes index 2.
                if (!(f >= 0.0f && f < static_cast<float>(vertexCount)))
                    throw invalid_gltf_document("Invalid glTF document: index " + std::to_string(i) +
                                                " is not a vertex index");
                v = static_cast<std::uint32_t>(f);
                break;
            }
            default:
                throw std::runtime_error("gltf: Wrong accessor type");
            }
        }
        if (v >= vertexCount)
            throw invalid_gltf_document("Invalid glTF document: index " + std::to_string(v) + " of element " +
                                        std::to_string(i) + " is not below the vertex count " +
                                        std::to_string(vertexCount));
        return static_cast<std::uint32_t>(v);
    }
};

// One triangle primitive at one place in the scenes; a mesh reached through two nodes gives two
// sets of instances. The views point into the Decode object's document and buffers, so an instance
// must not outlive it.
struct PrimitiveInstance {
    std::wstring name;
    gltf::Primitive::Mode mode;
    AccessorView indices;
    AccessorView positions;
    AccessorView normals;
    AccessorView texcoords0;
    AccessorView texcoords1;
    // An index and not a pointer, because that vector can reallocate while the walk goes on.
    std::size_t transform; // into the decode's world matrices
    std::int32_t material;
};

// Returns p * l, which applies l first and then p, so the walk passes the parent on the left.
// Entry [c * 4 + r] is row r of column c, which puts the translation at 12, 13 and 14.
Matrix multiply(const Matrix& p, const Matrix& l) {
    Matrix w{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + r] * l[c * 4 + k];
            w[c * 4 + r] = sum;
        }
    return w;
}

// A matrix other than identity wins over translation, rotation and scale; an identity one counts
// as not given. The composed result scales first, then rotates, then translates, so each rotation
// column is multiplied by its own scale. Rotation (0, 0, 0.7071, 0.7071), a quarter turn about z,
// with scale 2 gives about (0, 2, 0) as the first column. The quaternion is used as it stands,
// without being normalized.
Matrix localMatrix(const gltf::Node& node) {
    Matrix m;
    bool identity = true;
    for (std::size_t i = 0; i < 16; ++i) {
        m[i] = node.matrix[i];
        if (!(node.matrix[i] == static_cast<float>(IDENTITY[i])))
            identity = false;
    }
    if (!identity)
        return m;
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    const double sx = node.scale[0], sy = node.scale[1], sz = node.scale[2];
    return Matrix{(1 - 2 * (y * y + z * z)) * sx,
                  2 * (x * y + w * z) * sx,
                  2 * (x * z - w * y) * sx,
                  0,
                  2 * (x * y - w * z) * sy,
                  (1 - 2 * (x * x + z * z)) * sy,
                  2 * (y * z + w * x) * sy,
                  0,
                  2 * (x * z + w * y) * sz,
                  2 * (y * z - w * x) * sz,
                  (1 - 2 * (x * x + y * y)) * sz,
                  0,
                  node.translation[0],
                  node.translation[1],
                  node.translation[2],
                  1};
}

// The state of a single decode. Stream, key and warnings are held by reference, cache and resolve
// map by pointer, so an object may live only as long as the arguments it was given. It fits one
// run(), which appends to the instances and matrices and does not clear them.
class Decode {
public:
    Decode(std::istream& stream, gnr::Cache* cache, const std::wstring& key, const gnrx::ResolveMap* resolveMap,
           std::wstring& warnings)
        : mStream(stream), mCache(cache), mKey(key), mResolveMap(resolveMap), mWarnings(warnings) {}

    std::shared_ptr<gnrx::Geometry> run();

private:
    void load();
    void checkExtensions();
    void readBuffers();
    void walkScenes();
    void placeMesh(const gltf::Mesh& mesh, const Matrix& world);
    AccessorView view(std::int32_t accessorIndex, const char* role, Accessor::Type expectedType);
    void readMaterials();
    std::shared_ptr<gnrx::Mesh> buildMesh(const PrimitiveInstance& instance);

    std::istream& mStream;
    gnr::Cache* mCache;
    const std::wstring& mKey;
    const gnrx::ResolveMap* mResolveMap;
    std::wstring& mWarnings;

    gnrx::URIPtr mURI;
    Document mDocument;
    // Entry i covers the bytes of buffer i, held either by mDocument itself or by
    // mResolvedBuffers[i].
    std::vector<std::span<const std::uint8_t>> mBufferData;
    std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> mResolvedBuffers; // keeps mBufferData alive
    std::vector<Matrix> mWorldMatrices;
    std::vector<PrimitiveInstance> mInstances;
    std::uint64_t mPlacedElements = 0;
    // Keyed by the material index, with -1 for primitives that name none. buildMesh looks up this
    // map and mUVSets with at(), so each key has to be in both.
    std::unordered_map<std::int32_t, std::shared_ptr<gnrx::Material>> mMaterials;
    std::unordered_map<std::int32_t, gltf::MaterialUVSets> mUVSets;
    gltf::TextureCache mTextures;
};

// The parser is chosen by the extension of the resolved URI, not by looking at the bytes, and an
// extension other than the two below is refused.
void Decode::load() {
    mURI = gnrx::ResolveMap::resolveKeyWithURIFallback(mResolveMap, mKey);
    const std::wstring& extension = mURI->getExtension();
    if (extension == L".glb") {
        std::uint64_t binaryOffset = 0;
        mDocument = gltf::loadFromBinary(mStream, binaryOffset);
        gltf::readBinaryChunk(mDocument, mStream);
    } else if (extension == L".gltf") {
        mDocument = gltf::loadFromText(mStream);
    } else {
        throw std::runtime_error("glTF decoder: Unrecognized asset.");
    }
}

// An unknown required extension ends the decode, whereas one that is merely used adds a warning
// and decoding goes on. A file that requires KHR_draco_mesh_compression, for instance, stops here
// before its buffers are fetched.
void Decode::checkExtensions() {
    const auto supported = [](const std::string& name) {
        return std::find(SUPPORTED_EXTENSIONS.begin(), SUPPORTED_EXTENSIONS.end(), name) != SUPPORTED_EXTENSIONS.end();
    };
    for (const std::string& name : mDocument.extensionsRequired)
        if (!supported(name)) {
            gnrx::LogFormatter(gnr::LOG_ERROR,
                               "glTF decoder: File %s requires extension %s which is not supported. Asset cannot be "
                               "loaded.") %
                util::toUTF8FromUTF16(mURI->getPath()) % name;
            throw std::runtime_error("glTF decoder: " + name + " required. Asset cannot be loaded.");
        }
    for (const std::string& name : mDocument.extensionsUsed)
        if (!supported(name))
            warn(mWarnings, L"glTF decoder: File is using extension " + util::toUTF16FromUTF8(name) +
                                L" which is not supported. Asset might not be fully handled.");
}

// Gives each buffer a span over bytes from one of three sources: data already in the document, an
// embedded uri decoded into the document, or a resource found through the cache and resolve map.
// The span has the length of the bytes actually held, which is what view() tests against.
void Decode::readBuffers() {
    mBufferData.resize(mDocument.buffers.size());
    mResolvedBuffers.resize(mDocument.buffers.size());
    for (std::size_t i = 0; i < mDocument.buffers.size(); ++i) {
        gltf::Buffer& buffer = mDocument.buffers[i];
        if (!buffer.uri.empty()) {
            if (gltf::isEmbeddedBufferUri(buffer.uri)) {
                // Has to fill buffer.data before the span at the end of the loop is taken, since a
                // vector that grows later would leave the span dangling.
                if (!gltf::decodeEmbeddedBuffer(buffer.uri, buffer.byteLength, buffer.data))
                    throw invalid_gltf_document("Invalid buffer.uri value : malformed base64");
            } else {
                // glTF writes uris percent-encoded: the check and the key see the decoded name.
                const std::string decoded = gnrx::URIUtils::percentDecode(buffer.uri);
                if (!gltf::isSafeBufferUri(decoded))
                    throw invalid_gltf_document("Invalid buffer.uri value : " + buffer.uri);
                const std::wstring anchored =
                    gnrx::ResolveMap::anchorRelativeKey(mResolveMap, mKey, util::toUTF16FromUTF8(decoded));
                common::requireInsidePackage(mResolveMap, mKey, util::toUTF16FromUTF8(decoded), anchored);
                auto bytes = gnrx::DataBackend::resolveBinaryData(mCache, anchored, mResolveMap, nullptr);
                if (bytes == nullptr)
                    throw std::runtime_error("glTF decoder: could not resolve " + buffer.uri);
                // Shared, not copied: the bytes live as long as the decode.
                mBufferData[i] = std::span<const std::uint8_t>(bytes->data(), bytes->size());
                mResolvedBuffers[i] = std::move(bytes);
                // Skips the last line of the loop, which would replace the span with the
                // document's own data for this buffer.
                continue;
            }
        }
        mBufferData[i] = std::span<const std::uint8_t>(buffer.data.data(), buffer.data.size());
    }
}

// Turns an accessor index into a view whose bounds are checked once, so component() and index()
// need no buffer tests for elements below the count. A negative index means no accessor and yields
// an absent view. The accessor, buffer view and buffer indices are used here without a range test,
// so they must have been checked before. The role only serves the messages.
AccessorView Decode::view(std::int32_t accessorIndex, const char* role, Accessor::Type expectedType) {
    AccessorView v;
    if (accessorIndex < 0)
        return v;
    const Accessor& accessor = mDocument.accessors[static_cast<std::size_t>(accessorIndex)];
    v.accessor = &accessor;
    v.componentSize = componentSize(accessor.componentType);
    const std::uint64_t elementSize = std::uint64_t{v.componentSize} * checkedComponentCount(accessor.type);
    if (accessor.type != expectedType)
        throw invalid_gltf_document("Invalid glTF document: accessor " + std::to_string(accessorIndex) + " of " + role +
                                    " has the wrong type");
    if (accessor.count > std::numeric_limits<std::uint32_t>::max())
        throw invalid_gltf_document("Invalid glTF document: accessor " + std::to_string(accessorIndex) +
                                    " has too many elements");
    v.count = static_cast<std::uint32_t>(accessor.count);
    if (accessor.bufferView < 0) {
        v.stride = static_cast<std::uint32_t>(elementSize);
        return v; // zeros
    }
    const gltf::BufferView& bufferView = mDocument.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    const std::uint64_t stride =
        bufferView.byteStride != 0 ? static_cast<std::uint64_t>(bufferView.byteStride) : elementSize;
    if (stride > std::numeric_limits<std::uint32_t>::max())
        throw invalid_gltf_document("Invalid glTF document: buffer view " + std::to_string(accessor.bufferView) +
                                    " has a stride beyond 32 bits");
    v.stride = static_cast<std::uint32_t>(stride);
    const std::span<const std::uint8_t> data = mBufferData[static_cast<std::size_t>(bufferView.buffer)];
    // All in 64 bits: offsets and lengths are below 2^63, stride and count below 2^32.
    const auto viewOffset = static_cast<std::uint64_t>(bufferView.byteOffset);
    const auto viewLength = static_cast<std::uint64_t>(bufferView.byteLength);
    // The first test ensures that the subtraction cannot go below zero, and subtracting instead of
    // adding means no sum can wrap. The limit is the number of bytes held, not the length the
    // document declares.
    if (viewOffset > data.size() || viewLength > data.size() - viewOffset)
        throw invalid_gltf_document("Invalid glTF document: buffer view " + std::to_string(accessor.bufferView) +
                                    " ends beyond buffer " + std::to_string(bufferView.buffer));
    const auto accessorOffset = static_cast<std::uint64_t>(accessor.byteOffset);
    if (v.count > 0) {
        // The last element needs its own size, not a whole stride: three float VEC3 at stride 16
        // take 16 * 2 + 12 = 44 bytes. For an empty accessor count - 1 would wrap, which is why
        // that case has its own branch.
        const std::uint64_t span = stride * (v.count - 1) + elementSize; // below 2^64: both factors below 2^32
        if (accessorOffset > viewLength || span > viewLength - accessorOffset)
            throw invalid_gltf_document("Invalid glTF document: accessor " + std::to_string(accessorIndex) +
                                        " ends beyond buffer view " + std::to_string(accessor.bufferView));
    } else if (accessorOffset > viewLength) {
        throw invalid_gltf_document("Invalid glTF document: accessor " + std::to_string(accessorIndex) +
                                    " ends beyond buffer view " + std::to_string(accessor.bufferView));
    }
    v.data = data.data() + viewOffset + accessorOffset;
    return v;
}

// Records one instance per triangle primitive and skips the other modes. Nothing is converted yet,
// so the size limit can stop the decode before vertex data is expanded.
void Decode::placeMesh(const gltf::Mesh& mesh, const Matrix& world) {
    // The largest size_t stands for "not stored yet". The matrix is added with the first triangle
    // primitive and shared by the rest, so a mesh without one leaves no matrix behind.
    std::size_t transform = std::numeric_limits<std::size_t>::max();
    for (const gltf::Primitive& primitive : mesh.primitives) {
        const auto mode = primitive.mode;
        if (mode != gltf::Primitive::Mode::Triangles && mode != gltf::Primitive::Mode::TriangleStrip &&
            mode != gltf::Primitive::Mode::TriangleFan)
            continue;
        PrimitiveInstance instance{util::toUTF16FromUTF8(mesh.name),
                                   mode,
                                   view(primitive.indices, "indices", Accessor::Type::Scalar),
                                   view(primitive.attribute("POSITION"), "POSITION", Accessor::Type::Vec3),
                                   view(primitive.attribute("NORMAL"), "NORMAL", Accessor::Type::Vec3),
                                   view(primitive.attribute("TEXCOORD_0"), "TEXCOORD_0", Accessor::Type::Vec2),
                                   view(primitive.attribute("TEXCOORD_1"), "TEXCOORD_1", Accessor::Type::Vec2),
                                   0,
                                   primitive.material};
        // One index addresses all attributes of a vertex, and buildMesh reads normals up to the
        // position count, so the counts must agree. When POSITION is absent its count is 0, and a
        // normal or UV view with elements is refused here.
        for (const AccessorView* attribute : {&instance.normals, &instance.texcoords0, &instance.texcoords1})
            if (attribute->present() && attribute->count != instance.positions.count)
                throw invalid_gltf_document("Invalid glTF document: a primitive of mesh \"" + mesh.name +
                                            "\" has attributes of different counts");
        // A quad with 4 vertices and 6 indices adds 256 + 4 + 6 = 266. It is added at each
        // placement, because buildMesh expands the coordinates anew for each instance.
        mPlacedElements += PLACEMENT_SHARE + instance.positions.count + instance.indices.count;
        if (mPlacedElements > MAX_PLACED_ELEMENTS)
            throw invalid_gltf_document("Invalid glTF document: the scenes place too much geometry");
        if (transform == std::numeric_limits<std::size_t>::max()) {
            transform = mWorldMatrices.size();
            mWorldMatrices.push_back(world);
        }
        instance.transform = transform;
        mInstances.push_back(std::move(instance));
    }
}

// Walks depth first with a stack of its own, so a deep hierarchy does not use up the call stack.
// All scenes are walked, and a node in two scenes is placed twice. Entries come off in reverse, so
// the last root and the last child are placed first.
void Decode::walkScenes() {
    struct Entry {
        std::int32_t node;
        std::uint32_t depth; // the parent's world matrix is path entry depth - 1
    };
    std::vector<Entry> stack;
    std::vector<std::int32_t> path;   // nodes from the root to the current one
    std::vector<Matrix> pathMatrices; // their world matrices
    std::vector<std::uint8_t> onPath(mDocument.nodes.size(), 0);
    // Counted when pushed: every entry is visited, and the stack stays within the same bound.
    std::uint64_t visits = 0;
    // The total runs over all scenes. If each node of a chain lists its child twice, visits double
    // per level and pass the limit at the 24th level, although the document has few nodes.
    const auto count = [&visits](std::size_t entries) {
        visits += entries;
        if (visits > MAX_NODE_VISITS)
            throw invalid_gltf_document("Invalid glTF document: node hierarchy too large");
    };
    for (const gltf::Scene& scene : mDocument.scenes) {
        count(scene.nodes.size());
        for (const std::int32_t root : scene.nodes)
            stack.push_back({root, 0});
        while (!stack.empty()) {
            const Entry entry = stack.back();
            stack.pop_back();
            // Cuts the path back to this entry's parent before the ancestor test, so finished
            // siblings no longer count as ancestors. For A with children B and C, C is visited
            // first; when B comes up at depth 1 the path is A, C, and C is dropped.
            while (path.size() > entry.depth) {
                onPath[static_cast<std::size_t>(path.back())] = 0;
                path.pop_back();
                pathMatrices.pop_back();
            }
            const auto index = static_cast<std::size_t>(entry.node);
            // Only a repeat on the current path is a cycle; a node reached again through another
            // branch is allowed and placed again.
            if (onPath[index])
                throw invalid_gltf_document("Invalid glTF document: node " + std::to_string(index) +
                                            " is its own ancestor");
            const gltf::Node& node = mDocument.nodes[index];
            const Matrix world = multiply(entry.depth == 0 ? IDENTITY : pathMatrices.back(), localMatrix(node));
            if (node.mesh >= 0)
                placeMesh(mDocument.meshes[static_cast<std::size_t>(node.mesh)], world);
            path.push_back(entry.node);
            pathMatrices.push_back(world);
            onPath[index] = 1;
            count(node.children.size());
            for (const std::int32_t child : node.children)
                stack.push_back({child, entry.depth + 1});
        }
        while (!path.empty()) {
            onPath[static_cast<std::size_t>(path.back())] = 0;
            path.pop_back();
            pathMatrices.pop_back();
        }
    }
}

void Decode::readMaterials() {
    gnrx::MaterialBuilder defaults;
    // Stored first, so that instances with material -1 are found in the maps and -1 is not used as
    // an index into the document's materials. Other materials are converted when the first
    // instance that uses them comes up.
    mMaterials.emplace(-1, defaults.createSharedAndReset());
    mUVSets.emplace(-1, gltf::NO_UV_SETS);
    const gltf::MaterialContext context{mDocument, mCache, mKey, mResolveMap, mWarnings, mTextures};
    for (const PrimitiveInstance& instance : mInstances) {
        if (mMaterials.count(instance.material) != 0)
            continue;
        const gltf::Material& material = mDocument.materials[static_cast<std::size_t>(instance.material)];
        gnrx::MaterialBuilder builder;
        gltf::MaterialUVSets uvSets = gltf::NO_UV_SETS;
        if (gltf::convertMaterial(builder, uvSets, material, context)) {
            mMaterials.emplace(instance.material, builder.createSharedAndReset(&mWarnings));
            mUVSets.emplace(instance.material, uvSets);
        } else {
            // A fresh builder, because the failed conversion may have left settings in the first
            // one. Both maps still get an entry, so the warning comes once per material and the
            // primitives are kept.
            gnrx::MaterialBuilder fallback;
            mMaterials.emplace(instance.material, fallback.createSharedAndReset());
            mUVSets.emplace(instance.material, gltf::NO_UV_SETS);
            warn(mWarnings, L"glTF decoder: failed to read material " + util::toUTF16FromUTF8(material.name) + L".");
        }
    }
}

// The texture coordinates view of a material's set number: 1 the second, 0 or below the first.
const AccessorView& uvView(const PrimitiveInstance& instance, std::int32_t texCoord) {
    if (texCoord >= 2)
        throw std::runtime_error("Invalid UV set access");
    return texCoord == 1 ? instance.texcoords1 : instance.texcoords0;
}

// Returns u, v pairs with v turned over to 1 - v. A normalized unsigned byte pair (51, 51) scales
// to 0.2 each and gives (0.2, 0.8). The view must be present, as its accessor is read without a
// test.
std::vector<double> readUVs(const AccessorView& view) {
    // Normalized integers are texture space already scaled to their range.
    double scale = 1.0;
    if (view.accessor->normalized) {
        switch (view.accessor->componentType) {
        case Accessor::ComponentType::UnsignedByte:
            scale = 1.0 / 255.0;
            break;
        case Accessor::ComponentType::UnsignedShort:
            scale = 1.0 / 65535.0;
            break;
        default:
            break;
        }
    }
    std::vector<double> uvs(std::size_t{view.count} * 2);
    for (std::uint32_t i = 0; i < view.count; ++i) {
        uvs[2 * i] = static_cast<double>(view.component(i, 0)) * scale;
        uvs[2 * i + 1] = 1.0 - static_cast<double>(view.component(i, 1)) * scale;
    }
    return uvs;
}

// Expands the faces into a checked list of corners, fills a builder with untransformed
// coordinates, then moves it into a second one that applies the world matrix and takes the faces.
// Null means that the primitive has no face, and run() skips it.
std::shared_ptr<gnrx::Mesh> Decode::buildMesh(const PrimitiveInstance& instance) {
    // Faces first: a primitive without faces adds no mesh.
    const std::uint64_t n = instance.indices.present() ? instance.indices.count : instance.positions.count;
    // Leftover corners are dropped: 7 indices make 2 separate triangles, while a strip or fan of 7
    // makes 5 faces. The test for 3 keeps n - 2 from wrapping.
    std::uint64_t faceCount = 0;
    if (instance.mode == gltf::Primitive::Mode::Triangles)
        faceCount = n / 3;
    else if (n >= 3)
        faceCount = n - 2;
    if (faceCount == 0)
        return nullptr;
    const std::uint32_t vertexCount = instance.positions.count;
    std::vector<std::uint32_t> corners(faceCount * 3);
    const auto corner = [&](std::uint64_t c) -> std::uint32_t {
        const auto i = static_cast<std::uint32_t>(c);
        if (instance.indices.present())
            return instance.indices.index(i, vertexCount);
        if (i >= vertexCount)
            throw invalid_gltf_document("Invalid glTF document: index " + std::to_string(i) +
                                        " is not below the vertex count " + std::to_string(vertexCount));
        return i;
    };
    for (std::uint64_t f = 0; f < faceCount; ++f) {
        std::uint64_t a, b, c;
        switch (instance.mode) {
        case gltf::Primitive::Mode::Triangles:
            a = 3 * f, b = 3 * f + 1, c = 3 * f + 2;
            break;
        case gltf::Primitive::Mode::TriangleStrip:
            // Odd faces swap their last two corners to keep the winding of the strip: face 0 is 0,
            // 1, 2 and face 1 is 1, 3, 2.
            a = f, b = (f % 2 == 0) ? f + 1 : f + 2, c = (f % 2 == 0) ? f + 2 : f + 1;
            break;
        default:
            a = 0, b = f + 1, c = f + 2;
            break;
        }
        corners[3 * f] = corner(a);
        corners[3 * f + 1] = corner(b);
        corners[3 * f + 2] = corner(c);
    }

    gnrx::MeshBuilder builder;
    builder.setName(instance.name);
    const std::uint32_t material = static_cast<std::uint32_t>(builder.addMaterial(mMaterials.at(instance.material)));
    const gltf::MaterialUVSets& uvSets = mUVSets.at(instance.material);

    // MAX_PLACED_ELEMENTS keeps the vertex count at or below 2^26, so 3 * i + k fits in 32 bits.
    // Whoever raises that limit has to look at this arithmetic and at the one in readUVs.
    std::vector<double> coords(std::size_t{vertexCount} * 3);
    for (std::uint32_t i = 0; i < vertexCount; ++i)
        for (std::uint32_t k = 0; k < 3; ++k)
            coords[3 * i + k] = instance.positions.component(i, k);
    builder.addVertexCoords(std::move(coords));
    if (instance.normals.present()) {
        std::vector<double> normals(std::size_t{vertexCount} * 3);
        for (std::uint32_t i = 0; i < vertexCount; ++i)
            for (std::uint32_t k = 0; k < 3; ++k)
                normals[3 * i + k] = instance.normals.component(i, k);
        builder.addNormalCoords(std::move(normals));
    }

    // Which sets get coordinates; each glTF set is read once.
    bool setPresent[10] = {};
    std::vector<double> uvs[2];
    for (const std::uint32_t set : UV_SET_ORDER) {
        const std::int32_t texCoord = uvSets[set];
        // A negative number falls back to the first coordinates, so such sets are filled too when
        // TEXCOORD_0 is there. If it is not, they are passed over silently; only a set that names
        // missing coordinates gives the warning below.
        const AccessorView& v = uvView(instance, texCoord);
        if (v.present()) {
            std::vector<double>& read = uvs[texCoord == 1 ? 1 : 0];
            if (read.empty() && v.count > 0)
                read = readUVs(v);
            builder.addUVCoords(set, read);
            setPresent[set] = true;
        } else if (texCoord >= 0) {
            warn(mWarnings, L"glTF decoder: material trying to use undefined UV set.");
        }
    }

    // The coordinates transformed by the world matrix (normals by its inverse transpose) in place;
    // the faces, index data only, go into the packed lists from ranges of the corner array.
    const Matrix& world = mWorldMatrices[instance.transform];
    // Coordinates, normals and UVs must all be in the builder before this line, which moves from
    // it; from here on only the new one is used. The faces still use the material index taken
    // earlier.
    gnrx::MeshBuilder placed(std::move(builder), std::vector<double>(world.begin(), world.end()));
    placed.reserveFaces(faceCount, 3 * faceCount);
    const bool normals = instance.normals.present();
    for (std::uint64_t f = 0; f < faceCount; ++f) {
        const std::span<const std::uint32_t> face(corners.data() + 3 * f, 3);
        // The same three corners serve as vertex, normal and UV indices, because glTF has one
        // index for all attributes of a vertex. Without normals an empty span is passed.
        const std::size_t id = placed.addFace(face, {}, material, normals ? face : std::span<const std::uint32_t>());
        for (const std::uint32_t set : UV_SET_ORDER)
            if (setPresent[set])
                placed.addFaceUVIndices(id, set, face);
    }

    return placed.createSharedAndReset(&mWarnings);
}

// References are checked before the steps that use document indices without a range test. Buffers
// come before the walk, because view() takes pointers into their bytes, and materials after it,
// because only those named by an instance are converted. Meshes come last, since they look up the
// finished materials.
std::shared_ptr<gnrx::Geometry> Decode::run() {
    load();
    checkExtensions();
    gltf::checkReferences(mDocument);
    readBuffers();
    walkScenes();
    readMaterials();
    gnrx::GeometryBuilder geometry;
    geometry.setURI(gnrx::ResolveMap::resolveKeyWithURIFallback(mResolveMap, mKey));
    for (const PrimitiveInstance& instance : mInstances)
        if (auto mesh = buildMesh(instance))
            geometry.addMesh(mesh);
    return geometry.createShared(&mWarnings);
}

} // namespace

GLTFDecoder::GLTFDecoder() = default;
GLTFDecoder::~GLTFDecoder() = default;

// The results grow only after run() has returned, so a decode that throws leaves them as they
// were, though the warnings may already hold new lines.
void GLTFDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                         const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) {
    results.push_back(Decode(stream, cache, key, resolveMap, warnings).run());
}

namespace {

// This string and the two below are built on first use and then kept, so the factory can hand out
// references to them that outlive the factory itself.
const std::wstring& decoderID() {
    static const std::wstring id = gltf::DECODER_ID;
    return id;
}
const std::wstring& decoderName() {
    static const std::wstring name = gltf::DECODER_NAME;
    return name;
}
const std::wstring& decoderDescription() {
    static const std::wstring description = gltf::DECODER_DESCRIPTION;
    return description;
}

} // namespace

// Embedded resources on: the resolve-map builder asks the glTF resolve-map provider for the
// images stored in an asset's buffers.
GLTFDecoderFactory::GLTFDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_GEOMETRY, decoderID(), decoderName(), decoderDescription(),
                           gnrx::FileExtensions(std::vector<std::wstring>{L".glb", L".gltf"}), codecs::ICON_GLTF,
                           HAS_EMBEDDED_RESOURCES) {}

GLTFDecoderFactory::~GLTFDecoderFactory() = default;

gnrx::Extension* GLTFDecoderFactory::create() const {
    return new GLTFDecoder();
}
const std::wstring& GLTFDecoderFactory::getID() const {
    return decoderID();
}
const std::wstring& GLTFDecoderFactory::getName() const {
    return decoderName();
}
const std::wstring& GLTFDecoderFactory::getDescription() const {
    return decoderDescription();
}
gnr::ContentType GLTFDecoderFactory::getContentType() const {
    return gnr::CT_GEOMETRY;
}

namespace gltf {

gnrx::ExtensionFactory* makeDecoderFactory() {
    return new GLTFDecoderFactory();
}

} // namespace gltf
