#pragma once

// The schema operations the encoder authors, over prims of a stage: transforms, meshes with
// primvars and material-bind subsets, materials, shaders with inputs and outputs, and bindings;
// and what the decoder reads of them (SchemasRead.cpp). `schemaTypeName` is the prim type
// `UsdPrim::IsA` compares.

#include "usdl/Stage.h"

#include <string>
#include <unordered_map>

namespace usdl {

class UsdGeomSubset;
class UsdShadeConnectableAPI;

enum class UsdShadeAttributeType { Invalid, Input, Output };

// One transform operation: its attribute.
class UsdGeomXformOp {
public:
    explicit UsdGeomXformOp(UsdAttribute attribute) : mAttribute(std::move(attribute)) {}
    bool IsValid() const { return mAttribute.IsValid(); }
    explicit operator bool() const { return IsValid(); }
    bool Set(const GfMatrix4d& matrix) const { return mAttribute.Set(VtValue(matrix)); }
    const UsdAttribute& GetAttr() const { return mAttribute; }

private:
    UsdAttribute mAttribute;
};

// "xformOp:transform" and its order.
class UsdGeomXformable {
public:
    explicit UsdGeomXformable(UsdPrim prim) : mPrim(std::move(prim)) {}
    explicit operator bool() const { return mPrim.IsValid(); }
    UsdAttribute GetXformOpOrderAttr() const { return mPrim.GetAttribute(TfToken("xformOpOrder")); }
    // The matrix op (matrix4d xformOp:transform), with xformOpOrder = ["xformOp:transform"]; an
    // invalid op when the prim is gone.
    UsdGeomXformOp MakeMatrixXform() const;
    const UsdPrim& GetPrim() const { return mPrim; }

private:
    UsdPrim mPrim;
};

class UsdGeomXform : public UsdGeomXformable {
public:
    using UsdGeomXformable::UsdGeomXformable;
    static constexpr const char* schemaTypeName = "Xform";
    static UsdGeomXform Define(const UsdStageRefPtr& stage, const SdfPath& path);
};

class UsdGeomPrimvar {
public:
    UsdGeomPrimvar() = default;
    explicit UsdGeomPrimvar(UsdAttribute attribute) : mAttribute(std::move(attribute)) {}
    const UsdAttribute& GetAttr() const { return mAttribute; }
    bool Set(const VtValue& value) const { return mAttribute.Set(value); }
    bool Set(VtValue&& value) const { return mAttribute.Set(std::move(value)); }
    // int[] primvars:<name>:indices.
    bool SetIndices(const VtArray<std::int32_t>& indices) const;

    // A valid attribute named "primvars:<name>" (not "...:indices").
    bool IsPrimvar() const;
    static bool IsPrimvar(const UsdAttribute& attribute) { return UsdGeomPrimvar(attribute).IsPrimvar(); }
    explicit operator bool() const { return IsPrimvar(); }
    TfToken GetPrimvarName() const;
    SdfValueTypeName GetTypeName() const { return mAttribute.GetTypeName(); }
    bool Get(VtValue* value, UsdTimeCode time = UsdTimeCode::Default()) const { return mAttribute.Get(value, time); }
    template <class T> bool Get(T* value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return mAttribute.Get(value, time);
    }
    bool HasAuthoredValue() const { return mAttribute.HasAuthoredValue(); }
    bool GetIndices(VtArray<std::int32_t>* indices, UsdTimeCode time = UsdTimeCode::Default()) const;
    bool IsIndexed() const;
    // "constant" when unauthored.
    TfToken GetInterpolation() const;
    bool HasAuthoredInterpolation() const;
    // 1 when unauthored.
    int GetElementSize() const;

private:
    UsdAttribute mAttribute;
};

class UsdGeomPrimvarsAPI {
public:
    explicit UsdGeomPrimvarsAPI(UsdPrim prim) : mPrim(std::move(prim)) {}
    // primvars:<name> of the type with its interpolation.
    UsdGeomPrimvar CreatePrimvar(const TfToken& name, const SdfValueTypeName& type, const TfToken& interpolation) const;
    // "primvars:<name>" ("primvars:" added when missing); not IsPrimvar when there is none.
    UsdGeomPrimvar GetPrimvar(const TfToken& name) const;
    bool HasPrimvar(const TfToken& name) const { return GetPrimvar(name).IsPrimvar(); }
    // Every primvar of the prim, by name.
    std::vector<UsdGeomPrimvar> GetPrimvars() const;

private:
    UsdPrim mPrim;
};

// A geometric prim: its display color and opacity.
class UsdGeomGprim : public UsdGeomXformable {
public:
    using UsdGeomXformable::UsdGeomXformable;
    UsdAttribute GetDisplayColorAttr() const { return GetPrim().GetAttribute(TfToken("primvars:displayColor")); }
    UsdAttribute GetDisplayOpacityAttr() const { return GetPrim().GetAttribute(TfToken("primvars:displayOpacity")); }
    UsdGeomPrimvar GetDisplayColorPrimvar() const { return UsdGeomPrimvar(GetDisplayColorAttr()); }
    UsdGeomPrimvar GetDisplayOpacityPrimvar() const { return UsdGeomPrimvar(GetDisplayOpacityAttr()); }
    UsdAttribute GetOrientationAttr() const { return GetPrim().GetAttribute(TfToken("orientation")); }
    UsdAttribute GetDoubleSidedAttr() const { return GetPrim().GetAttribute(TfToken("doubleSided")); }
};

class UsdGeomMesh : public UsdGeomGprim {
public:
    using UsdGeomGprim::UsdGeomGprim;
    static constexpr const char* schemaTypeName = "Mesh";
    static UsdGeomMesh Define(const UsdStageRefPtr& stage, const SdfPath& path);

