// Reading the prims and properties of a stage: an opened stage answers from its composition, an
// authored one from its root layer.
#include "Composed.h"

#include <algorithm>

namespace usdl {

SdfLayerHandle SdfPrimSpecHandle::GetLayer() const {
    // mLayer does not keep the layer alive, so a handle that outlives its layer gives null here.
    const std::shared_ptr<const SdfLayer> layer = mLayer.lock();
    return mSpec != nullptr && layer != nullptr ? const_cast<SdfLayer*>(layer.get()) : nullptr;
}

// Null for an authored stage as well as for a path missing from the composition. The methods below
// then turn to spec(), which is null for an opened stage, so the two sources are never mixed.
const ComposedPrim* UsdPrim::composed() const {
    return mStage != nullptr && mStage->composed() != nullptr ? mStage->composed()->find(mPath) : nullptr;
}

TfToken UsdPrim::GetTypeName() const {
    if (const ComposedPrim* prim = composed())
        return prim->typeName;
    const SdfPrimSpec* s = spec();
    return s != nullptr ? TfToken(s->typeName) : TfToken();
}

bool UsdPrim::IsDefined() const {
    if (const ComposedPrim* prim = composed())
        return prim->defined;
    const SdfPrimSpec* s = spec();
    // An OVER does not define a prim, but a CLASS does; GetChildren drops classes through
    // IsAbstract instead.
    return s != nullptr && s->specifier != SdfSpecifier::OVER;
}

bool UsdPrim::IsActive() const {
    if (const ComposedPrim* prim = composed())
        return prim->active;
    const SdfPrimSpec* s = spec();
    // A prim that exists without an authored active flag counts as active; a missing prim does
    // not.
    return s != nullptr && s->active.value_or(true);
}

bool UsdPrim::IsAbstract() const {
    if (const ComposedPrim* prim = composed())
        return prim->abstract;
    const SdfPrimSpec* s = spec();
    return s != nullptr && s->specifier == SdfSpecifier::CLASS;
}

// Instancing is decided by the composition, so a prim of an authored stage answers false even
// after SetInstanceable(true).
bool UsdPrim::IsInstance() const {
    const ComposedPrim* prim = composed();
    return prim != nullptr && prim->instance;
}

bool UsdPrim::IsInstanceProxy() const {
    const ComposedPrim* prim = composed();
    return prim != nullptr && prim->instanceProxy;
}

bool UsdPrim::HasAuthoredInstanceable() const {
    // Tests for an opinion and not for its value, so an authored false also counts.
    if (const ComposedPrim* prim = composed())
        return prim->instanceable.has_value();
    const SdfPrimSpec* s = spec();
    return s != nullptr && s->instanceable.has_value();
}

// The parent of a top-level prim is the root path, so a loop over parents has to test IsPseudoRoot
// to leave it out.
UsdPrim UsdPrim::GetParent() const {
    if (!IsValid() || mPath.IsAbsoluteRootPath())
        return {};
    return UsdPrim(mStage, mPath.GetParentPath());
}

std::vector<UsdPrim> UsdPrim::GetAllChildren() const {
    std::vector<UsdPrim> children;
    if (const ComposedPrim* prim = composed()) {
        // Composed children are stored as full paths, while a spec knows just its name, so the
        // branches below build the path from the parent's.
        for (const SdfPath& child : prim->children)
            children.emplace_back(mStage, child);
    } else if (const SdfPrimSpec* s = spec()) {
        for (const SdfPrimSpec& child : s->children)
            children.emplace_back(mStage, mPath.AppendChild(TfToken(child.name)));
    } else if (mStage != nullptr && mPath.IsAbsoluteRootPath()) {
        // Top-level prims are kept in a list of their own on the layer, which covers a root path
        // for which spec() finds nothing.
        for (const SdfPrimSpec& child : mStage->GetRootLayer()->data().rootPrims)
            children.emplace_back(mStage, mPath.AppendChild(TfToken(child.name)));
    }
    return children;
}

std::vector<UsdPrim> UsdPrim::GetChildren() const {
    std::vector<UsdPrim> children = GetAllChildren();
    // Keeps the children that are active, defined and not abstract, in their original order. Code
    // that has to see overs, classes or inactive prims needs GetAllChildren.
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](const UsdPrim& p) { return !p.IsActive() || !p.IsDefined() || p.IsAbstract(); }),
                   children.end());
    return children;
}

