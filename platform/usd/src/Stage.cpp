/*
 * Creates stages, edits their root layer and writes it to disk. A stage is either authored, with
 * its data in mRootLayer, or opened, with a composition in mComposed; the spec() lookups return
 * null for an opened one, and that is how the editing methods built on them refuse it. Prims,
 * attributes and relationships hold a stage and a path, and find their spec again on each call, so
 * they survive the growth of the vectors that hold the specs. Values and names are checked before
 * they are stored, and Save turns the layer into bytes and writes them over the file.
 */
#include "usdl/Stage.h"

#include "Composed.h"
#include "usdl/Diagnostics.h"
#include "usdl/TextFormat.h"
#include "usdl/UsdaWriter.h"
#include "usdl/UsdcWriter.h"
#include "util/base/LowerCaseASCII.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace usdl {

namespace {

// Values of text (strings, tokens, asset paths, dictionaries) may not be writable; numbers,
// vectors, matrices and their arrays always are, and are not formatted twice.
template <class T> struct HoldsNoText : std::is_arithmetic<T> {};
template <class T, std::size_t N> struct HoldsNoText<GfVec<T, N>> : std::true_type {};
template <std::size_t N> struct HoldsNoText<GfMatrixd<N>> : std::true_type {};
template <class T> struct HoldsNoText<GfQuat<T>> : std::true_type {};
template <> struct HoldsNoText<GfHalf> : std::true_type {};
template <> struct HoldsNoText<SdfTimeCode> : std::true_type {};
// An array follows its element type: an array of GfVec needs no check, while an array of strings
// does.
template <class T> struct HoldsNoText<std::vector<T>> : HoldsNoText<T> {};

// formatValue's refusals (a NUL in a string, a line break in an asset path, an empty value)
// before a value is stored.
void refuseUnwritable(const VtValue& value) {
    // The answer depends on the held type alone, so a large numeric array costs no walk over its
    // elements.
    const bool textFree =
        std::visit([](const auto& held) { return HoldsNoText<std::decay_t<decltype(held)>>::value; }, value.storage());
    if (!textFree)
        formatValue(value);
}

// ".usdc" and ".usd" layers are saved as crate files, others as USDA text.
std::string layerBytes(const std::string& path, const SdfLayerData& data) {
    // Lower-cased first, so "Scene.USDC" is also written as a crate file. A path without an
    // extension gets text.
    const std::string extension = util::toLowerASCII(std::filesystem::path(path).extension().string());
    return extension == ".usdc" || extension == ".usd" ? writeUsdc(data) : writeUsda(data);
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a failure of the last write, such as on a full disk, shows up
    // in the test below. A file that could not be opened is caught there too.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the layer \"" + path + "\"");
}

// Matches the name and the kind together: asking for an attribute does not find a relationship of
// the same name. The pointer goes into prim->properties and is invalid once that vector grows.
template <class Spec> Spec* findProperty(SdfPrimSpec* prim, const std::string& name) {
    if (prim == nullptr)
        return nullptr;
    for (SdfPropertySpec& property : prim->properties)
        if (auto* spec = std::get_if<Spec>(&property); spec != nullptr && spec->name == name)
            return spec;
    return nullptr;
}

void setEntry(MetadataList& list, const std::string& key, const VtValue& value) {
    // A key that exists keeps its place in the list and gets the new value; a new key goes to the
    // end. So keys stay unique and the written order stays stable.
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == key; });
    if (it != list.end())
        it->second = value;
    else
        list.emplace_back(key, value);
}

} // namespace

UsdStageRefPtr UsdStage::CreateNew(const std::string& path) {
    UsdStageRefPtr stage(new UsdStage);
    stage->mRootLayer.mRealPath = path;
    try {
        // The empty layer is written at once, so a path that cannot be written fails here and not
        // after the scene has been built. It also replaces a file already at that path.
        writeFile(path, layerBytes(path, stage->mRootLayer.mData));
    } catch (const std::runtime_error&) {
        throw std::runtime_error("cannot create the layer \"" + path + "\"");
    }
    return stage;
}

