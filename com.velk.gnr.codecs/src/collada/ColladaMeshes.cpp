// The geometry library, the visual scene and the scene of a document.

#include "collada/ColladaDocumentFile.h"
#include "collada/ColladaEncoder.h"
#include "collada/ColladaText.h"

#include "common/MaterialTextureHelpers.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/Reports.h"
#include "gnrx/StatusException.h"

#include "util/base/BatchThreads.h"
#include "util/base/StringConversion.h"

#include <COLLADABUIDList.h>
#include <COLLADASWExtra.h>
#include <COLLADASWInputList.h>
#include <COLLADASWInstanceGeometry.h>
#include <COLLADASWLibraryGeometries.h>
#include <COLLADASWLibraryVisualScenes.h>
#include <COLLADASWNode.h>
#include <COLLADASWPrimitves.h>
#include <COLLADASWScene.h>
#include <COLLADASWSource.h>
#include <COLLADASWStreamWriter.h>
#include <COLLADASWTechnique.h>
#include <COLLADASWVertices.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Context = ColladaEncoder::Context;
namespace InputSemantic = COLLADASW::InputSemantic;

using collada::fragment;
using collada::utf8;

// The libraries' open and close, protected in the library.
class LibraryGeometries : public COLLADASW::LibraryGeometries {
public:
    using COLLADASW::LibraryGeometries::closeGeometry;
    using COLLADASW::LibraryGeometries::closeMesh;
    using COLLADASW::LibraryGeometries::LibraryGeometries;
    using COLLADASW::LibraryGeometries::openMesh;
};

class LibraryVisualScenes : public COLLADASW::LibraryVisualScenes {
public:
    using COLLADASW::LibraryVisualScenes::closeVisualScene;
    using COLLADASW::LibraryVisualScenes::LibraryVisualScenes;
    using COLLADASW::LibraryVisualScenes::openVisualScene;
};

// The writer keeps a pointer to the name of each open element.
const COLLADABU::String& placeholderElement() {
    // The static lives until the program ends, so the pointer kept by the writer stays valid. A
    // temporary made from a literal would be gone before the element is closed.
    static const COLLADABU::String name = "placeholder";
    return name;
}

// Values of a float array this long are formatted on the batch threads, in chunks.
constexpr std::size_t PARALLEL_VALUES = std::size_t(1) << 16;
// Half of PARALLEL_VALUES, so an array that goes to the threads has at least two chunks: 65536
// values make exactly two.
constexpr std::size_t CHUNK_VALUES = std::size_t(1) << 15;

// A chunk's element, its text and what a chunk failed with.
const COLLADABU::String& chunkElement() {
    // Static for the same reason as placeholderElement. The name must match the tags that
    // formatChunk searches for.
    static const COLLADABU::String name = "c";
    return name;
}

// One slot per chunk, filled by whichever thread formats it. An exception is parked here because
// it must not leave the worker function; the calling thread throws it again later.
struct FormattedChunk {
    std::string text;
    std::exception_ptr failure;
};

// The text a stream writer gives for what fill appends to a fresh element, "v v ... v " for
// one call with values: written by a writer of its own into an unnamed file and read back.
template <class Fill> std::string formatChunk(const Fill& fill) {
    // The file outlives the writer: the inner block ends the writer, and with it its buffering,
    // before the text is read back. Without that scope the end of the text could still be missing.
    const collada::DocumentFile file(true);
    {
        COLLADASW::StreamWriter writer(COLLADABU::NativeString(file.path()), true);
        writer.openElement(chunkElement());
        fill(writer);
        writer.closeElement();
    }
    std::string bytes;
    std::array<char, 1 << 16> buffer;
    // pread takes its position as an argument, so reading starts at byte 0 wherever the
    // descriptor's own offset stands. One call may return less than asked for, hence the loop
    // until it returns 0.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(file.descriptor(), buffer.data(), buffer.size(), at);
        // A signal can interrupt the read before a byte has come; the same position is then tried
        // again. Other errors become an exception.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "COLLADA encoder: cannot read a formatted chunk");
        if (got == 0)
            break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
    // Cuts out what lies between the tags, whatever the writer puts around them. In "<c>1 2 </c>"
    // open is 0 and close is 7, so 7 - 0 - 3 = 4 characters remain, "1 2 " with its trailing
    // space.
    const std::size_t open = bytes.find("<c>");
    const std::size_t close = bytes.rfind("</c>");
    if (open == std::string::npos || close == std::string::npos || close < open + 3)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "COLLADA encoder: a formatted chunk is incomplete");
    return bytes.substr(open + 3, close - open - 3);
}