UsdRelationship UsdPrim::GetRelationship(const TfToken& name) const {
    if (const ComposedPrim* prim = composed()) {
        const auto it = prim->properties.find(name.GetString());
        // One map holds both kinds of property, so a name that belongs to an attribute gives an
        // empty relationship.
        if (mPath.IsAbsoluteRootPath() || it == prim->properties.end() || it->second.isAttribute)
            return {};
        return UsdRelationship(mStage, mPath.AppendProperty(name));
    }
    // A property can be appended only to a prim path, so for other paths an empty path is used,
    // which the validity test then rejects.
    const UsdRelationship relationship(mStage, mPath.IsPrimPath() ? mPath.AppendProperty(name) : SdfPath());
    return relationship.IsValid() ? relationship : UsdRelationship();
}

std::vector<UsdAttribute> UsdPrim::GetAttributes() const {
    std::vector<UsdAttribute> attributes;
    // Listed from the composed map and in its order. A prim of an authored stage has no such map
    // and gives an empty vector, though GetAttribute finds its attributes by name.
    if (const ComposedPrim* prim = composed(); prim != nullptr && !mPath.IsAbsoluteRootPath())
        for (const auto& [name, property] : prim->properties)
            if (property.isAttribute)
                attributes.emplace_back(mStage, mPath.AppendProperty(TfToken(name)));
    return attributes;
}

std::vector<UsdRelationship> UsdPrim::GetRelationships() const {
    std::vector<UsdRelationship> relationships;
    if (const ComposedPrim* prim = composed(); prim != nullptr && !mPath.IsAbsoluteRootPath())
        for (const auto& [name, property] : prim->properties)
            if (!property.isAttribute)
                relationships.emplace_back(mStage, mPath.AppendProperty(TfToken(name)));
    return relationships;
}

SdfPrimSpecHandleVector UsdPrim::GetPrimStack() const {
    const ComposedPrim* prim = composed();
    return prim != nullptr ? prim->primStack : SdfPrimSpecHandleVector();
}

std::vector<TfToken> UsdPrim::GetAppliedSchemas() const {
    const ComposedPrim* prim = composed();
    return prim != nullptr ? prim->apiSchemas : std::vector<TfToken>();
}

bool UsdPrim::GetKind(TfToken* kind) const {
    std::optional<TfToken> value;
    if (const ComposedPrim* prim = composed())
        value = prim->kind;
    else if (const SdfPrimSpec* s = spec())
        value = s->kind;
    // False also when the caller passes null, so this cannot be used as a plain test for a kind.
    if (!value || kind == nullptr)
        return false;
    *kind = *value;
    return true;
}

UsdPrim UsdStage::GetDefaultPrim() {
    const std::optional<TfToken>& name = GetRootLayer()->data().defaultPrim;
    if (!name || name->IsEmpty())
        return {};
    // The name comes from layer data and may not be usable as a path element. The exception from
    // AppendChild then becomes an empty prim, the same as a name that matches no prim.
    try {
        return GetPrimAtPath(SdfPath::AbsoluteRootPath().AppendChild(*name));
    } catch (const std::invalid_argument&) {
        return {};
    }
}

const ComposedProperty* UsdAttribute::composed() const {
    if (mStage == nullptr || mStage->composed() == nullptr || !mPath.IsPropertyPath())
        return nullptr;
    const ComposedPrim* prim = mStage->composed()->find(mPath.GetPrimPath());
    if (prim == nullptr)
        return nullptr;
    const auto it = prim->properties.find(mPath.GetName());
    // The pointer goes into the composition and stays usable no longer than that does. A
    // relationship of the same name gives null.
    return it != prim->properties.end() && it->second.isAttribute ? &it->second : nullptr;
}

SdfValueTypeName UsdAttribute::GetTypeName() const {
    if (const ComposedProperty* property = composed())
        return property->typeName;
    const SdfAttributeSpec* s = spec();
    return s != nullptr ? s->typeName : SdfValueTypeName();
}

