// One COLLADA mesh into a geometry record: an untransformed mesh builder with one placeholder
// material per material group, the raw texture coordinates and, per group, the texture coordinate
// index of every face vertex of every UV index list (bound per instance by the writer).

#include "collada/OCDAEImportWriter.h"

#include "gnrx/LogFormatter.h"

#include "util/base/StringConversion.h"

#include <COLLADAFWGeometry.h>
#include <COLLADAFWMesh.h>
#include <COLLADAFWMeshPrimitive.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace collada {

namespace {

// Calls f with each value widened to double, whichever of the two storage types the array uses. An
// array of neither type, or one whose typed pointer is null, yields no calls at all, so callers
// see it as empty.
template <typename F> void forEachValue(const COLLADAFW::FloatOrDoubleArray& array, F&& f) {
    if (array.getType() == COLLADAFW::FloatOrDoubleArray::DATA_TYPE_FLOAT) {
        const COLLADAFW::FloatArray* values = array.getFloatValues();
        for (std::size_t i = 0; values != nullptr && i < values->getCount(); ++i)
            f(static_cast<double>((*values)[i]));
    } else if (array.getType() == COLLADAFW::FloatOrDoubleArray::DATA_TYPE_DOUBLE) {
        const COLLADAFW::DoubleArray* values = array.getDoubleValues();
        for (std::size_t i = 0; values != nullptr && i < values->getCount(); ++i)
            f((*values)[i]);
    }
}

// Copies the values into doubles so that the mesh code deals with one number type. The reserve
// only spares reallocations; the result's length is the number of values forEachValue really
// visited.
std::vector<double> readValues(const COLLADAFW::FloatOrDoubleArray& array) {
    std::vector<double> values;
    values.reserve(array.getValuesCount());
    forEachValue(array, [&](double v) { values.push_back(v); });
    return values;
}

// The index lists of one primitive, read at one running position.
struct PrimitiveLists {
    // These are references into the primitive's own arrays, not copies, so the primitive has to
    // outlive this struct.
    const COLLADAFW::UIntValuesArray& positions;
    const COLLADAFW::UIntValuesArray& normals;
    std::vector<const COLLADAFW::UIntValuesArray*> uvs;

    // Whether `count` face vertices from position `i` lie inside every list.
    bool covers(std::size_t i, std::size_t count) const {
        // One past the last position the face would read. With i = 6 and count = 3 the end is 9,
        // so a list of 9 entries passes and a list of 8 fails.
        const std::size_t end = i + count;
        if (end > positions.getCount())
            return false;
        // An empty normal list means the primitive has no normals and is accepted. UV lists get no
        // such exemption: an empty one rejects every face with at least one vertex.
        if (normals.getCount() > 0 && end > normals.getCount())
            return false;
        for (const COLLADAFW::UIntValuesArray* uv : uvs)
            if (end > uv->getCount())
                return false;
        return true;
    }
};

// Collects one face's indices and hands them to the builder at once (one allocation per list).
struct FaceWriter {
    // The struct borrows the builder, the group and the lists. The calls must come as open, then
    // vertex for each corner in winding order, then close.
    gnrx::MeshBuilder& builder;
    MaterialGroup& group;
    const PrimitiveLists& lists;
    std::uint32_t materialIndex;
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint32_t> normals;
    std::size_t face = 0;

    // Starts a face and returns its index in the builder. Clearing the two vectors keeps their
    // capacity, so later faces of the same primitive reuse the memory.
    std::size_t open() {
        face = builder.addFace();
        builder.setFaceMaterialIndex(face, materialIndex);
        vertices.clear();
        normals.clear();
        return face;
    }
    // One face vertex taken at index position i of every list.
    void vertex(std::size_t i) {
        vertices.push_back(lists.positions[i]);
        if (lists.normals.getCount() > 0)
            normals.push_back(lists.normals[i]);
        // Corners are appended as (face, uv index) pairs, and bindMaterials later replays them in
        // this order, so the order of the vertex calls is also the corner order of the UVs. The
        // group must already have at least as many lists as the primitive, which fillRecord
        // ensures by resizing first.
        for (std::size_t j = 0; j < lists.uvs.size(); ++j)
            group.uvLists[j].emplace_back(static_cast<std::uint32_t>(face), (*lists.uvs[j])[i]);
    }
    // Stores the collected corners. Without a normal list `normals` stays empty and the face is
    // given no normal indices.
    void close() {
        builder.setFaceVertexIndices(face, vertices);
        if (!normals.empty())
            builder.setFaceNormalIndices(face, normals);
    }
};

} // namespace

