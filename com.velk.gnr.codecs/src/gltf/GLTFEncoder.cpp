/*
 * Collects the leaf shapes of initial shapes and writes them as glTF, either one GLB or a .gltf
 * with separate buffer files. init builds the state, encode adds shapes and may write a document
 * early, and finish writes what is left and drops the state. writeDocument exports materials
 * first, then plans the geometry's place in buffer 0, fills the positions, checks the document and
 * writes the files. Normals and texture coordinates are filled later, while the buffer is already
 * being sent out. A BufferPlan ties these steps together: it points into the fetched instances,
 * which must therefore live until its parts are filled.
 */
#include "gltf/GLTFEncoder.h"

#include "common/EncoderUtils.h"
#include "common/LeafShapes.h"
#include "gltf/GLTFDocumentWriter.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/InitialShape.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/StatusException.h"
#include "gnrx/WrittenBlockNames.h"

#include "util/base/BatchThreads.h"
#include "util/base/StringConversion.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using gltf::Accessor;
using gltf::Document;

// glTF's bufferView target for vertex attributes.
constexpr std::int32_t ARRAY_BUFFER = 34962;
constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
// UV sets of the colour, opacity, normal, emissive, occlusion, roughness and metallic maps.
constexpr std::array<std::uint32_t, 7> TEXCOORD_SETS{0, 4, 5, 6, 7, 8, 9};

// Calls atFace(face) for every face of three or more vertices, then atCorner(corner) for the
// three corners of each of its triangles: faces of more than three vertices as fans (the
// preparator triangulates, so these are rare).
template <class Face, class Corner> void forEachCorner(const gnrx::Mesh& mesh, Face&& atFace, Corner&& atCorner) {
    // The corner passed on is a position within the face, not a vertex index; atFace is the
    // caller's chance to fetch the face's index list.
    const std::size_t faces = mesh.getFaceCount();
    for (std::uint32_t face = 0; face < faces; ++face) {
        const std::uint32_t n = mesh.getFaceVertexCount(face);
        if (n < 3)
            continue;
        atFace(face);
        // A face of 5 vertices gives (0,1,2), (0,2,3) and (0,3,4), so 9 corners.
        for (std::uint32_t t = 1; t + 1 < n; ++t) {
            atCorner(0u);
            atCorner(t);
            atCorner(t + 1);
        }
    }
}

// Must count exactly the triangles that forEachCorner and fillNormals visit, because the result
// sizes the buffer ranges they write without bounds checks. Faces with 3, 4 and 2 vertices give 1
// + 2 + 0 = 3.
std::uint64_t triangleCount(const gnrx::Mesh& mesh) {
    std::uint64_t count = 0;
    const std::size_t faces = mesh.getFaceCount();
    for (std::uint32_t face = 0; face < faces; ++face) {
        const std::uint32_t n = mesh.getFaceVertexCount(face);
        if (n >= 3)
            count += n - 2;
    }
    return count;
}

// Writes floats from a place in the buffer's data on.
class FloatWriter {
public:
    explicit FloatWriter(std::uint8_t* at) : mAt(at) {}
    void put(float v) {
        // Copying bytes puts no alignment demand on the target. There is no end check; the range
        // reserved through BufferPlan::take is the limit.
        std::memcpy(mAt, &v, sizeof v);
        mAt += sizeof v;
    }

private:
    std::uint8_t* mAt;
};

// One instance, created on first use and shared, so meshes without a material of their own end up
// at the same exported material.
const std::shared_ptr<gnrx::Material>& defaultMaterial() {
    static const std::shared_ptr<gnrx::Material> material = gnrx::MaterialBuilder().createShared();
    return material;
}

// The material of mesh i of an instance; the default material where there is none.
const std::shared_ptr<gnrx::Material>& materialOf(const gnrx::EncodePreparator::FinalizedInstance& instance,
                                                  std::size_t i) {
    // Covers both a list shorter than the meshes and an empty entry in it. The returned reference
    // may point into the instance and ends with it.
    const auto& materials = instance.getMaterials();
    if (i < materials.size() && materials[i])
        return materials[i];
    return defaultMaterial();
}

// Lets addMeshNode decide whether a mesh without UVs still needs a TEXCOORD_0.
bool hasTexture(const gltf::Material& m) {
    return !m.pbrMetallicRoughness.baseColorTexture.empty() ||
           !m.pbrMetallicRoughness.metallicRoughnessTexture.empty() || !m.normalTexture.empty() ||
           !m.occlusionTexture.empty() || !m.emissiveTexture.empty();
}

// An open output block that is closed on every path out; close() reports the status once.
class Block {
public:
    // Takes over a handle that is already open, so construct it only after the status of open has
    // been checked.
    Block(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle) : mCallbacks(callbacks), mHandle(handle) {}
    // A copy would close the same handle a second time.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    // Reached with the block still open when an exception unwinds; the status of this close is
    // dropped, since a destructor has no way to report it.
    ~Block() {
        if (mOpen)
            mCallbacks.close(mHandle, nullptr, 0);
    }
    std::uint64_t handle() const { return mHandle; }
    gnr::Status close(const std::vector<std::uint64_t>& indices) {
        // Cleared before the call, so a close that fails is not repeated by the destructor.
        mOpen = false;
        return mCallbacks.close(mHandle, indices.empty() ? nullptr : indices.data(), indices.size());
    }

private:
    gnr::SimpleOutputCallbacks& mCallbacks;
    std::uint64_t mHandle;
    bool mOpen = true;
};

[[noreturn]] void failWrite(const std::wstring& name) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to write file/block '%s'.") % GLTFEncoder::ID % name;
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

[[noreturn]] void failClose(const std::wstring& name) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to close file/block '%s'.") % GLTFEncoder::ID % name;
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

// Only logs, unlike the fail functions: a skipped file is no error and the caller carries on.
void warnSkipped(const std::wstring& name) {
    gnrx::LogFormatter(gnr::LOG_WARNING, "Encoder '%s' : must not override, skipping write operation of '%s'.") %
        GLTFEncoder::ID % name;
}