bool UsdAttribute::Get(VtValue* value, UsdTimeCode time) const {
    std::optional<VtValue> found;
    if (const ComposedProperty* property = composed()) {
        // The default time reads the default value alone; samples are not consulted, even when
        // there is no default.
        if (time.IsDefault()) {
            found = property->defaultValue;
        } else if (!property->timeSamples.empty()) {
            // Held: the sample at or before the time, else the first.
            auto it = property->timeSamples.upper_bound(time.GetValue());
            // With samples at 1 and 5, time 3 finds 5 and steps back to 1, and time 9 finds the
            // end and steps back to 5. Time 0 finds the first sample, which has nothing before it,
            // so it is used as it is.
            found = it == property->timeSamples.begin() ? it->second : std::prev(it)->second;
        } else {
            // Without samples a numeric time uses timedDefault, which the composition keeps apart
            // from defaultValue.
            found = property->timedDefault;
        }
    } else if (const SdfAttributeSpec* s = spec()) {
        if (!time.IsDefault() && !s->timeSamples.empty())
            found = s->timeSamples.begin()->second;
        else if (s->defaultValue && !s->defaultValue->IsBlock())
            found = s->defaultValue;
    }
    // A block reads as no value. The caller's variable is not touched when the call fails, and a
    // null pointer fails even if there is a value.
    if (!found || found->IsBlock() || value == nullptr)
        return false;
    *value = std::move(*found);
    return true;
}

// A value that comes from a fallback is not authored. On an authored stage a stored block does
// count here, although Get returns false for it.
bool UsdAttribute::HasAuthoredValue() const {
    if (const ComposedProperty* property = composed())
        return !property->fallback && (property->defaultValue || !property->timeSamples.empty());
    const SdfAttributeSpec* s = spec();
    return s != nullptr && (s->defaultValue || !s->timeSamples.empty());
}

bool UsdAttribute::IsAuthored() const {
    if (const ComposedProperty* property = composed())
        return !property->fallback;
    return spec() != nullptr;
}

namespace {

// Returns the first entry with the key. A null value pointer asks just whether the key is there.
bool findEntry(const MetadataList& metadata, const std::string& key, VtValue* value) {
    const auto it = std::find_if(metadata.begin(), metadata.end(), [&](const auto& e) { return e.first == key; });
    if (it == metadata.end())
        return false;
    if (value != nullptr)
        *value = it->second;
    return true;
}

} // namespace

bool UsdAttribute::GetMetadata(const std::string& key, VtValue* value) const {
    if (const ComposedProperty* property = composed())
        return findEntry(property->metadata, key, value);
    const SdfAttributeSpec* s = spec();
    return s != nullptr && findEntry(s->metadata, key, value);
}

bool UsdAttribute::GetConnections(std::vector<SdfPath>* sources) const {
    if (const ComposedProperty* property = composed()) {
        // The list is copied even if the result is false, so a caller's earlier contents are lost
        // on an opened stage. On an authored stage the list is left alone.
        if (sources != nullptr)
            *sources = property->paths;
        return property->hasPaths;
    }
    return false;
}

bool UsdAttribute::HasAuthoredConnections() const {
    const ComposedProperty* property = composed();
    // hasPaths can be set with an empty list, so both are tested: an empty list of connections
    // does not count.
    return property != nullptr && property->hasPaths && !property->paths.empty();
}

const ComposedProperty* UsdRelationship::composed() const {
    if (mStage == nullptr || mStage->composed() == nullptr || !mPath.IsPropertyPath())
        return nullptr;
    const ComposedPrim* prim = mStage->composed()->find(mPath.GetPrimPath());
    if (prim == nullptr)
        return nullptr;
    const auto it = prim->properties.find(mPath.GetName());
    // The mirror image of the attribute lookup: an entry marked as an attribute is refused.
    return it != prim->properties.end() && !it->second.isAttribute ? &it->second : nullptr;
}

bool UsdRelationship::GetTargets(std::vector<SdfPath>* targets) const {
    if (const ComposedProperty* property = composed()) {
        if (targets != nullptr)
            *targets = property->paths;
        // True says that targets were given, not that there are some, so callers such as
        // directBinding test for an empty list as well.
        return property->hasPaths;
    }
    return false;
}

bool UsdRelationship::GetMetadata(const std::string& key, VtValue* value) const {
    // Answered from the composition alone; a relationship of an authored stage returns false.
    const ComposedProperty* property = composed();
    return property != nullptr && findEntry(property->metadata, key, value);
}

} // namespace usdl
