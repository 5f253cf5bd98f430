#pragma once

// The schema operations the encoder authors, over prims of a stage: transforms, meshes with
// primvars and material-bind subsets, materials, shaders with inputs and outputs, and bindings.

#include "usdl/Stage.h"

#include <string>

namespace usdl {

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
    static UsdGeomXform Define(const UsdStageRefPtr& stage, const SdfPath& path);
};

class UsdGeomPrimvar {
public:
    explicit UsdGeomPrimvar(UsdAttribute attribute) : mAttribute(std::move(attribute)) {}
    const UsdAttribute& GetAttr() const { return mAttribute; }
    bool Set(const VtValue& value) const { return mAttribute.Set(value); }
    // int[] primvars:<name>:indices.
    bool SetIndices(const VtArray<std::int32_t>& indices) const;

private:
    UsdAttribute mAttribute;
};

class UsdGeomPrimvarsAPI {
public:
    explicit UsdGeomPrimvarsAPI(UsdPrim prim) : mPrim(std::move(prim)) {}
    // primvars:<name> of the type with its interpolation.
    UsdGeomPrimvar CreatePrimvar(const TfToken& name, const SdfValueTypeName& type, const TfToken& interpolation) const;

private:
    UsdPrim mPrim;
};

class UsdGeomMesh : public UsdGeomXformable {
public:
    using UsdGeomXformable::UsdGeomXformable;
    static UsdGeomMesh Define(const UsdStageRefPtr& stage, const SdfPath& path);

    UsdAttribute CreateSubdivisionSchemeAttr() const; // uniform token
    UsdAttribute CreatePointsAttr() const;            // point3f[]
    UsdAttribute CreateNormalsAttr() const;           // normal3f[]
    bool SetNormalsInterpolation(const TfToken& interpolation) const;
    UsdAttribute CreateFaceVertexIndicesAttr() const; // int[]
    UsdAttribute CreateFaceVertexCountsAttr() const;  // int[]
    UsdAttribute CreateExtentAttr() const;            // float3[]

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
    // .connect = <the source output>.
    bool ConnectToSource(const UsdShadeOutput& source) const;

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

private:
    UsdAttribute mAttribute;
};

class UsdShadeShader {
public:
    explicit UsdShadeShader(UsdPrim prim) : mPrim(std::move(prim)) {}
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
    explicit UsdShadeMaterial(UsdPrim prim) : mPrim(std::move(prim)) {}
    static UsdShadeMaterial Define(const UsdStageRefPtr& stage, const SdfPath& path);
    const UsdPrim& GetPrim() const { return mPrim; }
    const SdfPath& GetPath() const { return mPrim.GetPath(); }
    UsdShadeOutput CreateSurfaceOutput() const; // token outputs:surface

private:
    UsdPrim mPrim;
};

class UsdShadeMaterialBindingAPI {
public:
    explicit UsdShadeMaterialBindingAPI(UsdPrim prim) : mPrim(std::move(prim)) {}
    // rel material:binding = <material>, and MaterialBindingAPI among the prim's API schemas.
    bool Bind(const UsdShadeMaterial& material) const;
    // A GeomSubset child of the name (elementType "face", familyName "materialBind", the
    // indices) and, when not set yet, the mesh's subsetFamily:materialBind:familyType
    // "nonOverlapping".
    UsdPrim CreateMaterialBindSubset(const TfToken& name, const VtArray<std::int32_t>& indices) const;

private:
    UsdPrim mPrim;
};

} // namespace usdl