[[noreturn]] void failOpen(const std::wstring& name, gnr::Status status) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to open file/block '%s': %s") % GLTFEncoder::ID % name %
        common::getStatusDescription(status);
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

} // namespace

namespace {

// The flags of every fetch of the state's preparator.
gnrx::EncodePreparator::PreparationFlags fetchFlags(const GLTFEncoder::EncoderState& s) {
    // init hands these flags to prepareAhead and writeDocument hands them to the fetch; building
    // them in one place keeps the two in agreement. The options and workerThreads must be in the
    // state before the first call. INSTANCED turns on instancing and still merges by material,
    // because AS_GENERATED alone turns merging off.
    gnrx::EncodePreparator::PreparationFlags flags;
    flags.instancing(s.meshGranularity == gltf::INSTANCED)
        .meshMerging(s.meshGranularity == gltf::AS_GENERATED ? gnrx::MeshMerging::NONE
                                                             : gnrx::MeshMerging::MERGE_BY_MATERIAL)
        .triangulate(true)
        .offset(s.globalOffset[0], s.globalOffset[1], s.globalOffset[2])
        .mergeVertices(false)
        .cleanupVertexNormals(false)
        .cleanupUVs(false)
        .workerThreads(s.workerThreads);
    return flags;
}

} // namespace

// The layout of the geometry in buffer 0, decided before a byte of it is written. addMeshNode
// appends the parts, fillPositions fills the positions and bounds, and writeBufferData fills the
// rest. Parts lie in ascending order without gaps, each with its positions first, then normals,
// then UVs; writeBufferData relies on this to tell where a part ends.
struct GLTFEncoder::BufferPlan {
    // All bits set, because 0 is a valid offset: the first part may start there.
    static constexpr std::uint64_t NONE = ~std::uint64_t{0};
    // A mesh's parts: byte offsets in buffer 0, NONE for a part the mesh does not have.
    struct Part {
        // Not owned: the mesh belongs to one of the fetched instances.
        const gnrx::Mesh* mesh = nullptr;
        std::uint64_t corners = 0;
        std::uint64_t positions = NONE;
        std::uint64_t normals = NONE;
        std::uint64_t uvs = NONE;
        std::uint32_t uvSet = 0;
        bool constantUVs = false; // (0, 1) at every corner, for a textured material without UVs
        std::int32_t positionAccessor = -1;
        // The bounds start inverted, so the first finite coordinate replaces both of them.
        std::array<float, 3> lo{FLOAT_MAX, FLOAT_MAX, FLOAT_MAX};
        std::array<float, 3> hi{-FLOAT_MAX, -FLOAT_MAX, -FLOAT_MAX};
    };
    std::vector<Part> parts;
    // The instances the parts' meshes belong to: released on the batch threads once the parts
    // are filled, while the rest of the buffer is written.
    std::vector<gnrx::EncodePreparator::FinalizedInstance>* instances = nullptr;
    // Tells whether end has been set to the length of the data that was in buffer 0 before the
    // first part.
    bool started = false;
    std::uint64_t end = 0; // the buffer's length once filled

    // Hands out the next free range and moves end past it. For 6 corners from offset 0, positions
    // take 18 floats (0 to 72), normals 18 (72 to 144) and UVs 12 (144 to 192).
    std::uint64_t take(std::uint64_t floats) {
        const std::uint64_t at = end;
        end += floats * sizeof(float);
        return at;
    }
};

const std::wstring GLTFEncoder::ID = L"com.velk.gnr.codecs.GLTFEncoder";

const gnrx::FileExtensions& GLTFEncoder::fileExtensions() {
    // The order counts: writeDocumentFile takes item 0 for the binary form and item 1 for the text
    // form.
    static const gnrx::FileExtensions extensions(std::vector<std::wstring>{L".glb", L".gltf"});
    return extensions;
}

GLTFEncoder::GLTFEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : EncoderBase<GLTFEncoder>(id, options, callbacks) {}

GLTFEncoder::~GLTFEncoder() = default;

// Drops what belongs to one output file. The cached indices point into that file's document and
// would be wrong in the next one. Options, preparator, name namespaces and fileCounter stay, since
// they span files.
void GLTFEncoder::EncoderState::clearFile() {
    initialShapeIndices.clear();
    materialIndices.clear();
    prototypeNodes.clear();
    textureCache.clear();
    callbacks = nullptr;
    fileSuffix = nullptr;
    reports.reset();
}

void GLTFEncoder::init(gnrx::GenerateContext& context) {
    // Built in a local and moved into mState at the end, so an exception on the way leaves no
    // half-made state behind.
    auto state = std::make_unique<EncoderState>();
    EncoderState& s = *state;
    // Assigns just the options part of the state; the other members keep their initial values.
    static_cast<gltf::GLTFOptions&>(s) = gltf::GLTFOptions::read(getOptions());
    // Has to be set before fetchFlags reads it below.
    s.workerThreads = common::workerThreadsOf(context);
    s.skipExisting = s.existingFiles == gltf::SKIP;
    s.namePreparator.setDelimiter(s.shapeNameDelimiter);
    s.namespaceA = s.namePreparator.newNamespace();
    s.namespaceB = s.namePreparator.newNamespace();
    s.documentFiles = s.namePreparator.newNamespace();
    s.bufferFiles = s.namePreparator.newNamespace();
    s.textureFiles = s.namePreparator.newNamespace();
    s.preparator = gnrx::EncodePreparator::create(true, s.namePreparator, s.namespaceB, s.namespaceA, nullptr);
    s.preparator->prepareAhead(context, fetchFlags(s));
    // Lets finish skip writing when encode has added nothing.
    s.nothingPending = true;
    s.fileCounter = 0;
    mState = std::move(state);
}

void GLTFEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    if (!mState)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED, "GLTFEncoder::encode before init");
    EncoderState& s = *mState;
    const gnrx::InitialShape* initialShape = &common::requireInitialShape(context, initialShapeIndex);
    // The lambda reads the options again for the error fallback, and does so only when
    // addLeafShapes calls it. With a false result the shape leaves no trace in the state.
    const bool added =
        common::addLeafShapes(context, initialShapeIndex, *s.preparator, false, "GLTFEncoder::encode", getCallbacks(),
                              [this] { return gltf::GLTFOptions::read(getOptions()).errorFallback; });
    if (!added)
        return;
    s.initialShapeIndices.push_back(initialShapeIndex);
    s.nothingPending = false;

    // The budget counts in units of 1048576 bytes: 512 flushes from 536870912 on. The cast comes
    // before the multiplication because 4096 * 1048576 no longer fits in 32 bits. A budget of 0 or
    // less does not flush early, so the content waits for finish.
    const bool flush = s.fileGranularity == gltf::START_SHAPE ||
                       (s.fileGranularity == gltf::MEMORY_BUDGET && s.memoryBudget > 0 &&
                        s.preparator->getTotal(false) >= static_cast<std::uint64_t>(s.memoryBudget) * 1048576u);
    if (!flush)
        return;
    try {
        // The file is named after the shape that triggered the flush, even if earlier shapes are
        // in it. A missing name becomes an empty suffix, whereas finish passes null.
        const wchar_t* name = initialShape->getName();
        writeDocument(name != nullptr ? name : L"");
    } catch (...) {
        // Discards the content of the failed file, so that later encode calls start with an empty
        // preparator and finish does not try it again.
        s.preparator->clear();
        s.nothingPending = true;
        s.clearFile();
        throw;
    }
}

void GLTFEncoder::finish(gnrx::GenerateContext&) {
    if (!mState)
        return;
    // Resets the state on both the normal and the exceptional path. After that encode reports that
    // the encoder is not initialised, and a second finish does nothing.
    struct Release {
        std::unique_ptr<EncoderState>& state;
        ~Release() { state.reset(); }
    } release{mState};
    if (!mState->nothingPending)
        writeDocument(nullptr);
}