    UsdAttribute CreateSubdivisionSchemeAttr() const; // uniform token
    UsdAttribute CreatePointsAttr() const;            // point3f[]
    UsdAttribute CreateNormalsAttr() const;           // normal3f[]
    bool SetNormalsInterpolation(const TfToken& interpolation) const;
    UsdAttribute CreateFaceVertexIndicesAttr() const; // int[]
    UsdAttribute CreateFaceVertexCountsAttr() const;  // int[]
    UsdAttribute CreateExtentAttr() const;            // float3[]

    UsdAttribute GetPointsAttr() const { return GetPrim().GetAttribute(TfToken("points")); }
    UsdAttribute GetNormalsAttr() const { return GetPrim().GetAttribute(TfToken("normals")); }
    UsdAttribute GetFaceVertexIndicesAttr() const { return GetPrim().GetAttribute(TfToken("faceVertexIndices")); }
    UsdAttribute GetFaceVertexCountsAttr() const { return GetPrim().GetAttribute(TfToken("faceVertexCounts")); }
    UsdAttribute GetSubdivisionSchemeAttr() const { return GetPrim().GetAttribute(TfToken("subdivisionScheme")); }
    // The normals' "interpolation"; "vertex" when unauthored.
    TfToken GetNormalsInterpolation() const;

    // True when every count is at least 3, the counts add up to the indices and every index is a
    // point; else false with the reason.
    static bool ValidateTopology(const VtArray<std::int32_t>& faceVertexIndices,
                                 const VtArray<std::int32_t>& faceVertexCounts, std::size_t numPoints,
                                 std::string* reason = nullptr);
};

class UsdShadeOutput {
public:
    UsdShadeOutput() = default;
    explicit UsdShadeOutput(UsdAttribute attribute) : mAttribute(std::move(attribute)) {}
    const UsdAttribute& GetAttr() const { return mAttribute; }
    bool IsValid() const { return mAttribute.IsValid(); }
    explicit operator bool() const { return IsValid(); }
    // .connect = <the source output>.
    bool ConnectToSource(const UsdShadeOutput& source) const;
    static bool IsOutput(const UsdAttribute& attribute);
    TfToken GetBaseName() const;
    bool GetConnectedSource(UsdShadeConnectableAPI* source, TfToken* sourceName,
                            UsdShadeAttributeType* sourceType) const;
    bool HasConnectedSource() const;

private:
    UsdAttribute mAttribute;
};

class UsdShadeInput {
public:
    UsdShadeInput() = default;
    explicit UsdShadeInput(UsdAttribute attribute) : mAttribute(std::move(attribute)) {}
    const UsdAttribute& GetAttr() const { return mAttribute; }
    bool Set(const VtValue& value) const { return mAttribute.Set(value); }
    // .connect = <prim.outputs:name>, the source output made with this input's type when missing.
    bool ConnectToSource(const UsdPrim& source, const TfToken& outputName) const;