// Both arguments are checked before the layer is touched, so a call refused with an exception
// leaves no half-made chain of prims behind.
UsdPrim UsdStage::DefinePrim(const SdfPath& path, const TfToken& typeName) {
    if (!path.IsPrimPath())
        throw std::invalid_argument("not a prim path: " + (path.IsEmpty() ? std::string("(empty)") : path.GetString()));
    if (!typeName.IsEmpty() && !text::isIdentifier(typeName.GetString()))
        throw std::invalid_argument("invalid prim type: \"" + typeName.GetString() + "\"");
    // Collected from the leaf upwards and then walked in reverse: for /A/B/C the chain is /A/B/C,
    // /A/B, /A, and the loop below handles /A first.
    std::vector<SdfPath> chain;
    for (SdfPath p = path; !p.IsAbsoluteRootPath(); p = p.GetParentPath())
        chain.push_back(p);
    std::vector<SdfPrimSpec>* level = &mRootLayer.mData.rootPrims;
    SdfPrimSpec* spec = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string name = it->GetName();
        auto found = std::find_if(level->begin(), level->end(), [&](const SdfPrimSpec& p) { return p.name == name; });
        if (found == level->end()) {
            SdfPrimSpec created;
            created.name = name;
            level->push_back(std::move(created));
            // push_back may move the whole vector, so the iterator is taken again. For the same
            // reason a SdfPrimSpec pointer kept from before is not valid after a sibling has been
            // added.
            found = level->end() - 1;
        }
        spec = &*found;
        level = &spec->children;
    }
    // Only the last prim of the path becomes a DEF, also when it existed with another specifier.
    // Ancestors created on the way keep the default of SdfPrimSpec, and existing ones are not
    // changed.
    spec->specifier = SdfSpecifier::DEF;
    // An empty type name keeps the type of a prim that is already there.
    if (!typeName.IsEmpty())
        spec->typeName = typeName.GetString();
    return UsdPrim(this, path);
}

UsdPrim UsdStage::GetPrimAtPath(const SdfPath& path) {
    if (mComposed != nullptr)
        return mComposed->find(path) != nullptr ? UsdPrim(this, path) : UsdPrim();
    return mRootLayer.mData.findPrim(path) != nullptr ? UsdPrim(this, path) : UsdPrim();
}

SdfLayerHandle UsdStage::GetRootLayer() {
    return mComposed != nullptr ? mComposed->root : &mRootLayer;
}

std::string UsdStage::Save() {
    if (mComposed != nullptr)
        throw std::runtime_error("cannot save the opened stage of \"" + mComposed->root->GetRealPath() + "\"");
    // The bytes are complete before the file is opened for truncation, so an exception while
    // formatting leaves the previous file as it was. The same bytes are returned to the caller.
    std::string bytes = layerBytes(mRootLayer.mRealPath, mRootLayer.mData);
    writeFile(mRootLayer.mRealPath, bytes);
    return bytes;
}

// Looked up by path on each call because defining prims can move the specs in memory. Null means
// no stage, an opened stage or no such prim.
SdfPrimSpec* UsdPrim::spec() const {
    return mStage != nullptr && mStage->composed() == nullptr ? mStage->GetRootLayer()->data().findPrim(mPath)
                                                              : nullptr;
}

bool UsdPrim::IsValid() const {
    if (mStage != nullptr && mStage->composed() != nullptr)
        return composed() != nullptr;
    return spec() != nullptr;
}