void GLTFEncoder::writeDocument(const wchar_t* suffix) {
    EncoderState& s = *mState;
    // Used by the file writers below; clearFile sets it back to null.
    s.callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    s.fileSuffix = suffix;

    const gnrx::EncodePreparator::PreparationFlags flags = fetchFlags(s);
    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    s.preparator->fetchFinalizedInstances(instances, flags, s.writeLog ? s.callbacks : nullptr);
    // From here on the content is in the local instances, so finish has nothing more to write for
    // it.
    s.nothingPending = true;

    Document document;
    document.asset.generator = util::toUTF8FromUTF16(s.applicationString);
    // A single scene, whose root nodes are the instance nodes added below.
    document.scenes.emplace_back();
    document.scene = 0;
    s.reports = std::make_unique<ReportCollector>(s.writeLog, s.includeMaterials, s.meshGranularity == gltf::INSTANCED);
    ReportCollector& reports = *s.reports;

    // Materials, in instance and mesh order.
    if (s.includeMaterials) {
        // Runs before the geometry because addMeshNode looks up material indices and checks the
        // exported materials for textures. Data placed in buffer 0 by this stage lies ahead of the
        // first part.
        for (const auto& instance : instances) {
            const std::size_t meshes = instance.getGeometry() ? instance.getGeometry()->getMeshes().size() : 0;
            for (std::size_t i = 0; i < meshes; ++i) {
                const std::shared_ptr<gnrx::Material>& material = materialOf(instance, i);
                // The first occurrence fixes a material's index; later meshes with it reuse that
                // index.
                if (s.materialIndices.count(material) != 0)
                    continue;
                if (reports.collect && reports.withMaterials) {
                    // The report row is opened before the export, because setMaterialTexture
                    // writes to the last row. Extending the slot columns as well keeps them as
                    // long as materialNames.
                    reports.materialNames.push_back(material->name());
                    for (auto& [slot, images] : reports.slotTextures)
                        images.emplace_back();
                }
                s.materialIndices.emplace(material, exportMaterial(material, document));
            }
        }
    } else {
        // The single material at index 0, which addMeshNode then assigns to each mesh.
        exportMaterial(defaultMaterial(), document);
    }

    // Geometry: an instance node per instance, a mesh node per written mesh.
    BufferPlan plan;
    // The plan keeps pointers into this vector's meshes, so it must not be resized while parts are
    // still being filled.
    plan.instances = &instances;
    const bool instanced = s.meshGranularity == gltf::INSTANCED;
    for (const auto& instance : instances) {
        // Nodes are addressed by index throughout, because emplace_back may move the vector's
        // elements and leave references dangling.
        const auto w = static_cast<std::int32_t>(document.nodes.size());
        document.nodes.emplace_back();
        document.scenes[0].nodes.push_back(w);
        if (instanced) {
            const std::vector<double>& m = instance.getTransformation();
            // A transformation with fewer than 16 values leaves the remaining entries at the
            // node's initial matrix.
            for (std::size_t k = 0; k < 16 && k < m.size(); ++k)
                document.nodes[w].matrix[k] = static_cast<float>(m[k]);
        }
        const std::shared_ptr<gnrx::Geometry>& geometry = instance.getGeometry();
        if (!geometry)
            continue;
        const auto& meshes = geometry->getMeshes();

        // Set only for the first instance of a prototype; the mesh loop below then records what it
        // writes, for later instances to reuse.
        PrototypeEntry* record = nullptr;
        if (instanced &&
            instance.getPrototypeIndex() != gnrx::EncodePreparator::FinalizedInstance::NO_PROTOTYPE_INDEX) {
            // A later instance of a known prototype adds nodes but no geometry bytes.
            const auto found = s.prototypeNodes.find(geometry.get());
            if (found != s.prototypeNodes.end()) {
                const PrototypeEntry& p = found->second;
                for (std::size_t i = 0; i < meshes.size() && i < p.meshes.size(); ++i) {
                    // A negative index marks a mesh without triangles, for which no glTF mesh
                    // exists.
                    if (p.meshes[i] < 0)
                        continue;
                    const std::shared_ptr<gnrx::Material>& material = materialOf(instance, i);
                    if (reports.collect) {
                        ++reports.occurrences[p.entries[i]];
                        if (reports.withMaterials)
                            ++reports.materialUse[p.entries[i]][material->name()];
                    }
                    const auto n = static_cast<std::int32_t>(document.nodes.size());
                    document.nodes.emplace_back();
                    document.nodes[w].children.push_back(n);
                    if (s.includeMaterials) {
                        // The copy refers to the same accessors and differs in the material alone,
                        // so the vertex data is stored once. It is taken by value before the
                        // push_back, which may move the vector. primitives[0] suffices because
                        // addMeshNode creates exactly one primitive.
                        gltf::Mesh copy = document.meshes[p.meshes[i]];
                        copy.primitives[0].material = s.materialIndices.at(material);
                        document.nodes[n].mesh = static_cast<std::int32_t>(document.meshes.size());
                        document.meshes.push_back(std::move(copy));
                    } else {
                        // Without materials there is nothing to tell the instances apart, so they
                        // share the mesh itself.
                        document.nodes[n].mesh = p.meshes[i];
                    }
                }
                continue;
            }
            PrototypeEntry& entry = s.prototypeNodes[geometry.get()];
            // Holding the geometry keeps its address, which is the map's key, from being reused
            // while the entry exists.
            entry.geometry = geometry;
            entry.node = w;
            // Stays valid through the mesh loop because nothing else is inserted into the map
            // until the next instance.
            record = &entry;
        }
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            const gnrx::Mesh& mesh = *meshes[i];
            std::int32_t meshIndex = -1;
            std::int32_t entryIndex = -1;
            // A mesh whose faces all have fewer than three vertices gets no node; its indices stay
            // -1.
            if (const std::uint64_t triangles = triangleCount(mesh); triangles != 0) {
                const std::shared_ptr<gnrx::Material>& material = materialOf(instance, i);
                if (reports.collect) {
                    entryIndex = static_cast<std::int32_t>(reports.meshNames.size());
                    reports.meshNames.push_back(mesh.getName());
                    // Counts faces as generated, not the triangles written.
                    reports.polygonCounts.push_back(static_cast<std::int32_t>(mesh.getFaceCount()));
                    reports.occurrences.push_back(1);
                    // Appended even when materials are not reported, so that entryIndex fits all
                    // of the per-mesh lists.
                    auto& use = reports.materialUse.emplace_back();
                    if (reports.withMaterials)
                        use[material->name()] = 1;
                }
                const std::int32_t n = addMeshNode(mesh, triangles, material, document, plan);
                document.nodes[w].children.push_back(n);
                meshIndex = document.nodes[n].mesh;
            }
            // Runs for empty meshes too, which keeps both lists parallel to the geometry's meshes.
            if (record != nullptr) {
                record->meshes.push_back(meshIndex);
                record->entries.push_back(entryIndex);
            }
        }
    }

    // Needed before the checks: it brings the data to its planned size, to match byteLength, and
    // sets the bounds that go into the JSON.
    fillPositions(document, plan, s.workerThreads);

    // What the serialiser would refuse is refused before any block is opened.
    if (s.outputFormat == gltf::GLTF_GLB_WITH_SINGLE_BUFFER)
        gltf::checkBinaryForm(document);
    else
        gltf::checkJSONForm(document);

    // Buffer files come before the document because the JSON contains the names they were written
    // under. For a GLB it starts at buffer 1, as buffer 0 travels inside the container.
    writeBufferFiles(document, s.outputFormat == gltf::GLTF_GLB_WITH_SINGLE_BUFFER ? 1 : 0, plan);
    const auto geometryReport = reports.createGeometryReport();
    const auto materialReport = reports.createMaterialReport();
    writeDocumentFile(document, plan, geometryReport.get(), materialReport.get(), s.outputFormat);
    // The parts point at meshes of the instances released next.
    plan.parts.clear();
    common::releaseInstances(instances, s.workerThreads);
    s.clearFile();
    // Advances only after success; a document that threw does not use up a number.
    ++s.fileCounter;
}