    // A valid attribute named "inputs:<name>".
    static bool IsInput(const UsdAttribute& attribute);
    bool IsValid() const { return IsInput(mAttribute); }
    explicit operator bool() const { return IsValid(); }
    TfToken GetBaseName() const;
    SdfValueTypeName GetTypeName() const { return mAttribute.GetTypeName(); }
    bool Get(VtValue* value, UsdTimeCode time = UsdTimeCode::Default()) const { return mAttribute.Get(value, time); }
    template <class T> bool Get(T* value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return mAttribute.Get(value, time);
    }
    // The first connection's prim and output or input name; false when it has none (or its
    // source prim is not on the stage).
    bool GetConnectedSource(UsdShadeConnectableAPI* source, TfToken* sourceName,
                            UsdShadeAttributeType* sourceType) const;
    bool HasConnectedSource() const;

private:
    UsdAttribute mAttribute;
};

class UsdShadeShader {
public:
    UsdShadeShader() = default;
    explicit UsdShadeShader(UsdPrim prim) : mPrim(std::move(prim)) {}
    static constexpr const char* schemaTypeName = "Shader";
    explicit operator bool() const { return mPrim.IsA<UsdShadeShader>(); }
    UsdAttribute GetIdAttr() const { return mPrim.GetAttribute(TfToken("info:id")); }
    bool GetShaderId(TfToken* id) const;
    UsdShadeInput GetInput(const TfToken& name) const;
    UsdShadeOutput GetOutput(const TfToken& name) const;
    std::vector<UsdShadeInput> GetInputs() const;
    static UsdShadeShader Define(const UsdStageRefPtr& stage, const SdfPath& path);
    const UsdPrim& GetPrim() const { return mPrim; }
    UsdAttribute CreateIdAttr(const TfToken& id) const; // uniform token info:id
    UsdShadeInput CreateInput(const TfToken& name, const SdfValueTypeName& type) const;
    UsdShadeOutput CreateOutput(const TfToken& name, const SdfValueTypeName& type) const;

private:
    UsdPrim mPrim;
};

class UsdShadeMaterial {
public:
    UsdShadeMaterial() = default;
    explicit UsdShadeMaterial(UsdPrim prim) : mPrim(std::move(prim)) {}
    static constexpr const char* schemaTypeName = "Material";
    explicit operator bool() const { return mPrim.IsA<UsdShadeMaterial>(); }
    UsdShadeInput GetInput(const TfToken& name) const;
    // outputs:surface, or outputs:<context>:surface.
    UsdShadeOutput GetSurfaceOutput(const TfToken& renderContext = TfToken()) const;
    // The shader the surface output leads to, through node graphs; an invalid shader when none.
    UsdShadeShader ComputeSurfaceSource(const TfToken& renderContext = TfToken(), TfToken* sourceName = nullptr,
                                        UsdShadeAttributeType* sourceType = nullptr) const;
    static UsdShadeMaterial Define(const UsdStageRefPtr& stage, const SdfPath& path);
    const UsdPrim& GetPrim() const { return mPrim; }
    const SdfPath& GetPath() const { return mPrim.GetPath(); }
    UsdShadeOutput CreateSurfaceOutput() const; // token outputs:surface

private:
    UsdPrim mPrim;
};

class UsdShadeMaterialBindingAPI {
public:
    // Direct bindings found so far, by prim path; collection bindings are not read.
    struct BindingsCache {
        std::unordered_map<SdfPath, std::pair<SdfPath, bool>> direct; // material, strongerThanDescendants
    };
    struct CollectionQueryCache {};

