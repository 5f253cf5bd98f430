#pragma once

// Authoring a layer as the encoder does: a stage over one new root layer, prims defined by path,
// attributes, relationships, references, kind and instanceable, saved as USDA text. Reading: a
// stage opened from a root layer, composed (StageRead.cpp), whose prims and properties are
// queried read-only. The objects are small handles (a stage and a path); they stay valid while the
// stage lives.

#include "usdl/Layer.h"
#include "usdl/Resolver.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace usdl {

class UsdStage;
using UsdStageRefPtr = std::shared_ptr<UsdStage>;

class SdfFileFormat {
public:
    explicit SdfFileFormat(TfToken id) : mId(std::move(id)) {}
    // "usda", "usdc" or "usdz".
    const TfToken& GetFormatId() const { return mId; }

private:
    TfToken mId;
};

// A layer: its model and its file. A layer inside a package has the real path
// "package.usdz[member]".
class SdfLayer {
public:
    const std::string& GetRealPath() const { return mRealPath; }
    const std::string& GetIdentifier() const { return mIdentifier.empty() ? mRealPath : mIdentifier; }
    const std::string& GetRepositoryPath() const { return mRepositoryPath; }
    const SdfFileFormat* GetFileFormat() const { return &mFormat; }
    SdfLayerData& data() { return mData; }
    const SdfLayerData& data() const { return mData; }

private:
    friend class UsdStage;
    friend struct LayerOpener;
    std::string mRealPath;
    std::string mIdentifier;
    std::string mRepositoryPath;
    SdfFileFormat mFormat{TfToken("usda")};
    SdfLayerData mData;
};
using SdfLayerHandle = SdfLayer*;

// A prim spec of a prim's stack and its layer; dormant once the stage that opened the layer is
// gone. Reached with "." or "->".
class SdfPrimSpecHandle {
public:
    SdfPrimSpecHandle() = default;
    SdfPrimSpecHandle(std::weak_ptr<const SdfLayer> layer, const SdfPrimSpec* spec, std::string path)
        : mLayer(std::move(layer)), mSpec(spec), mPath(std::move(path)) {}
    const SdfPrimSpecHandle* operator->() const { return this; }
    bool IsDormant() const { return mSpec == nullptr || mLayer.expired(); }
    explicit operator bool() const { return !IsDormant(); }
    // Null when dormant.
    SdfLayerHandle GetLayer() const;
    const SdfPrimSpec* GetSpec() const { return IsDormant() ? nullptr : mSpec; }
    // Where the prim spec lies in its layer, variant selections as "{set=variant}".
    const std::string& GetPath() const { return mPath; }

private:
    std::weak_ptr<const SdfLayer> mLayer;
    const SdfPrimSpec* mSpec = nullptr;
    std::string mPath;
};
using SdfPrimSpecHandleVector = std::vector<SdfPrimSpecHandle>;

// The default time (the default values) or a time; EarliestTime takes the first time sample.
class UsdTimeCode {
public:
    constexpr UsdTimeCode() = default;
    constexpr explicit UsdTimeCode(double time) : mTime(time), mDefault(false) {}
    static constexpr UsdTimeCode Default() { return UsdTimeCode(); }
    static constexpr UsdTimeCode EarliestTime() { return UsdTimeCode(std::numeric_limits<double>::lowest()); }
    bool IsDefault() const { return mDefault; }
    bool IsEarliestTime() const { return !mDefault && mTime == std::numeric_limits<double>::lowest(); }
    double GetValue() const { return mTime; }

private:
    double mTime = 0.0;
    bool mDefault = true;
};