namespace {

// The UV set written as TEXCOORD_0: the first of TEXCOORD_SETS the mesh has coordinates for.
bool writtenUVSet(const gnrx::Mesh& mesh, std::uint32_t& found) {
    // A mesh with an empty set 0 and coordinates in set 4 yields 4. If nothing is found, the
    // output argument keeps its value.
    for (const std::uint32_t set : TEXCOORD_SETS) {
        // The count is tested first, so getUVCoords is not called for a set beyond it.
        if (set >= mesh.getUVSetsCount() || mesh.getUVCoords(set).empty())
            continue;
        found = set;
        return true;
    }
    return false;
}

// Writes unindexed vertices: one shared by several triangles is stored once per corner. Safe to
// call for different parts in parallel, since each writes its own range and its own bounds.
void fillPartPositions(GLTFEncoder::BufferPlan::Part& part, std::uint8_t* base) {
    const gnrx::Mesh& mesh = *part.mesh;
    const double* const coords = mesh.getVertexCoords().data();
    FloatWriter out(base + part.positions);
    std::array<float, 3> lo = part.lo;
    std::array<float, 3> hi = part.hi;
    const std::uint32_t* vertices = nullptr;
    forEachCorner(
        mesh, [&](std::uint32_t face) { vertices = mesh.getFaceVertexIndices(face); },
        [&](std::uint32_t corner) {
            const double* p = coords + 3 * std::size_t{vertices[corner]};
            for (int a = 0; a < 3; ++a) {
                // The bounds are taken from the converted float, the value actually stored;
                // rounding the double bounds separately would tie them to values that are not in
                // the buffer.
                const auto x = static_cast<float>(p[a]);
                out.put(x);
                lo[a] = std::min(lo[a], x);
                hi[a] = std::max(hi[a], x);
            }
        });
    part.lo = lo;
    part.hi = hi;
}

// Visits the same corners in the same order as forEachCorner, but with its own loops, because the
// fallback normal needs the whole triangle at once. A change to one traversal has to be made in
// the other too.
void fillNormals(const GLTFEncoder::BufferPlan::Part& part, std::uint8_t* base) {
    const gnrx::Mesh& mesh = *part.mesh;
    const std::vector<double>& normals = mesh.getVertexNormalsCoords();
    const std::vector<double>& coords = mesh.getVertexCoords();
    FloatWriter out(base + part.normals);
    const std::size_t faces = mesh.getFaceCount();
    for (std::uint32_t face = 0; face < faces; ++face) {
        const std::uint32_t n = mesh.getFaceVertexCount(face);
        if (n < 3)
            continue;
        const std::uint32_t* vertices = mesh.getFaceVertexIndices(face);
        // A face with fewer normals than vertices is treated as having none.
        const bool hasNormals = mesh.getFaceVertexNormalCount(face) >= n;
        const std::uint32_t* normalIndices = hasNormals ? mesh.getFaceVertexNormalIndices(face) : nullptr;
        for (std::uint32_t t = 1; t + 1 < n; ++t) {
            const std::uint32_t corners[3] = {0, t, t + 1};
            // The triangle's unit normal, for corners without a usable normal of their own.
            std::array<double, 3> faceNormal{0.0, 0.0, 1.0};
            bool faceNormalDone = false;
            // Computed at most once per triangle, and only if a corner asks for it.
            auto getFaceNormal = [&]() -> const std::array<double, 3>& {
                if (!faceNormalDone) {
                    faceNormalDone = true;
                    const double* p0 = &coords[3 * std::size_t{vertices[corners[0]]}];
                    const double* p1 = &coords[3 * std::size_t{vertices[corners[1]]}];
                    const double* p2 = &coords[3 * std::size_t{vertices[corners[2]]}];
                    const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
                    const double v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
                    // The cross product of two edges from corner 0. For (0,0,0), (1,0,0), (0,1,0)
                    // it is (0,0,1): seen from the side the normal points to, the corners run
                    // counter-clockwise.
                    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                         u[0] * v[1] - u[1] * v[0]};
                    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                    // A triangle without area, or with NaN or overflowing values, keeps (0, 0, 1),
                    // so a unit vector is written in these cases as well.
                    if (length > 0.0 && std::isfinite(length))
                        faceNormal = {c[0] / length, c[1] / length, c[2] / length};
                }
                return faceNormal;
            };
            for (const std::uint32_t corner : corners) {
                if (normalIndices != nullptr) {
                    const double* nv = &normals[3 * std::size_t{normalIndices[corner]}];
                    const double length = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
                    // glTF asks for unit normals, so (0, 3, 4) with length 5 is written as (0,
                    // 0.6, 0.8). A zero or non-finite one falls through to the triangle's normal.
                    if (length > 0.0 && std::isfinite(length)) {
                        for (int a = 0; a < 3; ++a)
                            out.put(static_cast<float>(nv[a] / length));
                        continue;
                    }
                }
                const std::array<double, 3>& fn = getFaceNormal();
                for (int a = 0; a < 3; ++a)
                    out.put(static_cast<float>(fn[a]));
            }
        }
    }
}

void fillTexCoords(const GLTFEncoder::BufferPlan::Part& part, std::uint8_t* base) {
    FloatWriter out(base + part.uvs);
    // The constant (0, 1) is the source coordinate (0, 0) after the vertical flip done below.
    if (part.constantUVs) {
        for (std::uint64_t k = 0; k < part.corners; ++k) {
            out.put(0.0f);
            out.put(1.0f);
        }
        return;
    }
    const gnrx::Mesh& mesh = *part.mesh;
    const std::uint32_t set = part.uvSet;
    const double* const uvs = mesh.getUVCoords(set).data();
    std::uint32_t count = 0;
    const std::uint32_t* indices = nullptr;
    forEachCorner(
        mesh,
        [&](std::uint32_t face) {
            count = mesh.getFaceUVCount(face, set);
            // Null for a face without UVs; it is then not read, because no corner is below a count
            // of 0.
            indices = count > 0 ? mesh.getFaceUVIndices(face, set) : nullptr;
        },
        [&](std::uint32_t corner) {
            if (count > corner) {
                const double* uv = uvs + 2 * std::size_t{indices[corner]};
                out.put(static_cast<float>(uv[0]));
                // glTF puts the texture origin at the top left, hence the flip: a v of 0.25
                // becomes 0.75.
                out.put(static_cast<float>(1.0 - uv[1]));
            } else {
                // A corner beyond the face's UVs still writes two floats; leaving them out would
                // shift the values of the corners after it.
                out.put(0.0f);
                out.put(1.0f);
            }
        });
}

// The normals and texture coordinates of a part.
void fillRest(const GLTFEncoder::BufferPlan::Part& part, std::uint8_t* base) {
    // Reads the part without changing it and writes inside its own ranges, so parts can be filled
    // on different threads.
    if (part.normals != GLTFEncoder::BufferPlan::NONE)
        fillNormals(part, base);
    if (part.uvs != GLTFEncoder::BufferPlan::NONE)
        fillTexCoords(part, base);
}

} // namespace