// The chunks' texts, chunk i made by format(i) on at most 1 + workerThreads of the leased batch
// threads; a chunk's failure is rethrown here.
template <class Format>
std::vector<std::string> formatChunks(const util::BatchThreads::Lease& lease, std::uint32_t workerThreads,
                                      std::size_t count, const Format& format) {
    // Has its full size before the threads start and is not resized while they run. Each index
    // writes to its own slot, so no lock is needed.
    std::vector<FormattedChunk> chunks(count);
    lease->runOn(lease->threadsFor(workerThreads), chunks.size(), 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t i = begin; i < end; ++i) {
            try {
                chunks[i].text = format(i);
            } catch (...) {
                chunks[i].failure = std::current_exception();
            }
        }
    });
    std::vector<std::string> texts;
    texts.reserve(count);
    // Goes by index, so the texts come out in array order whichever thread was done first. If
    // several chunks failed, the one with the lowest index is reported.
    for (FormattedChunk& chunk : chunks) {
        if (chunk.failure)
            std::rethrow_exception(chunk.failure);
        texts.push_back(std::move(chunk.text));
    }
    return texts;
}

// Writes the chunks' texts into the open element, each freed once written. The writer puts a
// space before every text but the element's first; a chunk's own trailing space, which its next
// value would have had, is dropped where one follows (`dropTrailingSpace`).
// What the writer wrote so far goes to the block where the document is handed on as it is
// written: a long array is not held whole.
void appendChunks(COLLADASW::StreamWriter& writer, std::vector<std::string>& texts, bool dropTrailingSpace,
                  const ColladaEncoder::Context& c) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string& text = texts[i];
        std::size_t size = text.size();
        // Chunks "1 2 " and "3 4 " become "1 2", the writer's space and "3 4 ". The last chunk
        // keeps its trailing space, as a single plain call would.
        if (dropTrailingSpace && i + 1 < texts.size() && size > 0 && text[size - 1] == ' ')
            --size;
        writer.appendValues(text.data(), size);
        // Swapping with an empty string gives the memory back at once, where clear() would keep
        // the capacity.
        std::string().swap(text);
        if (c.documentPipe != nullptr)
            c.documentPipe->pass(*c.documentBlock);
    }
}

// The array's chunk texts as one call of the stream writer gives them, formatted on the shared
// batch threads; none when the array is short or the threads are taken or not allowed.
std::vector<std::string> formatInChunks(const std::vector<double>& values, std::uint32_t workerThreads) {
    // An empty result is no failure: writeSource then appends the values itself on this thread.
    // 65535 values still go that way, 65536 may go to the threads.
    if (workerThreads == 0 || values.size() < PARALLEL_VALUES)
        return {};
    const util::BatchThreads::Lease lease = util::BatchThreads::tryShared();
    if (!lease)
        return {};
    // The division rounds up, so a remainder gets its own chunk: 70000 values give (70000 + 32767)
    // / 32768 = 3 chunks, the last with 70000 - 65536 = 4464 values.
    return formatChunks(lease, workerThreads, (values.size() + CHUNK_VALUES - 1) / CHUNK_VALUES, [&](std::size_t i) {
        const std::size_t first = i * CHUNK_VALUES;
        const std::size_t n = std::min(CHUNK_VALUES, values.size() - first);
        return formatChunk([&](COLLADASW::StreamWriter& w) { w.appendValues(values.data() + first, n); });
    });
}

// One float source of `stride` values per element.
void writeSource(COLLADASW::StreamWriter& writer, const std::string& id, const std::string& name,
                 const std::vector<double>& values, unsigned long count, unsigned long stride,
                 std::initializer_list<const char*> parameters, const ColladaEncoder::Context& c) {
    // Formatted before the source element is opened, so a chunk that fails throws while nothing of
    // this source has been written.
    std::vector<std::string> chunks = formatInChunks(values, c.workerThreads);
    COLLADASW::FloatSource source(&writer);
    source.setId(id);
    source.setNodeName(escapeColladaAttribute(name));
    source.setArrayId(id + "-array");
    // The count is in elements, not values: 12 values at stride 3 have count 4. Ids, count, stride
    // and parameter names must be set before prepareToAppendValues, which opens the array element.
    source.setAccessorCount(count);
    source.setAccessorStride(stride);
    for (const char* p : parameters)
        source.getParameterNameList().push_back(p);
    source.prepareToAppendValues();
    // Both ways must give the same text. The chunks go directly to the writer, which works because
    // the source was built on that writer and its array element is open now.
    if (chunks.empty())
        source.appendValues(values);
    else
        appendChunks(writer, chunks, true, c);
    source.finish();
}

// A UV set the mesh writes: its number among the written sets, its index and its source id.
struct WrittenUVSet {
    // Counts without gaps and becomes the set number of the TEXCOORD input. It falls behind
    // `index` once an empty set is skipped: if sets 0 and 2 have coordinates, their numbers are 0
    // and 1.
    unsigned number;
    std::uint32_t index;
    std::string source;
};

// Statistics of the written meshes (writeLog only).
struct MeshStatistics {
    // Names and faces run parallel, one entry per mesh in the order geometries() writes them.
    std::vector<std::wstring> names;
    std::vector<std::int32_t> faces;
    std::unordered_map<const gnrx::Mesh*, std::size_t> index;
    // Nodes and material counts by the same mesh index, but grown by meshNode when needed. They
    // can be shorter than `names`, so readers have to check the length.
    std::vector<std::int32_t> nodes;
    std::vector<std::map<std::wstring, std::int32_t>> materials;
};

