/*
 * Hands the normals and UV coordinates of a USD mesh to the mesh builder: every value once, plus
 * one index per face corner. readNormals and readUVSet take the same path. They read the values,
 * turn the interpolation token into an enum, check that an index list is long enough, then walk
 * the corners with forEachCorner. For each corner elementOf picks the element, which is itself the
 * index or selects one from the index list. readUVSets chooses the two- or three-component reader
 * from getPrimvarTupleSize.
 */
#include "decoder/USDMeshPrimvars.h"

#include "util/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// Compared with the absolute determinant, which grows with the cube of a uniform scale: a scale of
// 1e-8 gives 1e-24 and passes, while 1e-9 gives 1e-27 and counts as singular.
constexpr double SINGULAR_DETERMINANT = 1e-25;
// Lower bound for the divisor when normalising, so a zero normal stays zero instead of becoming
// NaN.
constexpr float MIN_NORMAL_LENGTH = 1e-10f;

enum class Interpolation { CONSTANT, UNIFORM, VERTEX, FACE_VARYING };

// "varying" shares VERTEX because on a mesh both hold one value per point. A caller that must tell
// them apart has to look at the token again, as readUVSet does. An unknown token gives nullopt,
// and the callers then skip the data.
std::optional<Interpolation> interpolationOf(const std::string& token) {
    if (token == "constant")
        return Interpolation::CONSTANT;
    if (token == "uniform")
        return Interpolation::UNIFORM;
    if (token == "vertex" || token == "varying")
        return Interpolation::VERTEX;
    if (token == "faceVarying")
        return Interpolation::FACE_VARYING;
    return std::nullopt;
}

// Visits (face, corner position, point) for every corner in corner order. The counts and
// indices were checked by the mesh reader: every corner lies inside faceVertexIndices.
template <class Visit>
void forEachCorner(const std::vector<int>& counts, const std::vector<int>& indices, bool leftHanded, Visit&& visit) {
    std::size_t offset = 0;
    for (std::size_t face = 0; face < counts.size(); ++face) {
        // A negative count is taken as an empty face; cast directly it would wrap to a huge corner
        // count.
        const std::size_t count = counts[face] > 0 ? static_cast<std::size_t>(counts[face]) : 0;
        for (std::size_t k = 0; k < count; ++k) {
            // With offset 4 and count 3 the corners come as 4, 5, 6, or as 6, 5, 4 when
            // left-handed. Only the visiting order changes: `corner` remains a position in
            // faceVertexIndices, so face-varying values stay with their own corner.
            const std::size_t corner = leftHanded ? offset + count - 1 - k : offset + k;
            visit(face, corner, static_cast<std::size_t>(indices[corner]));
        }
        offset += count;
    }
}

// For face 1, corner 5 and point 2 the element is 0 for constant, 1 for uniform, 2 for vertex and
// 5 for face-varying data.
std::size_t elementOf(Interpolation interpolation, std::size_t face, std::size_t corner, std::size_t point) {
    switch (interpolation) {
    case Interpolation::CONSTANT:
        return 0;
    case Interpolation::UNIFORM:
        return face;
    case Interpolation::VERTEX:
        return point;
    case Interpolation::FACE_VARYING:
        return corner;
    }
    return 0;
}

// How many elements the interpolation reads: one past the largest element index of any corner.
std::size_t elementsNeeded(Interpolation interpolation, const std::vector<int>& counts,
                           const std::vector<int>& indices) {
    // Stays 0 for a mesh without corners. Two quads need 2 elements when uniform and 8 when
    // face-varying. The winding is passed as false because the visiting order cannot change a
    // maximum.
    std::size_t needed = 0;
    forEachCorner(counts, indices, false, [&](std::size_t face, std::size_t corner, std::size_t point) {
        needed = std::max(needed, elementOf(interpolation, face, corner, point) + 1);
    });
    return needed;
}

// The normal matrix of `m` (its inverse transpose, element (i, j) at [i][j]) and m's determinant.
double normalMatrix(const usdl::GfMatrix4d& m, usdl::GfMatrix4d& normal) {
    util::Matrix<double> a;
    for (std::size_t k = 0; k < 16; ++k)
        a.m[k] = m[k / 4][k % 4];
    util::Matrix<double> cofactors;
    util::Matrix<double>::cofactors(a, cofactors);
    // The determinant by expansion along the first row, reusing the cofactors. When it is exactly
    // zero `normal` is left as passed in, so the caller must test the result before using the
    // matrix.
    const double det =
        cofactors.m[0] * a.m[0] + cofactors.m[1] * a.m[1] + cofactors.m[2] * a.m[2] + cofactors.m[3] * a.m[3];
    if (det != 0)
        for (std::size_t k = 0; k < 16; ++k)
            normal[k / 4][k % 4] = cofactors.m[k] / det;
    return det;
}