// Adds a node, a mesh and the accessors, and reserves the ranges in the plan; no vertex data is
// written yet. Returns the index of the node, which the caller links to its instance node.
std::int32_t GLTFEncoder::addMeshNode(const gnrx::Mesh& mesh, std::uint64_t triangles,
                                      const std::shared_ptr<gnrx::Material>& material, Document& document,
                                      BufferPlan& plan) {
    const EncoderState& s = *mState;
    const auto node = static_cast<std::int32_t>(document.nodes.size());
    document.nodes.emplace_back().mesh = static_cast<std::int32_t>(document.meshes.size());
    gltf::Mesh& m = document.meshes.emplace_back();
    m.name = util::toUTF8FromUTF16(mesh.getName());
    gltf::Primitive& primitive = m.primitives.emplace_back();
    primitive.mode = gltf::Primitive::Mode::Triangles;
    // at() throws for a material that was not exported earlier. Without materials, index 0 is the
    // default one.
    primitive.material = s.includeMaterials ? s.materialIndices.at(material ? material : defaultMaterial()) : 0;
    if (document.buffers.empty())
        document.buffers.emplace_back();
    // Taken once, before the first part, so the geometry begins behind what buffer 0 already
    // holds.
    if (!plan.started) {
        plan.started = true;
        plan.end = document.buffers[0].data.size();
    }
    BufferPlan::Part& part = plan.parts.emplace_back();
    part.mesh = &mesh;
    // Without an index list, each corner is a vertex of its own: 2 triangles give 6.
    part.corners = triangles * 3;
    const std::uint64_t count = part.corners;
    // Positions must be taken first: writeBufferData uses the next part's positions offset as the
    // end of this part.
    part.positions = plan.take(count * 3);
    part.positionAccessor = addAccessor(document, part.positions, count, Accessor::Type::Vec3);
    primitive.attributes.emplace_back("POSITION", part.positionAccessor);
    // One normal anywhere in the mesh is enough; faces without their own get the triangle normal
    // in fillNormals.
    if (!mesh.getVertexNormalsCoords().empty()) {
        part.normals = plan.take(count * 3);
        primitive.attributes.emplace_back("NORMAL", addAccessor(document, part.normals, count, Accessor::Type::Vec3));
    }
    if (writtenUVSet(mesh, part.uvSet)) {
        part.uvs = plan.take(count * 2);
        primitive.attributes.emplace_back("TEXCOORD_0", addAccessor(document, part.uvs, count, Accessor::Type::Vec2));
    } else if (primitive.material >= 0 && hasTexture(document.materials[primitive.material])) {
        // A texture reference needs TEXCOORD_0: one constant coordinate.
        part.constantUVs = true;
        part.uvs = plan.take(count * 2);
        primitive.attributes.emplace_back("TEXCOORD_0", addAccessor(document, part.uvs, count, Accessor::Type::Vec2));
    }
    // Runs ahead of the actual data until fillPositions resizes it.
    document.buffers[0].byteLength = static_cast<std::int64_t>(plan.end);
    return node;
}

std::int32_t GLTFEncoder::addAccessor(Document& document, std::uint64_t byteOffset, std::uint64_t count,
                                      Accessor::Type type) {
    // Each accessor gets its own view. The view is tied to the last buffer while the offset counts
    // from the start of buffer 0, so this expects buffer 0 to be the only one at this point.
    gltf::BufferView& view = document.bufferViews.emplace_back();
    view.buffer = static_cast<std::int32_t>(document.buffers.size()) - 1;
    view.byteOffset = static_cast<std::int64_t>(byteOffset);
    // Tightly packed: 6 corners of Vec3 take 6 * 3 * 4 = 72 bytes.
    view.byteLength = static_cast<std::int64_t>(count * componentCount(type) * sizeof(float));
    view.target = ARRAY_BUFFER;
    Accessor& accessor = document.accessors.emplace_back();
    accessor.bufferView = static_cast<std::int32_t>(document.bufferViews.size()) - 1;
    accessor.byteOffset = 0;
    accessor.count = static_cast<std::int64_t>(count);
    accessor.componentType = Accessor::ComponentType::Float;
    accessor.type = type;
    return static_cast<std::int32_t>(document.accessors.size()) - 1;
}

// Sizes buffer 0 to the plan, writes the positions and copies each part's bounds to its accessor,
// as glTF requires min and max for POSITION. The ranges for normals and UVs stay zero until
// writeBufferData fills them.
void GLTFEncoder::fillPositions(Document& document, BufferPlan& plan, std::uint32_t workerThreads) {
    if (plan.parts.empty())
        return;
    std::vector<std::uint8_t>& data = document.buffers[0].data;
    const std::size_t start = data.size();
    // The shared threads are asked for only when there is more than one part to divide; an empty
    // lease means the calling thread does the work.
    const util::BatchThreads::Lease lease =
        workerThreads > 0 && plan.parts.size() > 1 ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
    const unsigned threads = lease ? lease->threadsFor(workerThreads) : 1;
    // With the capacity reserved, the resize below does not move the block, so the memory handed
    // to faultInOn is the memory that gets filled.
    data.reserve(plan.end);
    if (threads > 1)
        lease->faultInOn(threads, data.data() + start, plan.end - start);
    data.resize(plan.end);
    // Taken after the resize, and valid as long as the vector is not resized again.
    std::uint8_t* base = data.data();
    if (threads > 1) {
        // No locking is needed: the parts' ranges do not overlap, and each part's bounds are
        // written by the one thread that has it.
        lease->runOn(threads, plan.parts.size(), 1, [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t i = begin; i < end; ++i)
                fillPartPositions(plan.parts[i], base);
        });
    } else {
        for (BufferPlan::Part& part : plan.parts)
            fillPartPositions(part, base);
    }
    for (const BufferPlan::Part& part : plan.parts) {
        Accessor& accessor = document.accessors[part.positionAccessor];
        accessor.min.assign(part.lo.begin(), part.lo.end());
        accessor.max.assign(part.hi.begin(), part.hi.end());
    }
    document.buffers[0].byteLength = static_cast<std::int64_t>(data.size());
}