// Fills the record in a fixed order: coordinates, then groups and faces primitive by primitive,
// then the name. The record holds nothing specific to an instance, since transforms and real
// materials are applied in buildGeometry.
void fillRecord(OCDAEImportWriter& writer, const COLLADAFW::Mesh& mesh, GeometryRecord& record) {
    const COLLADAFW::MeshPrimitiveArray& primitives = mesh.getMeshPrimitives();
    gnrx::MeshBuilder& builder = record.meshBuilder;
    {
        // Whole triples only: values left over are ignored.
        std::vector<double> positions = readValues(mesh.getPositions());
        // Integer division rounds down to whole points: 10 values give 10 / 3 * 3 = 9, so the last
        // one is dropped.
        positions.resize(positions.size() / 3 * 3);
        builder.addVertexCoords(std::move(positions));
        std::vector<double> normals = readValues(mesh.getNormals());
        normals.resize(normals.size() / 3 * 3);
        if (!normals.empty())
            builder.addNormalCoords(std::move(normals));
    }
    // Kept flat, two numbers per coordinate, because the UV set they go into depends on the
    // material bound by each instance.
    record.uvCoords = readValues(mesh.getUVCoords());

    gnrx::MaterialBuilder placeholderBuilder;
    // The same placeholder stands in for every group. bindMaterials removes them and adds one real
    // material per group in the same order, which keeps the material indices stored in the faces
    // valid.
    const std::shared_ptr<gnrx::Material> placeholder = placeholderBuilder.createSharedAndReset();
    std::uint32_t materialIndex = 0;
    bool overrun = false;
    for (std::size_t p = 0; p < primitives.getCount(); ++p) {
        const COLLADAFW::MeshPrimitive& primitive = *primitives[p];
        const auto materialId = static_cast<std::uint32_t>(primitive.getMaterialId());
        // Only the last group is compared, so neighbouring primitives share a group but separated
        // ones do not: material ids 5, 5, 8, 5 make three groups, the last again with id 5.
        if (record.groups.empty() || record.groups.back().materialId != materialId) {
            // The group and its placeholder are added together, before the primitive type is
            // looked at. A primitive ignored below can therefore leave a group without faces, yet
            // groups and materials still match one to one.
            record.groups.push_back(MaterialGroup{materialId, {}, {}});
            materialIndex = static_cast<std::uint32_t>(builder.addMaterial(placeholder));
        }
        MaterialGroup& group = record.groups.back();
        const COLLADAFW::MeshPrimitive::PrimitiveType kind = primitive.getPrimitiveType();
        switch (kind) {
        case COLLADAFW::MeshPrimitive::LINES:
            gnrx::LogFormatter(gnr::LOG_WARNING, "    ignoring unsupported COLLADA primitive type 'lines'");
            // Inside the switch, continue applies to the loop over primitives, so the next
            // primitive is taken.
            continue;
        case COLLADAFW::MeshPrimitive::LINE_STRIPS:
            gnrx::LogFormatter(gnr::LOG_WARNING, "    ignoring unsupported COLLADA primitive type 'line strips'");
            continue;
        case COLLADAFW::MeshPrimitive::POINTS:
            gnrx::LogFormatter(gnr::LOG_WARNING, "    ignoring unsupported COLLADA primitive type 'points'");
            continue;
        case COLLADAFW::MeshPrimitive::POLYGONS:
        case COLLADAFW::MeshPrimitive::POLYLIST:
        case COLLADAFW::MeshPrimitive::TRIANGLES:
        case COLLADAFW::MeshPrimitive::TRIANGLE_FANS:
        case COLLADAFW::MeshPrimitive::TRIANGLE_STRIPS:
            break;
        default:
            continue;
        }

        const COLLADAFW::IndexListArray& uvIndexLists = primitive.getUVCoordIndicesArray();
        PrimitiveLists lists{primitive.getPositionIndices(), primitive.getNormalIndices(), {}};
        const std::size_t u = uvIndexLists.getCount();
        // A group never loses the lists of its earlier primitives.
        if (group.uvLists.size() < u)
            group.uvLists.resize(u);
        for (std::size_t j = 0; j < u; ++j) {
            const COLLADAFW::IndexList* list = uvIndexLists[j];
            lists.uvs.push_back(&list->getIndices());
            // Translates the document's set number into a position in uvLists. If the second list
            // carries set index 3, setMap[3] becomes 1.
            group.setMap[list->getSetIndex()] = static_cast<std::uint32_t>(j);
            group.uvLists[j].reserve(group.uvLists[j].size() + list->getIndicesCount());
        }

        FaceWriter faces{builder, group, lists, materialIndex, {}, {}, 0};
        std::size_t i = 0;
        std::size_t lastOuter = 0;
        const std::size_t groupCount = primitive.getGroupedVertexElementsCount();
        for (std::size_t g = 0; g < groupCount; ++g) {
            const int c = primitive.getGroupedVerticesVertexCount(g);
            // The sign marks a hole and the magnitude is the number of vertices: -4 reads four
            // entries from each list.
            const std::size_t count = static_cast<std::size_t>(std::abs(static_cast<long>(c)));
            if (!lists.covers(i, count)) {
                // Faces written so far are kept and only the rest of this primitive is given up,
                // since the running position is no longer reliable. Later primitives are still
                // read.
                overrun = true;
                break;
            }
            if (kind == COLLADAFW::MeshPrimitive::TRIANGLE_FANS || kind == COLLADAFW::MeshPrimitive::TRIANGLE_STRIPS) {
                // A fan or strip of n vertices gives n - 2 triangles; strips alternate their winding.
                for (std::size_t t = 0; t + 2 < count; ++t) {
                    // A strip of 5 gives corners (0,1,2), (2,1,3), (2,3,4); swapping the first two
                    // on odd steps keeps all triangles facing the same way. A fan of 5 gives
                    // (0,1,2), (0,2,3), (0,3,4).
                    std::size_t a, b, d;
                    if (kind == COLLADAFW::MeshPrimitive::TRIANGLE_FANS)
                        a = 0, b = t + 1, d = t + 2;
                    else if (t % 2 == 0)
                        a = t, b = t + 1, d = t + 2;
                    else
                        a = t + 1, b = t, d = t + 2;
                    faces.open();
                    faces.vertex(i + a);
                    faces.vertex(i + b);
                    faces.vertex(i + d);
                    faces.close();
                }
                // Skips the whole fan or strip once, after its triangles have reused the shared
                // vertices.
                i += count;
                continue;
            }
            const std::size_t f = faces.open();
            for (std::size_t k = 0; k < count; ++k)
                faces.vertex(i + k);
            faces.close();
            i += count;
            // A hole is written as a face of its own and then linked to the latest face with a
            // positive count. Counts 4, -4, 3 make the second face a hole of the first, and the
            // third becomes the new outer face.
            if (c <= 0)
                builder.addFaceHoleIndex(lastOuter, static_cast<std::uint32_t>(f));
            else
                lastOuter = f;
        }
    }
    if (overrun)
        writer.warnings.report(WarningCollector::INDEX_OVERRUN);

    builder.setName(util::toUTF16FromUTF8(mesh.getName()));
}