struct NormalSource {
    std::vector<usdl::GfVec3f> values;
    std::vector<std::int32_t> indices;
    bool indexed = false;
    std::string interpolation;
};

// The "normals" primvar wins over the mesh's own normals attribute, which is read only when the
// primvar is absent, unreadable or empty. The attribute path has no index list, so `indexed` keeps
// its default of false there.
bool readNormalSource(const usdl::UsdGeomMesh& mesh, NormalSource& source) {
    const usdl::UsdGeomPrimvar primvar = usdl::UsdGeomPrimvarsAPI(mesh.GetPrim()).GetPrimvar(usdl::TfToken("normals"));
    if (primvar && primvar.Get(&source.values) && !source.values.empty()) {
        source.indexed = primvar.IsIndexed() && primvar.GetIndices(&source.indices);
        source.interpolation = primvar.GetInterpolation().GetString();
        return true;
    }
    source.values.clear();
    const usdl::UsdAttribute normals = mesh.GetNormalsAttr();
    if (!normals.IsValid() || !normals.Get(&source.values) || source.values.empty())
        return false;
    source.interpolation = mesh.GetNormalsInterpolation().GetString();
    return true;
}

// `Vec` is the element type the values are read as. The index list is checked before the builder
// is touched, so a set skipped for a short list adds neither indices nor coordinates.
template <class Vec>
void readUVSet(gnrx::MeshBuilder& builder, USDDecodeContext& context, const usdl::UsdGeomMesh& mesh,
               const UVSetBinding& binding, const std::vector<int>& counts, const std::vector<int>& indices,
               bool leftHanded) {
    const usdl::UsdGeomPrimvar primvar = usdl::UsdGeomPrimvarsAPI(mesh.GetPrim()).GetPrimvar(binding.primvarName);
    std::vector<Vec> values;
    if (!primvar.Get(&values) || values.empty())
        return;
    const usdl::TfToken token = primvar.GetInterpolation();
    const std::optional<Interpolation> interpolation = interpolationOf(token.GetString());
    // Only face-varying and vertex data pass. The token is tested again because interpolationOf
    // has already folded "varying" into VERTEX.
    if (!interpolation || token.GetString() == "varying" ||
        (*interpolation != Interpolation::FACE_VARYING && *interpolation != Interpolation::VERTEX)) {
        DecodeWarning(context.warnings,
                      "Encountered unsupported UV interpolation %1% for primvar %2% at mesh %3%, ignoring UVs.") %
            token % binding.primvarName % mesh.GetPrim().GetPath();
        return;
    }
    std::vector<std::int32_t> valueIndices;
    const bool indexed = primvar.IsIndexed() && primvar.GetIndices(&valueIndices);
    if (indexed && valueIndices.size() < elementsNeeded(*interpolation, counts, indices))
        return;
    forEachCorner(counts, indices, leftHanded, [&](std::size_t face, std::size_t corner, std::size_t point) {
        const std::size_t element = elementOf(*interpolation, face, corner, point);
        // For vertex data at point 7, an index list holding 3 at position 7 gives index 3; without
        // a list the index is 7.
        const std::int64_t index = indexed ? valueIndices[element] : static_cast<std::int64_t>(element);
        builder.addFaceUVIndex(face, binding.uvSet, static_cast<std::uint32_t>(index));
    });
    // The values go in array order because the indices added above are positions in this array. A
    // third component is dropped.
    for (const Vec& value : values) {
        const double uv[2] = {value[0], value[1]};
        builder.addUVCoords(binding.uvSet, uv);
    }
}

} // namespace