// Writes the geometries of one document and then the nodes that refer to them. geometries() has to
// come first, as the nodes look up the ids it leaves in mGeometryIdOf. The stream writer belongs
// to the context and must be set there before construction. The id counters start at 0, so one
// object serves one document.
class MeshWriter {
public:
    MeshWriter(Context& c) : c(c), w(*c.streamWriter) {}

    void geometries(MeshStatistics* statistics);
    void visualScene(MeshStatistics* statistics);

private:
    void geometry(LibraryGeometries& library, const gnrx::Mesh& mesh);
    // Writes the index lists of a large mesh's faces, formatted in chunks on the batch threads, as
    // one text; false (nothing written) for a small mesh, one with a face without corners, or
    // without the threads.
    bool writeFacesInChunks(const gnrx::Mesh& mesh, bool separated, const std::vector<WrittenUVSet>& uvSets,
                            bool withNormals);
    void faceTuple(const gnrx::Mesh& mesh, std::uint32_t face, std::uint32_t vertex, unsigned long position,
                   const std::vector<WrittenUVSet>& uvSets, bool normals, std::vector<unsigned long>& out) const;
    void meshNode(const gnrx::EncodePreparator::FinalizedInstance& instance, std::size_t k, bool withTransform,
                  COLLADABU::IDList& names, MeshStatistics* statistics);
    void addRootScale(COLLADASW::Node& node) const;

    Context& c;
    COLLADASW::StreamWriter& w;
    IDSource mGeometryIds{"Geometry"};
    IDSource mSourceIds{"GeometrySource"};
    std::unordered_map<const gnrx::Mesh*, std::string> mGeometryIdOf;
};

// A factor of 0 or less writes no scale. It is called just for the outermost node, be it the batch
// root, a group or a single mesh, so that the factor takes effect once on each path through the
// scene.
void MeshWriter::addRootScale(COLLADASW::Node& node) const {
    if (c.globalScalingFactor > 0)
        node.addScale(c.globalScalingFactor, c.globalScalingFactor, c.globalScalingFactor);
}

// Appends the indices of one corner in the order position, normal, UV sets, which must be the
// order in which geometry() gives out the input offsets. With normals and two UV sets a corner
// takes four numbers. The caller supplies the position, either a stored index or a running corner
// number; normal and UV indices are the stored ones in both modes. `vertex` must be below the
// face's corner count.
void MeshWriter::faceTuple(const gnrx::Mesh& mesh, std::uint32_t face, std::uint32_t vertex, unsigned long position,
                           const std::vector<WrittenUVSet>& uvSets, bool normals,
                           std::vector<unsigned long>& out) const {
    out.push_back(position);
    if (normals)
        out.push_back(mesh.getFaceVertexNormalIndices(face)[vertex]);
    for (const WrittenUVSet& set : uvSets)
        out.push_back(mesh.getFaceUVIndices(face, set.index)[vertex]);
}

// Meshes of this many faces have their index lists formatted in chunks.
constexpr std::size_t PARALLEL_FACES = std::size_t(1) << 14;
constexpr std::size_t CHUNK_FACES = std::size_t(1) << 13;