// A malformed name throws, while a missing prim, an opened stage or an invalid type gives an empty
// attribute. Callers have to allow for both.
UsdAttribute UsdPrim::CreateAttribute(const TfToken& name, const SdfValueTypeName& type, bool custom,
                                      SdfVariability variability) const {
    if (!text::isPropertyName(name.GetString()))
        throw std::invalid_argument("invalid property name: \"" + name.GetString() + "\"");
    SdfPrimSpec* prim = spec();
    if (prim == nullptr || !type.IsValid())
        return {};
    // An attribute that exists is returned unchanged: its type, custom flag and variability are
    // not updated to the arguments.
    if (findProperty<SdfAttributeSpec>(prim, name.GetString()) == nullptr) {
        // Attributes and relationships share one set of names in a prim, so a relationship of this
        // name blocks the attribute.
        if (findProperty<SdfRelationshipSpec>(prim, name.GetString()) != nullptr)
            return {};
        SdfAttributeSpec attribute;
        attribute.name = name.GetString();
        attribute.typeName = type;
        attribute.custom = custom;
        attribute.variability = variability;
        prim->properties.emplace_back(std::move(attribute));
    }
    return UsdAttribute(mStage, mPath.AppendProperty(name));
}

UsdAttribute UsdPrim::GetAttribute(const TfToken& name) const {
    if (mStage != nullptr && mStage->composed() != nullptr) {
        const ComposedPrim* prim = composed();
        if (prim == nullptr || mPath.IsAbsoluteRootPath())
            return {};
        const auto it = prim->properties.find(name.GetString());
        // The composed map holds both kinds of property, hence the isAttribute test.
        return it != prim->properties.end() && it->second.isAttribute ? UsdAttribute(mStage, mPath.AppendProperty(name))
                                                                      : UsdAttribute();
    }
    if (!text::isPropertyName(name.GetString()) || findProperty<SdfAttributeSpec>(spec(), name.GetString()) == nullptr)
        return {};
    return UsdAttribute(mStage, mPath.AppendProperty(name));
}

UsdRelationship UsdPrim::CreateRelationship(const TfToken& name, bool custom) const {
    if (!text::isPropertyName(name.GetString()))
        throw std::invalid_argument("invalid property name: \"" + name.GetString() + "\"");
    SdfPrimSpec* prim = spec();
    // The counterpart of the check in CreateAttribute: an attribute of this name blocks the
    // relationship.
    if (prim == nullptr || findProperty<SdfAttributeSpec>(prim, name.GetString()) != nullptr)
        return {};
    if (findProperty<SdfRelationshipSpec>(prim, name.GetString()) == nullptr) {
        SdfRelationshipSpec relationship;
        relationship.name = name.GetString();
        relationship.custom = custom;
        prim->properties.emplace_back(std::move(relationship));
    }
    return UsdRelationship(mStage, mPath.AppendProperty(name));
}

bool UsdPrim::SetInstanceable(bool instanceable) const {
    SdfPrimSpec* prim = spec();
    if (prim == nullptr)
        return false;
    prim->instanceable = instanceable;
    return true;
}

bool UsdPrim::ApplyAPI(const TfToken& schema) const {
    SdfPrimSpec* prim = spec();
    if (prim == nullptr || !text::isIdentifier(schema.GetString()))
        return false;
    // Adds to the list that is in effect: the explicit one if the prim has such a list, else the
    // prepended one.
    std::vector<TfToken>& items =
        prim->apiSchemas.isExplicit ? prim->apiSchemas.explicitItems : prim->apiSchemas.prependedItems;
    // Applying a schema twice leaves one entry and still reports success.
    if (std::find(items.begin(), items.end(), schema) == items.end())
        items.push_back(schema);
    return true;
}

UsdReferences UsdPrim::GetReferences() const {
    return UsdReferences(*this);
}

bool UsdReferences::AddReference(const std::string& assetPath, const SdfPath& primPath,
                                 const SdfLayerOffset& offset) const {
    SdfPrimSpec* prim = mPrim.spec();
    // An empty prim path is allowed, but a property path or the root path is refused.
    if (prim == nullptr || (!primPath.IsEmpty() && !primPath.IsPrimPath()))
        return false;
    text::quoteAssetPath(assetPath); // refuses what the text cannot hold, before anything is stored
    prim->references.prependedItems.push_back({assetPath, primPath, offset});
    return true;
}

