/*
 * Typed wrappers that author transforms, meshes, primvars, shading networks and material bindings
 * on stage prims. The Define functions create a prim of a fixed type, and the Create functions add
 * attributes under the names and value types that the schemas prescribe. Connections are written
 * straight into an attribute's spec, while bindings go through a relationship. A null stage must
 * not be passed to the Define functions, which dereference it unchecked.
 */
#include "usdl/Schemas.h"

namespace usdl {

namespace {

// Creates the attribute and sets its value in one step; the attribute is returned whatever Set
// reports.
UsdAttribute uniformToken(const UsdPrim& prim, const char* name, const char* value) {
    const UsdAttribute attribute =
        prim.CreateAttribute(TfToken(name), SdfValueTypeNames->Token, false, SdfVariability::UNIFORM);
    attribute.Set(VtValue(TfToken(value)));
    return attribute;
}

} // namespace

// Authors a single matrix op and overwrites xformOpOrder to name just that op. An op counts
// towards a prim's transform only when it is listed in the order, so if that list can't be set,
// the result wraps an invalid attribute.
UsdGeomXformOp UsdGeomXformable::MakeMatrixXform() const {
    const UsdAttribute op = mPrim.CreateAttribute(TfToken("xformOp:transform"), SdfValueTypeNames->Matrix4d, false);
    const UsdAttribute order =
        mPrim.CreateAttribute(TfToken("xformOpOrder"), SdfValueTypeNames->TokenArray, false, SdfVariability::UNIFORM);
    if (!order.Set(VtValue(VtArray<TfToken>{TfToken("xformOp:transform")})))
        return UsdGeomXformOp(UsdAttribute());
    return UsdGeomXformOp(op);
}

UsdGeomXform UsdGeomXform::Define(const UsdStageRefPtr& stage, const SdfPath& path) {
    return UsdGeomXform(stage->DefinePrim(path, TfToken("Xform")));
}

bool UsdGeomPrimvar::SetIndices(const VtArray<std::int32_t>& indices) const {
    if (!mAttribute.IsValid())
        return false;
    const SdfPath& path = mAttribute.GetPath();
    // The indices belong beside the primvar on the same prim: "/M.primvars:st" leads to
    // "/M.primvars:st:indices".
    const UsdPrim prim(mAttribute.GetStage(), path.GetPrimPath());
    return prim.CreateAttribute(TfToken(path.GetName() + ":indices"), SdfValueTypeNames->IntArray, false)
        .Set(VtValue(indices));
}

UsdGeomPrimvar UsdGeomPrimvarsAPI::CreatePrimvar(const TfToken& name, const SdfValueTypeName& type,
                                                 const TfToken& interpolation) const {
    const UsdAttribute attribute = mPrim.CreateAttribute(TfToken("primvars:" + name.GetString()), type, false);
    // An empty token means that no interpolation is authored, leaving readers with the schema's
    // fallback.
    if (!interpolation.IsEmpty())
        attribute.SetMetadata("interpolation", VtValue(interpolation));
    return UsdGeomPrimvar(attribute);
}

UsdGeomMesh UsdGeomMesh::Define(const UsdStageRefPtr& stage, const SdfPath& path) {
    return UsdGeomMesh(stage->DefinePrim(path, TfToken("Mesh")));
}

UsdAttribute UsdGeomMesh::CreateSubdivisionSchemeAttr() const {
    return GetPrim().CreateAttribute(TfToken("subdivisionScheme"), SdfValueTypeNames->Token, false,
                                     SdfVariability::UNIFORM);
}
UsdAttribute UsdGeomMesh::CreatePointsAttr() const {
    return GetPrim().CreateAttribute(TfToken("points"), SdfValueTypeNames->Point3fArray, false);
}
UsdAttribute UsdGeomMesh::CreateNormalsAttr() const {
    return GetPrim().CreateAttribute(TfToken("normals"), SdfValueTypeNames->Normal3fArray, false);
}
bool UsdGeomMesh::SetNormalsInterpolation(const TfToken& interpolation) const {
    // Goes through CreateNormalsAttr so that there is an attribute to carry the metadata, even
    // when normals have not been authored yet.
    return CreateNormalsAttr().SetMetadata("interpolation", VtValue(interpolation));
}
UsdAttribute UsdGeomMesh::CreateFaceVertexIndicesAttr() const {
    return GetPrim().CreateAttribute(TfToken("faceVertexIndices"), SdfValueTypeNames->IntArray, false);
}
UsdAttribute UsdGeomMesh::CreateFaceVertexCountsAttr() const {
    return GetPrim().CreateAttribute(TfToken("faceVertexCounts"), SdfValueTypeNames->IntArray, false);
}
UsdAttribute UsdGeomMesh::CreateExtentAttr() const {
    return GetPrim().CreateAttribute(TfToken("extent"), SdfValueTypeNames->Float3Array, false);
}

// Checks the arrays in three passes and stops at the first problem. reason may be null; it is
// written on failure and left untouched on success. Repeated indices within a face are not looked
// for.
bool UsdGeomMesh::ValidateTopology(const VtArray<std::int32_t>& faceVertexIndices,
                                   const VtArray<std::int32_t>& faceVertexCounts, std::size_t numPoints,
                                   std::string* reason) {
    const auto fail = [&](std::string text) {
        if (reason != nullptr)
            *reason = std::move(text);
        return false;
    };
    std::size_t total = 0;
    for (std::size_t i = 0; i < faceVertexCounts.size(); ++i) {
        // Rejecting small counts first also keeps a negative one from turning into a huge
        // std::size_t in the sum below.
        if (faceVertexCounts[i] < 3)
            return fail("Face vertex count " + std::to_string(faceVertexCounts[i]) + " at face " + std::to_string(i) +
                        " is below 3.");
        total += static_cast<std::size_t>(faceVertexCounts[i]);
    }
    // Each face takes its count of consecutive indices, so counts {4, 3} need exactly 7.
    if (total != faceVertexIndices.size())
        return fail("Face vertex counts add up to " + std::to_string(total) + ", not the " +
                    std::to_string(faceVertexIndices.size()) + " face vertex indices.");
    // With 5 points, 0 to 4 are accepted. The sign is tested before the cast, which would
    // otherwise wrap a negative index.
    for (std::size_t i = 0; i < faceVertexIndices.size(); ++i)
        if (faceVertexIndices[i] < 0 || static_cast<std::size_t>(faceVertexIndices[i]) >= numPoints)
            return fail("Face vertex index " + std::to_string(faceVertexIndices[i]) + " at " + std::to_string(i) +
                        " is outside the " + std::to_string(numPoints) + " points.");
    return true;
}

bool UsdShadeOutput::ConnectToSource(const UsdShadeOutput& source) const {
    SdfAttributeSpec* spec = mAttribute.spec();
    if (spec == nullptr || !source.IsValid())
        return false;
    // Assigning the whole list op replaces earlier connections, so the output ends up with this
    // one source.
    spec->connections = SdfListOp<SdfPath>{true, {source.GetAttr().GetPath()}, {}, {}, {}, {}};
    return true;
}

bool UsdShadeInput::ConnectToSource(const UsdPrim& source, const TfToken& outputName) const {
    SdfAttributeSpec* spec = mAttribute.spec();
    if (spec == nullptr || !source.IsValid())
        return false;
    // The source's output is created with the input's own value type, so both ends of the
    // connection agree. outputName comes without the "outputs:" prefix, as in
    // UsdShadeShader::CreateOutput.
    const UsdAttribute output =
        source.CreateAttribute(TfToken("outputs:" + outputName.GetString()), spec->typeName, false);
    if (!output.IsValid())
        return false;
    // Creating an attribute can move the specs held by the same prim, which would leave the
    // earlier pointer dangling.
    spec = mAttribute.spec(); // the source may be this prim: look again
    spec->connections = SdfListOp<SdfPath>{true, {output.GetPath()}, {}, {}, {}, {}};
    return true;
}

UsdShadeShader UsdShadeShader::Define(const UsdStageRefPtr& stage, const SdfPath& path) {
    return UsdShadeShader(stage->DefinePrim(path, TfToken("Shader")));
}

UsdAttribute UsdShadeShader::CreateIdAttr(const TfToken& id) const {
    return uniformToken(mPrim, "info:id", id.GetText());
}

// The prefix keeps inputs and outputs apart, so a shader can have both "inputs:color" and
// "outputs:color".
UsdShadeInput UsdShadeShader::CreateInput(const TfToken& name, const SdfValueTypeName& type) const {
    return UsdShadeInput(mPrim.CreateAttribute(TfToken("inputs:" + name.GetString()), type, false));
}

UsdShadeOutput UsdShadeShader::CreateOutput(const TfToken& name, const SdfValueTypeName& type) const {
    return UsdShadeOutput(mPrim.CreateAttribute(TfToken("outputs:" + name.GetString()), type, false));
}

UsdShadeMaterial UsdShadeMaterial::Define(const UsdStageRefPtr& stage, const SdfPath& path) {
    return UsdShadeMaterial(stage->DefinePrim(path, TfToken("Material")));
}

// A surface shader's output is attached by calling ConnectToSource on the result.
UsdShadeOutput UsdShadeMaterial::CreateSurfaceOutput() const {
    return UsdShadeOutput(mPrim.CreateAttribute(TfToken("outputs:surface"), SdfValueTypeNames->Token, false));
}

bool UsdShadeMaterialBindingAPI::Bind(const UsdShadeMaterial& material) const {
    const UsdRelationship binding = mPrim.CreateRelationship(TfToken("material:binding"), false);
    // The API schema is applied only after the target is set, so a failed SetTargets doesn't mark
    // the prim as bound. If ApplyAPI fails, the target stays.
    return binding.SetTargets({material.GetPath()}) && mPrim.ApplyAPI(TfToken("MaterialBindingAPI"));
}

// Adds a child prim that lists some faces of this one, so that a material can be bound to just
// those. The indices are stored without a range check. An invalid prim gives an empty result,
// while an ill-formed name makes AppendChild throw.
UsdPrim UsdShadeMaterialBindingAPI::CreateMaterialBindSubset(const TfToken& name,
                                                             const VtArray<std::int32_t>& indices) const {
    UsdStage* stage = mPrim.GetStage();
    if (stage == nullptr || !mPrim.IsValid())
        return {};
    const UsdPrim subset = stage->DefinePrim(mPrim.GetPath().AppendChild(name), TfToken("GeomSubset"));
    uniformToken(subset, "elementType", "face");
    // The family name groups the subsets used for material binding; it must match the middle part
    // of the family type attribute below.
    uniformToken(subset, "familyName", "materialBind");
    subset.CreateAttribute(TfToken("indices"), SdfValueTypeNames->IntArray, false).Set(VtValue(indices));
    const TfToken familyType("subsetFamily:materialBind:familyType");
    // The family type lives on the parent and is shared by its subsets. The first call writes
    // "nonOverlapping"; later calls find the attribute and keep whatever it holds.
    if (!mPrim.GetAttribute(familyType).IsValid())
        uniformToken(mPrim, familyType.GetText(), "nonOverlapping");
    return subset;
}

} // namespace usdl