// Sends buffer 0 in order while filling normals and UVs, so output can start before the last part
// is ready. Returns false once a write has failed, though filling continues. The sink is called by
// one thread at a time, the one in slot 0 or the caller itself.
bool GLTFEncoder::writeBufferData(Document& document, BufferPlan& plan, std::uint32_t workerThreads,
                                  const gltf::ByteSink& write) {
    std::vector<std::uint8_t>& data = document.buffers[0].data;
    // Each part's bytes run up to the next part's positions; what is before the first part
    // (embedded images) is written as it is.
    std::uint8_t* const base = data.data();
    const std::size_t parts = plan.parts.size();
    if (parts == 0)
        return write(base, data.size());
    // Writes of at least this many bytes while parts are being filled.
    constexpr std::uint64_t MIN_WRITE = std::uint64_t{1} << 20;
    // One flag per part, false until its normals and UVs are in place.
    std::vector<std::atomic<bool>> filled(parts);
    std::size_t next = 0;   // the first part not yet known filled
    std::uint64_t from = 0; // the bytes written so far
    bool ok = true;
    // Writes the filled prefix, when it has grown by MIN_WRITE or when `all`.
    const auto drain = [&](bool all) {
        // The acquire pairs with the release in fill: once the flag is seen, the part's bytes are
        // visible to this thread as well.
        while (next < parts && filled[next].load(std::memory_order_acquire))
            ++next;
        // With parts at offsets 0, 192 and 384, of which the first and third are filled, next is 1
        // and to is 192; the third waits until the second is done.
        const std::uint64_t to = next < parts ? plan.parts[next].positions : data.size();
        if (ok && to > from && (all || to - from >= MIN_WRITE))
            ok = write(base + from, static_cast<std::size_t>(to - from));
        // Moves on even after a failed write; ok then keeps further writes from happening, so no
        // gap is sent.
        if (all || to - from >= MIN_WRITE)
            from = to;
    };
    const auto fill = [&](std::size_t i) {
        fillRest(plan.parts[i], base);
        filled[i].store(true, std::memory_order_release);
    };
    const util::BatchThreads::Lease lease =
        workerThreads > 0 && parts > 1 ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
    const unsigned threads = lease ? lease->threadsFor(workerThreads) : 1;
    if (threads > 1) {
        // The caller writes what is filled between the parts it fills itself.
        lease->runOn(threads, parts, 1, [&](std::size_t begin, std::size_t end, unsigned slot) {
            for (std::size_t i = begin; i < end; ++i)
                fill(i);
            // Just this slot drains, so next, from and ok need no lock.
            if (slot == 0)
                drain(false);
        });
        // The rest is written while the other threads release the instances.
        auto* const instances = plan.instances;
        // By now the parts are filled, so the meshes are no longer read; drain uses only the
        // offsets kept in the plan. A single instance is left for writeDocument to release.
        if (instances != nullptr && instances->size() > 1) {
            // Only slot 0 touches this flag; it keeps the thread from draining again with each
            // further batch.
            bool drained = false;
            lease->runOn(threads, instances->size(), 1, [&](std::size_t begin, std::size_t end, unsigned slot) {
                if (slot == 0 && !drained) {
                    drained = true;
                    drain(true);
                }
                // Drops the instance's references. Geometry that a prototype entry holds too lives
                // on until clearFile.
                for (std::size_t i = begin; i < end; ++i)
                    (*instances)[i] = gnrx::EncodePreparator::FinalizedInstance();
            });
            instances->clear();
        }
    } else {
        for (std::size_t i = 0; i < parts; ++i) {
            fill(i);
            drain(false);
        }
    }
    // Writes the remainder if slot 0 did not get to it above; otherwise from has reached the end
    // and this does nothing.
    drain(true);
    return ok;
}

void GLTFEncoder::writeBufferFiles(Document& document, std::size_t firstBuffer, BufferPlan& plan) {
    EncoderState& s = *mState;
    for (std::size_t b = firstBuffer; b < document.buffers.size(); ++b) {
        gltf::Buffer& buffer = document.buffers[b];
        // Such a buffer carries its data in its uri and needs no file.
        if (gltf::isEmbeddedBufferUri(buffer.uri))
            continue;
        const std::wstring name = common::makeOutputFileName(s.baseName, L".bin", s.fileGranularity, s.fileCounter,
                                                             s.fileSuffix, s.namePreparator, s.bufferFiles);
        gnr::Status status = gnr::STATUS_OK;
        const std::uint64_t handle = s.callbacks->open(
            ID.c_str(), gnr::CT_UNDEFINED, name.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
            s.skipExisting ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS, &status);
        if (status == gnr::STATUS_FILE_ALREADY_EXISTS) {
            // The existing file holds this buffer's data from an earlier run: refer to it.
            warnSkipped(name);
            buffer.uri = util::toUTF8FromUTF16(name);
            continue;
        }
        // Tested before the Block is made, so a handle that was not opened is not closed.
        if (status != gnr::STATUS_OK)
            failOpen(name, status);
        Block block(*s.callbacks, handle);
        const auto sink = [&](const std::uint8_t* bytes, std::size_t size) {
            return s.callbacks->write(handle, bytes, size) == gnr::STATUS_OK;
        };
        // Buffer 0 still lacks its normals and UVs and gets them while it is sent; the other
        // buffers are written as they stand.
        if (!(b == 0 ? writeBufferData(document, plan, s.workerThreads, sink)
                     : sink(buffer.data.data(), buffer.data.size())))
            failWrite(name);
        // The callbacks may write the file under another name (a repeated one gets a suffix).
        const std::wstring written = gnrx::writtenBlockName(s.callbacks, handle, name);
        // Closed explicitly to see the status, which the destructor would drop. The written name
        // was asked for above, while the handle was still open.
        if (block.close(s.initialShapeIndices) != gnr::STATUS_OK)
            failClose(name);
        buffer.uri = util::toUTF8FromUTF16(written);
    }
}