// With separated vertices, a corner's position index depends on all faces before it, so the
// corners are counted first and each chunk gets its own starting number. After faces with 3 and 4
// corners the next one starts at 7. Nothing reaches the writer until the texts of all chunks are
// complete, so the caller can still fall back to the plain loop on false.
bool MeshWriter::writeFacesInChunks(const gnrx::Mesh& mesh, bool separated, const std::vector<WrittenUVSet>& uvSets,
                                    bool withNormals) {
    const std::size_t faceCount = mesh.getFaceCount();
    if (c.workerThreads == 0 || faceCount < PARALLEL_FACES)
        return false;
    // The running corner count at each chunk's first face.
    const std::size_t chunkCount = (faceCount + CHUNK_FACES - 1) / CHUNK_FACES;
    std::vector<unsigned long> starts;
    starts.reserve(chunkCount);
    unsigned long counter = 0;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        if (f % CHUNK_FACES == 0)
            starts.push_back(counter);
        const std::uint32_t n = mesh.getFaceVertexCount(f);
        // Such a face would leave just its separating space in the chunk text, so the plain loop
        // has to take the mesh.
        if (n == 0)
            return false;
        counter += n;
    }
    const util::BatchThreads::Lease lease = util::BatchThreads::tryShared();
    if (!lease)
        return false;
    // The text the stream writer gives for one call per face: each value followed by a space,
    // a space before every call but the element's first.
    std::vector<std::string> texts = formatChunks(lease, c.workerThreads, chunkCount, [&](std::size_t i) {
        std::vector<unsigned long> tuple;
        unsigned long at = starts[i];
        const auto first = static_cast<std::uint32_t>(i * CHUNK_FACES);
        const auto end = static_cast<std::uint32_t>(std::min(faceCount, (i + 1) * CHUNK_FACES));
        std::string text;
        // Estimates the text at eight characters per index to avoid repeated growth. The last
        // chunk has no successor in `starts`, so the total corner count ends it.
        const std::size_t corners = (i + 1 < starts.size() ? starts[i + 1] : counter) - starts[i];
        text.reserve(corners * (1 + uvSets.size() + (withNormals ? 1 : 0)) * 8);
        // A 64-bit unsigned number has at most 20 digits, so to_chars always has room and its
        // error code needs no check.
        char digits[24];
        for (std::uint32_t f = first; f < end; ++f) {
            tuple.clear();
            const std::uint32_t* indices = mesh.getFaceVertexIndices(f);
            for (std::uint32_t j = 0; j < mesh.getFaceVertexCount(f); ++j)
                faceTuple(mesh, f, j, separated ? at++ : indices[j], uvSets, withNormals, tuple);
            // Faces 0 1 2 and 2 1 3 give "0 1 2  2 1 3 " with two spaces between them, one after
            // the last value and one before the new call. The first face of a chunk has none,
            // because the writer adds it before the chunk.
            if (f != first)
                text.push_back(' ');
            for (const unsigned long v : tuple) {
                text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
                text.push_back(' ');
            }
        }
        return text;
    });
    appendChunks(w, texts, false, c); // each face's list but the first follows a space
    return true;
}