// Filters out what cannot become a mesh, then files a record under the geometry's id, the key
// buildGeometry uses to look it up. Exceptions pass through to writeGeometry, which drops them.
void convertGeometry(OCDAEImportWriter& writer, const COLLADAFW::Geometry& geometry) {
    if (geometry.getType() != COLLADAFW::Geometry::GEO_TYPE_MESH) {
        writer.warnings.report(WarningCollector::UNSUPPORTED_GEOMETRY);
        gnrx::LogFormatter(gnr::LOG_WARNING, WarningCollector::text(WarningCollector::UNSUPPORTED_GEOMETRY));
        return;
    }
    // The downcast relies on the type check above.
    const auto& mesh = static_cast<const COLLADAFW::Mesh&>(geometry);
    const COLLADAFW::MeshPrimitiveArray& primitives = mesh.getMeshPrimitives();
    std::size_t faceCount = 0;
    for (std::size_t p = 0; p < primitives.getCount(); ++p)
        faceCount += primitives[p]->getFaceCount();
    // A mesh without faces is left out silently. This test comes before the one for positions, so
    // a mesh lacking both gives no warning.
    if (faceCount == 0)
        return;
    if (mesh.getPositions().getValuesCount() == 0) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "    detected zero vertices in geometry %s") % geometry.getName();
        writer.warnings.report(WarningCollector::ZERO_VERTICES);
        return;
    }

    // Built in place: a mesh builder has no move, and a copy of a large one is costly. A geometry
    // whose id is filed already keeps its record.
    const auto [slot, inserted] = writer.geometries.try_emplace(geometry.getUniqueId());
    if (!inserted)
        return;
    try {
        fillRecord(writer, mesh, slot->second);
    } catch (...) {
        // Without the erase, a half-filled record would stay in the map and buildGeometry would
        // place it. Once it is gone, the instances that refer to it are skipped.
        writer.geometries.erase(slot); // a geometry that cannot be converted is absent
        throw;
    }
}

} // namespace collada