void readNormals(gnrx::MeshBuilder& builder, const usdl::UsdGeomMesh& mesh, const std::vector<int>& faceVertexCounts,
                 const std::vector<int>& faceVertexIndices, bool leftHanded, const usdl::GfMatrix4d& m,
                 USDDecodeContext& context) {
    NormalSource source;
    if (!readNormalSource(mesh, source))
        return;
    // Unlike UVs, normals are accepted with every interpolation that interpolationOf knows,
    // constant and uniform included.
    const std::optional<Interpolation> interpolation = interpolationOf(source.interpolation);
    if (!interpolation)
        return;
    if (source.indexed && source.indices.size() < elementsNeeded(*interpolation, faceVertexCounts, faceVertexIndices))
        return;
    usdl::GfMatrix4d normal;
    const double det = normalMatrix(m, normal);
    // This also catches a determinant of exactly zero, for which normalMatrix has not filled
    // `normal`.
    if (std::fabs(det) < SINGULAR_DETERMINANT) {
        DecodeWarning(context.warnings, "Encountered singular xform for normals, ignoring normals at %1%") %
            mesh.GetPrim().GetPath();
        return;
    }
    for (const usdl::GfVec3f& n : source.values) {
        float c[3];
        // The normal is a row vector multiplied by the upper 3x3 part, so translation has no
        // effect. With a scale of (2, 1, 1) the diagonal is (0.5, 1, 1), and (1, 1, 0) becomes
        // (0.5, 1, 0) before normalising.
        for (std::size_t j = 0; j < 3; ++j)
            c[j] = static_cast<float>(n[0] * normal[0][j] + n[1] * normal[1][j] + n[2] * normal[2][j]);
        float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (length < MIN_NORMAL_LENGTH)
            length = MIN_NORMAL_LENGTH;
        const double scale = 1.0 / static_cast<double>(length);
        const double xyz[3] = {static_cast<float>(c[0] * scale), static_cast<float>(c[1] * scale),
                               static_cast<float>(c[2] * scale)};
        builder.addNormalCoords(xyz);
    }
    // Constant normals give every corner the same index: 0, or the first entry of the index list.
    forEachCorner(
        faceVertexCounts, faceVertexIndices, leftHanded, [&](std::size_t face, std::size_t corner, std::size_t point) {
            const std::size_t element = elementOf(*interpolation, face, corner, point);
            const std::int64_t index = source.indexed ? source.indices[element] : static_cast<std::int64_t>(element);
            builder.addFaceNormalIndex(face, static_cast<std::uint32_t>(index));
        });
}

void readUVSets(gnrx::MeshBuilder& builder, USDDecodeContext& context, const usdl::UsdGeomMesh& mesh,
                const std::vector<int>& faceVertexCounts, const std::vector<int>& faceVertexIndices,
                const std::vector<UVSetBinding>& bindings, bool leftHanded) {
    for (const UVSetBinding& binding : bindings) {
        // A size of 0, as for a missing primvar, ends in the warning below, and the loop goes on
        // with the next binding.
        switch (getPrimvarTupleSize(mesh, binding.primvarName)) {
        case 2:
            readUVSetFloat2(builder, context, mesh, binding, faceVertexCounts, faceVertexIndices, leftHanded);
            break;
        case 3:
            readUVSetFloat3(builder, context, mesh, binding, faceVertexCounts, faceVertexIndices, leftHanded);
            break;
        default:
            DecodeWarning(context.warnings,
                          "Encountered invalid element size for UV primvar %1% on mesh %2%, ignoring UVs.") %
                binding.primvarName % mesh.GetPrim().GetPath();
        }
    }
}

void readUVSetFloat2(gnrx::MeshBuilder& builder, USDDecodeContext& context, const usdl::UsdGeomMesh& mesh,
                     const UVSetBinding& binding, const std::vector<int>& faceVertexCounts,
                     const std::vector<int>& faceVertexIndices, bool leftHanded) {
    readUVSet<usdl::GfVec2f>(builder, context, mesh, binding, faceVertexCounts, faceVertexIndices, leftHanded);
}

void readUVSetFloat3(gnrx::MeshBuilder& builder, USDDecodeContext& context, const usdl::UsdGeomMesh& mesh,
                     const UVSetBinding& binding, const std::vector<int>& faceVertexCounts,
                     const std::vector<int>& faceVertexIndices, bool leftHanded) {
    readUVSet<usdl::GfVec3f>(builder, context, mesh, binding, faceVertexCounts, faceVertexIndices, leftHanded);
}

unsigned getPrimvarTupleSize(const usdl::UsdGeomMesh& mesh, const usdl::TfToken& primvarName) {
    if (primvarName.GetString().empty())
        return 0;
    const usdl::UsdGeomPrimvar primvar = usdl::UsdGeomPrimvarsAPI(mesh.GetPrim()).GetPrimvar(primvarName);
    if (!primvar)
        return 0;
    const usdl::SdfValueTypeName type = primvar.GetTypeName();
    // The shape is tested first because the dimension is meaningful here only as the component
    // count of a vector type.
    if (!type.IsValid() || type.GetShape() != usdl::ValueShape::VECTOR)
        return 0;
    return static_cast<unsigned>(type.GetDimension());
}