// Writes the sources first, then the vertices element, then the primitive, so that each part
// refers to ids already handed out. The geometry id is stored by mesh address for meshNode.
void MeshWriter::geometry(LibraryGeometries& library, const gnrx::Mesh& mesh) {
    const std::string id = mGeometryIds.next();
    mGeometryIdOf[&mesh] = id;
    const std::string name = utf8(mesh.getName());
    library.openMesh(id, escapeColladaAttribute(name));

    const bool separated = c.vertexIndexing != 0;
    const std::size_t faceCount = mesh.getFaceCount();
    // Positions: as stored, or per face vertex (hole faces included) in face order.
    const std::string positions = mSourceIds.next();
    // For each hole face, the number of its first corner among the separated positions. It is
    // needed because a hole is written inside its encircling face and not at its own place in the
    // face order.
    std::unordered_map<std::uint32_t, unsigned long> holeStart;
    if (!separated) {
        writeSource(w, positions, name + "_positions", mesh.getVertexCoords(), mesh.getVertexCoords().size() / 3, 3,
                    {"X", "Y", "Z"}, c);
    } else {
        std::vector<double> values;
        const std::vector<double>& v = mesh.getVertexCoords();
        // Counts corners, not values, so it is the next corner's index and at the end the count of
        // the source. Two triangles sharing an edge go from 4 stored positions to 6.
        unsigned long written = 0;
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            // A non-negative encircling face marks this face as a hole. Its corners are copied
            // like the others.
            if (mesh.getFaceEncirclingFace(f) >= 0)
                holeStart[f] = written;
            const std::uint32_t* indices = mesh.getFaceVertexIndices(f);
            for (std::uint32_t j = 0; j < mesh.getFaceVertexCount(f); ++j, ++written)
                values.insert(values.end(), {v[3 * indices[j]], v[3 * indices[j] + 1], v[3 * indices[j] + 2]});
        }
        writeSource(w, positions, name + "_positions", values, written, 3, {"X", "Y", "Z"}, c);
    }
    const std::size_t normalCount = mesh.getVertexNormalsCoords().size() / 3;
    // Stays empty for a mesh without normals, which leaves out both the NORMAL input and its index
    // in each corner.
    std::string normals;
    if (normalCount != 0) {
        normals = mSourceIds.next();
        writeSource(w, normals, name + "_normals", mesh.getVertexNormalsCoords(), normalCount, 3, {"X", "Y", "Z"}, c);
    }
    std::vector<WrittenUVSet> uvSets;
    const std::size_t uvSetCount = getUVSetCountToWrite(c, mesh);
    for (std::uint32_t k = 0; k < uvSetCount; ++k) {
        const std::vector<double>& uvs = mesh.getUVCoords(k);
        // An empty set uses up neither a source id nor a number. meshNode skips the same sets when
        // it binds them, and the set numbers agree only as long as both do so.
        if (uvs.empty())
            continue;
        const std::string source = mSourceIds.next();
        writeSource(w, source, "uvSet" + std::to_string(k) + "_uv", uvs, uvs.size() / 2, 2, {"S", "T"}, c);
        uvSets.push_back({static_cast<unsigned>(uvSets.size()), k, source});
    }

    // COLLADA's VERTEX input has to refer to a vertices element, so the positions are reached
    // through this one and not directly.
    COLLADASW::Vertices vertices(&w);
    vertices.setId(id + "-vertices");
    vertices.getInputList().push_back(COLLADASW::Input(InputSemantic::POSITION, fragment(positions)));
    vertices.add();

    const std::size_t holeCount = mesh.getHolesCount();
    // The loop stops at the first face with another corner count. A mesh without faces counts as
    // all triangles.
    bool onlyTriangles = true;
    for (std::uint32_t f = 0; f < faceCount && onlyTriangles; ++f)
        onlyTriangles = mesh.getFaceVertexCount(f) == 3;
    // Holes force polygons, the one form of the three that can hold them. Otherwise a polylist is
    // used if triangles were not asked for and some face is not one. With triangulateMeshes set,
    // the faces must arrive with three corners each, as nothing here splits them.
    const bool polygons = holeCount > 0;
    const bool polylist = !polygons && !c.triangulateMeshes && !onlyTriangles;
    // Shared by the three primitives. Offsets count up in the order faceTuple appends: VERTEX 0,
    // NORMAL 1, TEXCOORD 2 with normals and one UV set, and TEXCOORD 1 without normals.
    const auto addInputs = [&](COLLADASW::PrimitivesBase& primitive) {
        // A symbol, not an id: each node binds it to a material of its own, so one geometry can
        // appear with different materials.
        primitive.setMaterial("Material");
        // Holes belong to their encircling polygon and do not count: 10 faces with 2 holes give 8.
        primitive.setCount(static_cast<unsigned long>(faceCount - holeCount));
        int offset = 0;
        primitive.getInputList().push_back(
            COLLADASW::Input(InputSemantic::VERTEX, fragment(id + "-vertices"), offset++));
        if (!normals.empty())
            primitive.getInputList().push_back(COLLADASW::Input(InputSemantic::NORMAL, fragment(normals), offset++));
        for (const WrittenUVSet& set : uvSets)
            primitive.getInputList().push_back(COLLADASW::Input(InputSemantic::TEXCOORD, fragment(set.source), offset++,
                                                                static_cast<int>(set.number)));
    };
    std::vector<unsigned long> tuple;
    const bool withNormals = !normals.empty();
    if (polygons) {
        COLLADASW::Polygons primitive(&w);
        addInputs(primitive);
        primitive.prepareToAppendValues();
        unsigned long counter = 0;
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const std::uint32_t n = mesh.getFaceVertexCount(f);
            if (mesh.getFaceEncirclingFace(f) >= 0) {
                // The hole is written later, with its encircling face, but its corners do occupy
                // positions. Without this step the faces after it would refer to the wrong ones.
                if (separated)
                    counter += n;
                continue;
            }
            const std::uint32_t holes = mesh.getFaceHolesCount(f);
            // A face with holes is a <ph> with the outline as <p> and each hole as <h>; a face
            // without holes is a bare <p>. The closing call at the end of the loop depends on the
            // same condition.
            if (holes > 0)
                primitive.openPolylistHoleElement();
            primitive.openPolylistElement();
            tuple.clear();
            const std::uint32_t* indices = mesh.getFaceVertexIndices(f);
            for (std::uint32_t j = 0; j < n; ++j)
                faceTuple(mesh, f, j, separated ? counter++ : indices[j], uvSets, withNormals, tuple);
            primitive.appendValues(tuple);
            primitive.closeElement();
            const std::uint32_t* holeFaces = mesh.getFaceHolesIndices(f);
            for (std::uint32_t h = 0; h < holes; ++h) {
                const std::uint32_t hole = holeFaces[h];
                primitive.openHoleElement();
                tuple.clear();
                // A hole's separated positions are numbered from holeStart and leave `counter`
                // alone, since that advances when the loop comes to the hole face itself.
                const std::uint32_t* holeIndices = mesh.getFaceVertexIndices(hole);
                for (std::uint32_t j = 0; j < mesh.getFaceVertexCount(hole); ++j)
                    faceTuple(mesh, hole, j, separated ? holeStart[hole] + j : holeIndices[j], uvSets, withNormals,
                              tuple);
                primitive.appendValues(tuple);
                primitive.closeElement();
            }
            if (holes > 0)
                primitive.closeElement();
        }
        primitive.finish();
    } else {
        // If the chunked way returns false, nothing has been written and the plain loop can begin
        // at the first face. Both ways finish the primitive, so the callers must not do it again.
        const auto writeFaces = [&](COLLADASW::PrimitivesBase& primitive) {
            if (writeFacesInChunks(mesh, separated, uvSets, withNormals)) {
                primitive.finish();
                return;
            }
            unsigned long counter = 0;
            for (std::uint32_t f = 0; f < faceCount; ++f) {
                tuple.clear();
                const std::uint32_t* indices = mesh.getFaceVertexIndices(f);
                for (std::uint32_t j = 0; j < mesh.getFaceVertexCount(f); ++j)
                    faceTuple(mesh, f, j, separated ? counter++ : indices[j], uvSets, withNormals, tuple);
                primitive.appendValues(tuple);
            }
            primitive.finish();
        };
        if (polylist) {
            COLLADASW::Polylist primitive(&w);
            addInputs(primitive);
            // All faces share one index list, and a reader needs these counts to divide it into
            // faces. They have to be set before prepareToAppendValues, which writes the part ahead
            // of the indices.
            COLLADASW::PrimitivesBase::VCountList counts(mesh.getFaceVertexCounts().begin(),
                                                         mesh.getFaceVertexCounts().end());
            primitive.setVCountList(counts);
            primitive.prepareToAppendValues();
            writeFaces(primitive);
        } else {
            // Three corners per face are implied by the element, so no corner counts are given.
            COLLADASW::Triangles primitive(&w);
            addInputs(primitive);
            primitive.prepareToAppendValues();
            writeFaces(primitive);
        }
    }
    library.closeMesh();
    library.closeGeometry();
}