    explicit UsdShadeMaterialBindingAPI(UsdPrim prim) : mPrim(std::move(prim)) {}
    // The material bound for the purpose (only allPurpose, the empty token, is read): the direct
    // "material:binding" of the prim or its nearest ancestor that has one, unless an ancestor's
    // binding is "strongerThanDescendants" (the one nearest the root wins). A collection binding
    // gives the warning "USD collection material binding not supported at <path>", once per prim.
    UsdShadeMaterial ComputeBoundMaterial(BindingsCache* bindingsCache, CollectionQueryCache* collectionQueryCache,
                                          const TfToken& materialPurpose = TfToken(),
                                          UsdRelationship* bindingRel = nullptr) const;
    UsdShadeMaterial ComputeBoundMaterial(const TfToken& materialPurpose = TfToken(),
                                          UsdRelationship* bindingRel = nullptr) const;
    // The GeomSubset children of the family "materialBind".
    std::vector<UsdGeomSubset> GetMaterialBindSubsets() const;
    // rel material:binding = <material>, and MaterialBindingAPI among the prim's API schemas.
    bool Bind(const UsdShadeMaterial& material) const;
    // A GeomSubset child of the name (elementType "face", familyName "materialBind", the
    // indices) and, when not set yet, the mesh's subsetFamily:materialBind:familyType
    // "nonOverlapping".
    UsdPrim CreateMaterialBindSubset(const TfToken& name, const VtArray<std::int32_t>& indices) const;

private:
    UsdPrim mPrim;
};

// A node graph: its inputs (a material is one too).
class UsdShadeNodeGraph {
public:
    UsdShadeNodeGraph() = default;
    explicit UsdShadeNodeGraph(UsdPrim prim) : mPrim(std::move(prim)) {}
    static constexpr const char* schemaTypeName = "NodeGraph";
    const UsdPrim& GetPrim() const { return mPrim; }
    UsdShadeInput GetInput(const TfToken& name) const;
    UsdShadeOutput GetOutput(const TfToken& name) const;

private:
    UsdPrim mPrim;
};

// A prim whose outputs and inputs connections name.
class UsdShadeConnectableAPI {
public:
    UsdShadeConnectableAPI() = default;
    explicit UsdShadeConnectableAPI(UsdPrim prim) : mPrim(std::move(prim)) {}
    const UsdPrim& GetPrim() const { return mPrim; }
    const SdfPath& GetPath() const { return mPrim.GetPath(); }
    explicit operator bool() const { return mPrim.IsValid(); }
    bool IsShader() const { return mPrim.IsA<UsdShadeShader>(); }
    bool IsNodeGraph() const { return mPrim.IsA<UsdShadeNodeGraph>() || mPrim.IsA<UsdShadeMaterial>(); }
    UsdShadeInput GetInput(const TfToken& name) const;
    UsdShadeOutput GetOutput(const TfToken& name) const;

private:
    UsdPrim mPrim;
};

class UsdGeomCube : public UsdGeomGprim {
public:
    using UsdGeomGprim::UsdGeomGprim;
    static constexpr const char* schemaTypeName = "Cube";
    // 2.0 when unauthored.
    UsdAttribute GetSizeAttr() const { return GetPrim().GetAttribute(TfToken("size")); }
};

class UsdGeomPointInstancer : public UsdGeomXformable {
public:
    using UsdGeomXformable::UsdGeomXformable;
    static constexpr const char* schemaTypeName = "PointInstancer";
    UsdAttribute GetProtoIndicesAttr() const { return GetPrim().GetAttribute(TfToken("protoIndices")); }
    UsdAttribute GetPositionsAttr() const { return GetPrim().GetAttribute(TfToken("positions")); }
    UsdAttribute GetOrientationsAttr() const { return GetPrim().GetAttribute(TfToken("orientations")); }
    UsdAttribute GetScalesAttr() const { return GetPrim().GetAttribute(TfToken("scales")); }
    UsdRelationship GetPrototypesRel() const { return GetPrim().GetRelationship(TfToken("prototypes")); }
};

class UsdGeomSubset {
public:
    UsdGeomSubset() = default;
    explicit UsdGeomSubset(UsdPrim prim) : mPrim(std::move(prim)) {}
    static constexpr const char* schemaTypeName = "GeomSubset";
    const UsdPrim& GetPrim() const { return mPrim; }
    const SdfPath& GetPath() const { return mPrim.GetPath(); }
    UsdAttribute GetElementTypeAttr() const { return mPrim.GetAttribute(TfToken("elementType")); }
    UsdAttribute GetIndicesAttr() const { return mPrim.GetAttribute(TfToken("indices")); }
    UsdAttribute GetFamilyNameAttr() const { return mPrim.GetAttribute(TfToken("familyName")); }

private:
    UsdPrim mPrim;
};

// "upAxis" of the root layer ("Y" when unauthored) and "metersPerUnit" (0.01 when unauthored).
TfToken UsdGeomGetStageUpAxis(const UsdStageRefPtr& stage);
double UsdGeomGetStageMetersPerUnit(const UsdStageRefPtr& stage);

} // namespace usdl