bool UsdModelAPI::SetKind(const TfToken& kind) const {
    SdfPrimSpec* prim = mPrim.spec();
    if (prim == nullptr)
        return false;
    prim->kind = kind;
    return true;
}

SdfAttributeSpec* UsdAttribute::spec() const {
    if (mStage == nullptr || mStage->composed() != nullptr || !mPath.IsPropertyPath())
        return nullptr;
    return findProperty<SdfAttributeSpec>(mStage->GetRootLayer()->data().findPrim(mPath.GetPrimPath()),
                                          mPath.GetName());
}

bool UsdAttribute::IsValid() const {
    if (mStage != nullptr && mStage->composed() != nullptr)
        return composed() != nullptr;
    return spec() != nullptr;
}

bool UsdAttribute::Set(const VtValue& value) const {
    // The copy is a temporary, so this call picks the overload that takes an rvalue and does not
    // call itself.
    return Set(VtValue(value));
}

bool UsdAttribute::Set(VtValue&& value) const {
    SdfAttributeSpec* attribute = spec();
    if (attribute == nullptr) {
        TfDiagnosticMgr::GetInstance().PostError("cannot set " + mPath.GetString() + ": no such attribute");
        return false;
    }
    // A block carries no type of its own, so it is accepted for an attribute of any type.
    if (!value.IsBlock() && !holdsType(value, attribute->typeName)) {
        TfDiagnosticMgr::GetInstance().PostError("cannot set " + mPath.GetString() + ": the value is not of type " +
                                                 attribute->typeName.GetAsToken());
        return false;
    }
    refuseUnwritable(value); // a string holding NUL is refused before anything is stored
    // Moved last, after every check has read the value, so a refused call keeps the earlier
    // default.
    attribute->defaultValue = std::move(value);
    return true;
}

bool UsdAttribute::SetMetadata(const std::string& key, const VtValue& value) const {
    // A malformed key throws, whereas a missing attribute or an opened stage just returns false.
    if (!text::isIdentifier(key))
        throw std::invalid_argument("invalid metadata key: \"" + key + "\"");
    SdfAttributeSpec* attribute = spec();
    if (attribute == nullptr)
        return false;
    refuseUnwritable(value);
    setEntry(attribute->metadata, key, value);
    return true;
}

SdfRelationshipSpec* UsdRelationship::spec() const {
    if (mStage == nullptr || mStage->composed() != nullptr || !mPath.IsPropertyPath())
        return nullptr;
    return findProperty<SdfRelationshipSpec>(mStage->GetRootLayer()->data().findPrim(mPath.GetPrimPath()),
                                             mPath.GetName());
}

bool UsdRelationship::IsValid() const {
    if (mStage != nullptr && mStage->composed() != nullptr)
        return composed() != nullptr;
    return spec() != nullptr;
}

bool UsdRelationship::SetTargets(const std::vector<SdfPath>& targets) const {
    SdfRelationshipSpec* relationship = spec();
    if (relationship == nullptr)
        return false;
    // The new list operation replaces the old one as a whole, including prepended items. An empty
    // vector is stored as an explicit empty list, which differs from having no targets authored.
    SdfListOp<SdfPath> op;
    op.isExplicit = true;
    op.explicitItems = targets;
    relationship->targets = std::move(op);
    return true;
}

bool UsdGeomSetStageMetersPerUnit(const UsdStageRefPtr& stage, double metersPerUnit) {
    if (!stage || stage->composed() != nullptr)
        return false;
    stage->GetRootLayer()->data().metersPerUnit = metersPerUnit;
    return true;
}

} // namespace usdl