// Writes a geometry once, however many instances share it; the sharing is tested by address.
// visualScene() later goes through all instances and refers to what was written here.
void MeshWriter::geometries(MeshStatistics* statistics) {
    LibraryGeometries library(&w);
    bool opened = false;
    std::set<const gnrx::Geometry*> written;
    for (const ColladaEncoder::InstanceBatch& batch : c.batches) {
        for (const auto& instance : batch.instances) {
            const std::shared_ptr<gnrx::Geometry>& g = instance.getGeometry();
            if (!g || !written.insert(g.get()).second)
                continue;
            // Done before each geometry, so the text of the previous one need not be held while
            // the next is built.
            if (c.documentPipe != nullptr)
                c.documentPipe->pass(*c.documentBlock);
            for (const std::shared_ptr<gnrx::Mesh>& mesh : g->getMeshes()) {
                if (!mesh)
                    continue;
                if (statistics != nullptr) {
                    // Must precede the push into `names`, whose size is the index of the new
                    // entry. If the same mesh turns up again, try_emplace keeps its first index.
                    statistics->index.try_emplace(mesh.get(), statistics->names.size());
                    statistics->names.push_back(mesh->getName());
                    statistics->faces.push_back(static_cast<std::int32_t>(mesh->getFaceCount()));
                }
                opened = true; // the library opens with its first geometry
                geometry(library, *mesh);
            }
        }
    }
    // Without a mesh the library element was not opened, and closing it would break the document.
    if (opened)
        library.closeLibrary();
}

// Makes the name unique among those the given list has seen, so the lifetime of the list decides
// where names may repeat. visualScene() uses one list per batch and a separate one for the meshes
// inside a group.
std::string nodeName(COLLADABU::IDList& names, const std::wstring& name) {
    return names.addId(utf8(name), true, false);
}

// Writes the node of mesh k with name, placement, geometry link, bound material and reports.
// `withTransform` is false when a group node around it already carries scale and matrix. The
// instance must have a geometry, and k must be a valid mesh index.
void MeshWriter::meshNode(const gnrx::EncodePreparator::FinalizedInstance& instance, std::size_t k, bool withTransform,
                          COLLADABU::IDList& names, MeshStatistics* statistics) {
    const std::shared_ptr<gnrx::Mesh>& mesh = instance.getGeometry()->getMeshes()[k];
    const auto& materials = instance.getMaterials();
    // Materials run parallel to the meshes. A mesh past the end of that list has none, and its
    // material name is empty.
    const std::shared_ptr<gnrx::Material> material = k < materials.size() ? materials[k] : nullptr;
    const std::wstring materialName = material ? material->name() : std::wstring();
    if (statistics != nullptr) {
        const auto found = statistics->index.find(mesh.get());
        if (found != statistics->index.end()) {
            const std::size_t i = found->second;
            // Both vectors are resized together, so testing the length of one is enough.
            if (statistics->nodes.size() <= i) {
                statistics->nodes.resize(i + 1, 0);
                statistics->materials.resize(i + 1);
            }
            ++statistics->nodes[i];
            ++statistics->materials[i][materialName];
        }
    }
    COLLADASW::Node node(&w);
    node.setType(COLLADASW::Node::NODE);
    // In the remaining granularity, an instance made from a prototype (index 0 or more) takes the
    // mesh's name and any other takes the material's.
    const std::wstring& name = c.meshGranularity == collada::AS_GENERATED   ? mesh->getName()
                               : c.meshGranularity == collada::PER_MATERIAL ? materialName
                               : instance.getPrototypeIndex() >= 0          ? mesh->getName()
                                                                            : materialName;
    node.setNodeName(escapeColladaAttribute(nodeName(names, name)));
    node.start();
    // Transformations of a COLLADA node combine in document order, so the scale, written first,
    // also covers the translation in the matrix. With shape groups the batch root has the scale
    // already.
    if (withTransform) {
        if (!c.createShapeGroups)
            addRootScale(node);
        addTransformation(node, instance.getTransformation());
    }
    COLLADASW::InstanceGeometry geometry(&w);
    geometry.setUrl(fragment(mGeometryIdOf.at(mesh.get())));
    std::string target;
    // A material that is not in the map is an error and not a node without material, because the
    // link would have no target. With materials off, all nodes use the default entry that
    // processMaterials left.
    if (c.includeMaterials) {
        const auto found = c.materials.find(material);
        if (found == c.materials.end())
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED,
                                        "COLLADA encoder: material '" + utf8(materialName) + "' has no id");
        target = found->second.first;
    } else {
        if (c.materials.empty())
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "COLLADA encoder: no default material");
        target = c.materials.begin()->second.first;
    }
    COLLADASW::InstanceMaterial bound("Material", fragment(target));
    const std::size_t uvSetCount = getUVSetCountToWrite(c, *mesh);
    // Advances only for sets with coordinates, so it repeats the set number of the geometry's
    // TEXCOORD input, while the name keeps the mesh's own index. If set 1 of three is empty,
    // "uvSet2" is bound to input set 1.
    int inputSet = 0;
    for (std::uint32_t j = 0; j < uvSetCount; ++j)
        if (!mesh->getUVCoords(j).empty())
            bound.push_back(COLLADASW::BindVertexInput("uvSet" + std::to_string(j), "TEXCOORD", inputSet++));
    geometry.getBindMaterial().getInstanceMaterialList().push_back(bound);
    geometry.add();
    // Reports have no place in the standard scene, so they go into an extra technique with its own
    // profile, which other readers can pass over.
    if (const std::shared_ptr<gnrx::Reports>& reports = instance.getReports()) {
        COLLADASW::Extra extra(&w);
        extra.openExtra();
        COLLADASW::Technique technique(&w);
        technique.openTechnique("Quarnel");
        writeReports(w, *reports);
        technique.closeTechnique();
        extra.closeExtra();
    }
    node.end();
}