struct ComposedStage;
struct ComposedPrim;
struct ComposedProperty;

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
    bool Set(VtValue&& value) const;
    // A metadata entry of the attribute ("interpolation", "elementSize"); an entry of the same key
    // is replaced. std::invalid_argument for a key that is no identifier.
    bool SetMetadata(const std::string& key, const VtValue& value) const;
    SdfAttributeSpec* spec() const;

    // Reading (an opened stage; an authored stage reads its root layer).
    TfToken GetName() const { return mPath.GetNameToken(); }
    SdfValueTypeName GetTypeName() const;
    // The value at the time; false when none is authored (a value authored only as time samples
    // is not seen at the default time) and the schema gives no fallback, or the value is blocked.
    bool Get(VtValue* value, UsdTimeCode time = UsdTimeCode::Default()) const;
    template <class T> bool Get(T* value, UsdTimeCode time = UsdTimeCode::Default()) const {
        VtValue held;
        if (value == nullptr || !Get(&held, time) || !held.IsHolding<T>())
            return false;
        *value = held.Get<T>();
        return true;
    }
    bool HasAuthoredValue() const;
    // False for a schema attribute that no layer has an opinion of.
    bool IsAuthored() const;
    // The strongest opinion of the metadata entry.
    bool GetMetadata(const std::string& key, VtValue* value) const;
    // The composed connections, in the stage's namespace.
    bool GetConnections(std::vector<SdfPath>* sources) const;
    bool HasAuthoredConnections() const;
    const ComposedProperty* composed() const;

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
    TfToken GetName() const { return mPath.GetNameToken(); }
    // The composed targets, in the stage's namespace.
    bool GetTargets(std::vector<SdfPath>* targets) const;
    bool GetMetadata(const std::string& key, VtValue* value) const;
    const ComposedProperty* composed() const;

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
    // The prim's spec of the root layer of an authored stage; null on an opened stage.
    SdfPrimSpec* spec() const;

    // Reading.
    TfToken GetTypeName() const;
    // True when the prim's type is the schema's (`T::schemaTypeName`).
    template <class T> bool IsA() const { return IsValid() && GetTypeName().GetString() == T::schemaTypeName; }
    bool IsPseudoRoot() const { return mPath.IsAbsoluteRootPath(); }
    // Defined: a "def" or "class" opinion here and on every ancestor.
    bool IsDefined() const;
    bool IsActive() const;
    bool IsAbstract() const;
    bool IsLoaded() const { return IsValid(); }
    bool IsInstance() const;
    bool IsInstanceProxy() const;
    bool HasAuthoredInstanceable() const;
    UsdPrim GetParent() const;
    // Every composed child, in order.
    std::vector<UsdPrim> GetAllChildren() const;
    // The children of the default predicate (active, defined, loaded, not abstract).
    std::vector<UsdPrim> GetChildren() const;
    UsdRelationship GetRelationship(const TfToken& name) const;
    bool HasAttribute(const TfToken& name) const { return GetAttribute(name).IsValid(); }
    // Authored attributes and relationships, by name.
    std::vector<UsdAttribute> GetAttributes() const;
    std::vector<UsdRelationship> GetRelationships() const;
    // Strongest first.
    SdfPrimSpecHandleVector GetPrimStack() const;
    std::vector<TfToken> GetAppliedSchemas() const;
    bool GetKind(TfToken* kind) const;
    const ComposedPrim* composed() const;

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
    enum InitialLoadSet { LoadAll, LoadNone };

    // The composed stage of the root layer at the asset path, through the resolver (null: an
    // ArDefaultResolver of this open), each of whose calls carries the context; null after the
    // warning "USD layer could not be read: <identifier>: <reason>" when the root layer cannot be
    // found, read or parsed. Payloads are always loaded.
    static UsdStageRefPtr Open(const std::string& assetPath, const ArResolverContext& context = ArResolverContext(),
                               InitialLoadSet load = LoadAll, ArResolver* resolver = nullptr);
    // ".usd", ".usda", ".usdc", ".usdz", compared lower-cased.
    static bool IsSupportedFile(const std::string& path);

    // A stage over a new root layer at `path`, written at once as an empty layer. std::runtime_error
    // naming the path when the file cannot be created.
    static UsdStageRefPtr CreateNew(const std::string& path);

    // The prim at the absolute prim path, its missing ancestors as typeless "def" prims; an
    // existing prim becomes a "def" and takes a non-empty type. std::invalid_argument for a path
    // that is no prim path.
    UsdPrim DefinePrim(const SdfPath& path, const TfToken& typeName = TfToken());
    // An invalid prim when there is none.
    UsdPrim GetPrimAtPath(const SdfPath& path);
    SdfLayerHandle GetRootLayer();
    // Writes the root layer (crate for ".usdc" and ".usd", else USDA text) and answers the bytes
    // written; std::runtime_error naming the path when it cannot.
    std::string Save();

    UsdPrim GetPseudoRoot() { return UsdPrim(this, SdfPath::AbsoluteRootPath()); }
    UsdPrim GetDefaultPrim();
    // The composition of an opened stage; null for an authored one.
    const ComposedStage* composed() const { return mComposed.get(); }
    // What composing an opened stage warned of, in order: layers that could not be read (the arc
    // naming them is dropped), arcs dropped at a cycle or the depth limit, arcs not read. Empty
    // for an authored stage.
    std::vector<std::string> GetCompositionWarnings() const;

private:
    UsdStage() = default;
    SdfLayer mRootLayer;
    std::shared_ptr<ComposedStage> mComposed;
};

bool UsdGeomSetStageMetersPerUnit(const UsdStageRefPtr& stage, double metersPerUnit);

} // namespace usdl