// Comes last, since the JSON needs the final buffer names. In the binary form, buffer 0 is filled
// and sent from here.
void GLTFEncoder::writeDocumentFile(Document& document, BufferPlan& plan, const gnr::AttributeMap* geometryReport,
                                    const gnr::AttributeMap* materialReport, int outputFormat) {
    EncoderState& s = *mState;
    const bool binary = outputFormat == gltf::GLTF_GLB_WITH_SINGLE_BUFFER;
    const std::wstring& extension = fileExtensions().item(binary ? 0 : 1);
    const std::wstring name =
        common::makeOutputFileName(s.baseName, extension.c_str(), s.fileGranularity, s.fileCounter, s.fileSuffix,
                                   s.namePreparator, s.documentFiles);
    // Laid out before the block is opened: a refused document leaves no file behind.
    std::string text;
    gltf::BinaryLayout layout;
    if (binary) {
        // Only the size of buffer 0 matters here, so its normals and UVs may still be missing.
        layout = gltf::layoutBinary(document);
        // The length fields of a GLB have 32 bits; a larger total would be cut off when stored.
        if (layout.totalLength > gltf::GLB_MAX_LENGTH) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "glTF encoder: GLB file '%s' would exceed 4 GiB") % name;
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
        }
    } else {
        text = gltf::toJSONText(document);
    }

    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle = s.callbacks->open(
        ID.c_str(), gnr::CT_GEOMETRY, name.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
        s.skipExisting ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS, &status);
    // Returns before the reports are logged, so a skipped file leaves none.
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS) {
        warnSkipped(name);
        return;
    }
    if (status != gnr::STATUS_OK)
        failOpen(name, status);
    Block block(*s.callbacks, handle);
    // Reports are attached to the open handle, so they go between open and close.
    if (geometryReport != nullptr)
        s.callbacks->logStats(handle, s.initialShapeIndices.empty() ? nullptr : s.initialShapeIndices.data(),
                              s.initialShapeIndices.size(), gnr::CT_GEOMETRY, geometryReport);
    if (materialReport != nullptr)
        s.callbacks->logStats(handle, nullptr, 0, gnr::CT_MATERIAL, materialReport);
    bool written = false;
    if (binary)
        written = gltf::writeBinary(
            document, layout,
            [&](const std::uint8_t* bytes, std::size_t size) {
                return s.callbacks->write(handle, bytes, size) == gnr::STATUS_OK;
            },
            [&](const gltf::ByteSink& write) { return writeBufferData(document, plan, s.workerThreads, write); });
    else
        written = s.callbacks->write(handle, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) ==
                  gnr::STATUS_OK;
    // The exception destroys the Block, which closes the handle.
    if (!written)
        failWrite(name);
    if (block.close(s.initialShapeIndices) != gnr::STATUS_OK)
        failClose(name);
}

// Builds a table with one row per written mesh; the lists filled in writeDocument are its columns
// and have equal lengths. Returns null when nothing is collected, which writeDocumentFile takes as
// "no report".
gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> ReportCollector::createGeometryReport() const {
    if (!collect)
        return {};
    gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    std::int32_t total = 0;
    // Sums the distinct meshes; repeated instances are not counted in again.
    for (const std::int32_t count : polygonCounts)
        total += count;
    builder->setInt(L"Total Polygons", total);
    builder->setInt(L"Total Meshes", static_cast<std::int32_t>(meshNames.size()));
    // The pointers borrow from the strings in values, which stay alive for the length of the call.
    auto setStrings = [&](const wchar_t* key, const std::vector<std::wstring>& values) {
        std::vector<const wchar_t*> pointers;
        pointers.reserve(values.size());
        for (const std::wstring& v : values)
            pointers.push_back(v.c_str());
        builder->setStringArray(key, pointers.data(), pointers.size());
    };
    setStrings(L"Name", meshNames);
    builder->setIntArray(L"Polygons", polygonCounts.data(), polygonCounts.size());
    if (instanced)
        builder->setIntArray(L"Instance Occurrences", occurrences.data(), occurrences.size());
    if (withMaterials) {
        std::vector<std::wstring> column;
        column.reserve(materialUse.size());
        for (const auto& use : materialUse) {
            std::wstring entry;
            // With instancing a row lists materials with their use counts, each followed by a
            // comma: "Brick(3),Glass(1),". Otherwise a mesh has one material and the row is its
            // name.
            if (instanced) {
                for (const auto& [name, count] : use)
                    entry += name + L"(" + std::to_wstring(count) + L"),";
            } else if (!use.empty()) {
                entry = use.begin()->first;
            }
            column.push_back(std::move(entry));
        }
        setStrings(L"Material", column);
    }
    return gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>(builder->createAttributeMap());
}

gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> ReportCollector::createMaterialReport() const {
    if (!collect || !withMaterials)
        return {};
    gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    auto setStrings = [&](const wchar_t* key, const std::vector<std::wstring>& values) {
        std::vector<const wchar_t*> pointers;
        pointers.reserve(values.size());
        for (const std::wstring& v : values)
            pointers.push_back(v.c_str());
        builder->setStringArray(key, pointers.data(), pointers.size());
    };
    builder->setInt(L"Total Materials", static_cast<std::int32_t>(materialNames.size()));
    setStrings(L"Name", materialNames);
    // One column per texture slot, with an empty string where a material has no image in it.
    for (const auto& [slot, images] : slotTextures)
        setStrings(slot.c_str(), images);
    return gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>(builder->createAttributeMap());
}

// Applies to the material whose row was opened last, so it must be called between opening that row
// and opening the next.
void ReportCollector::setMaterialTexture(const std::wstring& slot, const std::wstring& imageName) {
    if (!collect || !withMaterials || materialNames.empty())
        return;
    auto [it, added] = slotTextures.try_emplace(slot);
    // A slot first seen with the third material starts as three empty strings, of which the last
    // is then set. This keeps the column aligned with materialNames.
    if (added)
        it->second.resize(materialNames.size());
    it->second.back() = imageName;
}