// Each batch becomes an optional root node, and its instances become group nodes or single mesh
// nodes below it. Without a mesh in the whole document, neither the visual scene nor the scene
// element is written.
void MeshWriter::visualScene(MeshStatistics* statistics) {
    std::size_t meshNodes = 0;
    for (const ColladaEncoder::InstanceBatch& batch : c.batches)
        for (const auto& instance : batch.instances)
            if (instance.getGeometry())
                meshNodes += instance.getGeometry()->getMeshes().size();
    if (meshNodes == 0)
        return;
    // The suffix tells the documents of one run apart, by file number or by the first batch's
    // name. Base name "city" with file index 2 gives "scene_city_2".
    std::string sceneName = "scene_" + utf8(c.baseName);
    if (c.fileGranularity == collada::MEMORY_BUDGET)
        sceneName += "_" + std::to_string(c.fileIndex);
    else if (c.fileGranularity == collada::START_SHAPE)
        sceneName += "_" + (c.batches.empty() ? std::string() : c.batches.front().name);
    legalizeColladaId(sceneName);

    LibraryVisualScenes library(&w);
    // The id is fixed, since a document has one visual scene, and the scene element at the end
    // refers to it by the same text.
    library.openVisualScene("VisualSceneNode", escapeColladaAttribute(sceneName));
    // Lives across the batches, so two batches with equal names still get different root names.
    COLLADABU::IDList roots;
    for (const ColladaEncoder::InstanceBatch& batch : c.batches) {
        // Stays null without shape groups; the instance nodes then sit directly in the visual
        // scene.
        std::unique_ptr<COLLADASW::Node> root;
        if (c.createShapeGroups) {
            root = std::make_unique<COLLADASW::Node>(&w);
            root->setType(COLLADASW::Node::NODE);
            root->setNodeName(escapeColladaAttribute(roots.addId(batch.name, true, false)));
            root->start();
            addRootScale(*root);
        }
        COLLADABU::IDList names;
        for (const auto& instance : batch.instances) {
            if (!instance.getGeometry())
                continue;
            const std::size_t meshCount = instance.getGeometry()->getMeshes().size();
            // Several meshes share one placement, so it goes on a group node and the nodes inside
            // have none. A single mesh does without that level and carries the placement itself;
            // an instance without meshes writes nothing.
            if (meshCount >= 2) {
                COLLADASW::Node node(&w);
                node.setType(COLLADASW::Node::NODE);
                if (!instance.getShapeName().empty())
                    node.setNodeName(escapeColladaAttribute(nodeName(names, instance.getShapeName())));
                node.start();
                if (!c.createShapeGroups)
                    addRootScale(node);
                addTransformation(node, instance.getTransformation());
                COLLADABU::IDList meshNames;
                for (std::size_t k = 0; k < meshCount; ++k)
                    meshNode(instance, k, false, meshNames, statistics);
                node.end();
            } else {
                for (std::size_t k = 0; k < meshCount; ++k)
                    meshNode(instance, k, true, names, statistics);
            }
        }
        if (root)
            root->end();
    }
    COLLADASW::Extra extra(&w);
    extra.openExtra("", "", "parameters");
    COLLADASW::Technique technique(&w);
    technique.openTechnique("srl");
    w.openElement(placeholderElement());
    w.closeElement();
    technique.closeTechnique();
    extra.closeExtra();
    library.closeVisualScene();
    library.closeLibrary();
    // Written after the library is closed, because the scene element is a sibling of the
    // libraries.
    COLLADASW::Scene scene(&w, fragment("VisualSceneNode"));
    scene.add();
}

