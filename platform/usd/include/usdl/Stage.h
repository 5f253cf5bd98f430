#pragma once

// Authoring a layer as the encoder does: a stage over one new root layer, prims defined by path,
// attributes, relationships, references, kind and instanceable, saved as USDA text. The objects
// are small handles (a stage and a path); they stay valid while the stage lives.

#include "usdl/Layer.h"

#include <filesystem>
#include <memory>
#include <string>

namespace usdl {

class UsdStage;
using UsdStageRefPtr = std::shared_ptr<UsdStage>;

// The root layer of a stage: its model and its file.
class SdfLayer {
public:
    const std::string& GetRealPath() const { return mRealPath; }
    SdfLayerData& data() { return mData; }
    const SdfLayerData& data() const { return mData; }

private:
    friend class UsdStage;
    std::string mRealPath;
    SdfLayerData mData;
};
using SdfLayerHandle = SdfLayer*;

class UsdAttribute {
public:
    UsdAttribute() = default;
    UsdAttribute(UsdStage* stage, SdfPath path) : mStage(stage), mPath(std::move(path)) {}
    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    const SdfPath& GetPath() const { return mPath; }
    UsdStage* GetStage() const { return mStage; }
    // False, and the layer unchanged, for a value of another type than the attribute's (or an
    // invalid attribute); a block (None) is taken by every attribute.
    bool Set(const VtValue& value) const;
    // A metadata entry of the attribute ("interpolation", "elementSize"); an entry of the same key
    // is replaced. std::invalid_argument for a key that is no identifier.
    bool SetMetadata(const std::string& key, const VtValue& value) const;
    SdfAttributeSpec* spec() const;

private:
    UsdStage* mStage = nullptr;
    SdfPath mPath;
};

class UsdRelationship {
public:
    UsdRelationship() = default;
    UsdRelationship(UsdStage* stage, SdfPath path) : mStage(stage), mPath(std::move(path)) {}
    bool IsValid() const;
    const SdfPath& GetPath() const { return mPath; }
    // The explicit target list.
    bool SetTargets(const std::vector<SdfPath>& targets) const;
    SdfRelationshipSpec* spec() const;

private:
    UsdStage* mStage = nullptr;
    SdfPath mPath;
};

class UsdReferences;

class UsdPrim {
public:
    UsdPrim() = default;
    UsdPrim(UsdStage* stage, SdfPath path) : mStage(stage), mPath(std::move(path)) {}
    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    const SdfPath& GetPath() const { return mPath; }
    TfToken GetName() const { return mPath.GetNameToken(); }
    UsdStage* GetStage() const { return mStage; }

    // The attribute of the name, made when missing (with its type, custom flag and variability),
    // else taken as it is. std::invalid_argument for a name that is no ":"-joined identifier;
    // nothing is stored then.
    UsdAttribute CreateAttribute(const TfToken& name, const SdfValueTypeName& type, bool custom = true,
                                 SdfVariability variability = SdfVariability::VARYING) const;
    UsdAttribute GetAttribute(const TfToken& name) const;
    UsdRelationship CreateRelationship(const TfToken& name, bool custom = true) const;
    bool SetInstanceable(bool instanceable) const;
    // The API schema at the back of the prepended list, once.
    bool ApplyAPI(const TfToken& schema) const;
    UsdReferences GetReferences() const;
    SdfPrimSpec* spec() const;

private:
    UsdStage* mStage = nullptr;
    SdfPath mPath;
};

class UsdReferences {
public:
    explicit UsdReferences(UsdPrim prim) : mPrim(std::move(prim)) {}
    // At the back of the prepended references.
    bool AddReference(const std::string& assetPath, const SdfPath& primPath = SdfPath(),
                      const SdfLayerOffset& offset = SdfLayerOffset()) const;

private:
    UsdPrim mPrim;
};

class UsdModelAPI {
public:
    explicit UsdModelAPI(UsdPrim prim) : mPrim(std::move(prim)) {}
    bool SetKind(const TfToken& kind) const;

private:
    UsdPrim mPrim;
};

class UsdStage {
public:
    // A stage over a new root layer at `path`, written at once as an empty layer. std::runtime_error
    // naming the path when the file cannot be created.
    static UsdStageRefPtr CreateNew(const std::string& path);

    // The prim at the absolute prim path, its missing ancestors as typeless "def" prims; an
    // existing prim becomes a "def" and takes a non-empty type. std::invalid_argument for a path
    // that is no prim path.
    UsdPrim DefinePrim(const SdfPath& path, const TfToken& typeName = TfToken());
    // An invalid prim when there is none.
    UsdPrim GetPrimAtPath(const SdfPath& path);
    SdfLayerHandle GetRootLayer() { return &mRootLayer; }
    // Writes the root layer as USDA text; std::runtime_error naming the path when it cannot.
    void Save();

private:
    UsdStage() = default;
    SdfLayer mRootLayer;
};

bool UsdGeomSetStageMetersPerUnit(const UsdStageRefPtr& stage, double metersPerUnit);

} // namespace usdl