// Turns the collected data into arrays that all have one entry per name, so that a reader can
// match them by position.
void logStatistics(Context& c, gnr::Callbacks* callbacks, const MeshStatistics& s) {
    gnr::SimpleOutputCallbacks* out = common::toSimpleOutputCallbacks(callbacks);
    std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> builder(
        gnr::AttributeMapBuilder::create(), [](gnr::AttributeMapBuilder* b) { b->destroy(); });
    std::int32_t total = 0;
    for (const std::int32_t f : s.faces)
        total += f;
    builder->setInt(L"Total Polygons", total);
    builder->setInt(L"Total Meshes", static_cast<std::int32_t>(s.names.size()));
    std::vector<const wchar_t*> names;
    for (const std::wstring& n : s.names)
        names.push_back(n.c_str());
    builder->setStringArray(L"Name", names.data(), names.size());
    builder->setIntArray(L"Polygons", s.faces.data(), s.faces.size());
    const bool instanced = c.meshGranularity == collada::INSTANCED;
    // Sized by the names and filled in advance, so a mesh for which no node was counted keeps 0
    // occurrences and an empty material text.
    std::vector<std::wstring> materialTexts(s.names.size());
    std::vector<std::int32_t> occurrences(s.names.size(), 0);
    for (std::size_t i = 0; i < s.names.size(); ++i) {
        if (i < s.nodes.size())
            occurrences[i] = s.nodes[i];
        if (i >= s.materials.size() || s.materials[i].empty())
            continue;
        // An instanced mesh can occur with several materials, so all are listed with their counts:
        // "brick" three times and "glass" once give "brick(3),glass(1),". In the other modes the
        // first name in sorted order is used.
        if (instanced) {
            for (const auto& [name, count] : s.materials[i])
                materialTexts[i] += name + L"(" + std::to_wstring(count) + L"),";
        } else {
            materialTexts[i] = s.materials[i].begin()->first;
        }
    }
    if (instanced)
        builder->setIntArray(L"Instance Occurrences", occurrences.data(), occurrences.size());
    std::vector<const wchar_t*> materials;
    for (const std::wstring& m : materialTexts)
        materials.push_back(m.c_str());
    builder->setStringArray(L"Material", materials.data(), materials.size());
    std::unique_ptr<const gnr::AttributeMap, void (*)(const gnr::AttributeMap*)> map(
        builder->createAttributeMap(), [](const gnr::AttributeMap* m) { m->destroy(); });
    const std::uint64_t* indices = c.initialShapeIndices.empty() ? nullptr : c.initialShapeIndices.data();
    out->logStats(c.outputHandle, indices, c.initialShapeIndices.size(), gnr::CT_GEOMETRY, map.get());
}

} // namespace

void addTransformation(COLLADASW::Node& node, const std::vector<double>& t) {
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The size is tested first, so the loop cannot run past the 16 identity values. The comparison
    // is exact: a matrix that differs by rounding alone is still written.
    bool isIdentity = t.size() == 16;
    for (std::size_t i = 0; i < t.size() && isIdentity; ++i)
        isIdentity = t[i] == identity[i];
    if (isIdentity || t.size() != 16)
        return;
    // Entry col * 4 + row moves to m[row][col], so a translation in t[12], t[13] and t[14] ends up
    // in the last column, m[0][3] to m[2][3].
    double m[4][4];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            m[row][col] = t[col * 4 + row];
    node.addMatrix(m);
}

// Used for the sources in geometry() and for the bindings in meshNode(), so both look at the same
// sets. Empty sets are included in the number, and the callers skip them.
std::size_t getUVSetCountToWrite(const ColladaEncoder::Context& context, const gnrx::Mesh& mesh) {
    switch (context.textureCoordinates) {
    case 0:
        return 0;
    case 1:
        return mesh.getUVSetsCount() > 0 ? 1 : 0;
    default:
        return mesh.getUVSetsCount();
    }
}

// The scene needs the geometry ids, and the log needs the node counts that the scene gathers, so
// this order is fixed. A null statistics pointer turns the gathering off in both steps. Expects
// processMaterials to have filled c.materials.
void ColladaEncoder::processMeshes(Context& c) {
    std::unique_ptr<MeshStatistics> statistics = c.writeLog ? std::make_unique<MeshStatistics>() : nullptr;
    MeshWriter writer(c);
    writer.geometries(statistics.get());
    writer.visualScene(statistics.get());
    if (statistics)
        logStatistics(c, getCallbacks(), *statistics);
}
