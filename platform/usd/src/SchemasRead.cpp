// What the decoder reads of the schemas: primvars, mesh normals, shaders and their connections,
// material bindings, stage metadata.
#include "Composed.h"

#include "usdl/Diagnostics.h"
#include "usdl/Schemas.h"

#include <algorithm>

namespace usdl {

namespace {

// The colon is part of each prefix, so cutting off the prefix length leaves just the base name:
// "primvars:st" becomes "st".
constexpr const char* PRIMVARS = "primvars:";
constexpr const char* INPUTS = "inputs:";
constexpr const char* OUTPUTS = "outputs:";
// Bounds the walk in ComputeSurfaceSource, since connections authored in a loop would otherwise be
// followed forever. Reaching the bound gives an empty shader.
constexpr int MAX_CONNECTION_HOPS = 64;

// With a start position of 0, rfind can match at index 0 alone, so the rest of the text is not
// searched.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The size test has to come first: without it the unsigned subtraction would wrap for a text
// shorter than the suffix.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An invalid prim and the stage's root both give an empty attribute, so the lookups built on this
// need to test just the result.
UsdAttribute attributeOf(const UsdPrim& prim, const std::string& name) {
    if (!prim.IsValid() || prim.IsPseudoRoot())
        return {};
    return prim.GetAttribute(TfToken(name));
}

// The value may be held as a token or as a string, and both are accepted. A missing key or a value
// of another type gives the fallback.
TfToken tokenMetadata(const UsdAttribute& attribute, const char* key, const char* fallback) {
    VtValue value;
    if (attribute.GetMetadata(key, &value)) {
        if (value.IsHolding<TfToken>())
            return value.Get<TfToken>();
        if (value.IsHolding<std::string>())
            return TfToken(value.Get<std::string>());
    }
    return TfToken(fallback);
}

// The first connection of an attribute: its prim and property name.
bool connectedSource(const UsdAttribute& attribute, UsdShadeConnectableAPI* source, TfToken* sourceName,
                     UsdShadeAttributeType* sourceType) {
    // GetConnections can return true with an empty list, hence the separate test. The first
    // connection alone decides: if it is not a property path the call fails, even when later ones
    // are.
    std::vector<SdfPath> sources;
    if (!attribute.GetConnections(&sources) || sources.empty() || !sources.front().IsPropertyPath())
        return false;
    const SdfPath& path = sources.front();
    // The source prim must exist on the stage, but its property is not looked up here. A caller
    // that goes on to read the property has to test it.
    const UsdPrim prim = attribute.GetStage()->GetPrimAtPath(path.GetPrimPath());
    if (!prim.IsValid())
        return false;
    // A target of "/Mat/Tex.outputs:rgb" gives the prim /Mat/Tex, the name "rgb" and the type
    // Output. A name with neither prefix is passed on whole, with the type Invalid.
    const std::string name = path.GetName();
    UsdShadeAttributeType type = UsdShadeAttributeType::Invalid;
    std::string base = name;
    if (startsWith(name, OUTPUTS)) {
        type = UsdShadeAttributeType::Output;
        base = name.substr(std::char_traits<char>::length(OUTPUTS));
    } else if (startsWith(name, INPUTS)) {
        type = UsdShadeAttributeType::Input;
        base = name.substr(std::char_traits<char>::length(INPUTS));
    }
    // Each result pointer may be null, which lets HasConnectedSource ask for the answer alone.
    // Nothing is written unless the call succeeds.
    if (source != nullptr)
        *source = UsdShadeConnectableAPI(prim);
    if (sourceName != nullptr)
        *sourceName = TfToken(base);
    if (sourceType != nullptr)
        *sourceType = type;
    return true;
}

// Takes the name without its prefix: "file" is looked up as "inputs:file". A missing attribute
// gives a default-constructed input.
UsdShadeInput inputOf(const UsdPrim& prim, const TfToken& name) {
    const UsdAttribute attribute = attributeOf(prim, INPUTS + name.GetString());
    return attribute.IsValid() ? UsdShadeInput(attribute) : UsdShadeInput();
}

// The name may carry a namespace of its own, so "ctx:surface" is looked up as
// "outputs:ctx:surface". GetSurfaceOutput relies on this.
UsdShadeOutput outputOf(const UsdPrim& prim, const TfToken& name) {
    const UsdAttribute attribute = attributeOf(prim, OUTPUTS + name.GetString());
    return attribute.IsValid() ? UsdShadeOutput(attribute) : UsdShadeOutput();
}

} // namespace

// The bare prefix is no primvar, so something must follow it. Names ending in ":indices" are left
// out because they hold the index array of another primvar: "primvars:st:indices" belongs to
// "primvars:st".
bool UsdGeomPrimvar::IsPrimvar() const {
    const std::string name = mAttribute.GetPath().GetName();
    return mAttribute.IsValid() && startsWith(name, PRIMVARS) &&
           name.size() > std::char_traits<char>::length(PRIMVARS) && !endsWith(name, ":indices");
}

// Only the first prefix is cut, so inner namespaces stay: "primvars:skel:weights" gives
// "skel:weights". A name without the prefix gives an empty token.
TfToken UsdGeomPrimvar::GetPrimvarName() const {
    const std::string name = mAttribute.GetPath().GetName();
    return startsWith(name, PRIMVARS) ? TfToken(name.substr(std::char_traits<char>::length(PRIMVARS))) : TfToken();
}

// The indices live in a sibling attribute named after the primvar plus ":indices". False means
// that this is no primvar, or that the sibling is absent or has no readable value.
bool UsdGeomPrimvar::GetIndices(VtArray<std::int32_t>* indices, UsdTimeCode time) const {
    if (!IsPrimvar())
        return false;
    // The attribute holds its stage and path but no prim, so the prim is built again from them to
    // reach the sibling.
    const UsdPrim prim(mAttribute.GetStage(), mAttribute.GetPath().GetPrimPath());
    return prim.GetAttribute(TfToken(mAttribute.GetPath().GetName() + ":indices")).Get(indices, time);
}

// Reads the whole index array to get the answer, so code that needs the indices anyway should call
// GetIndices once and test its result.
bool UsdGeomPrimvar::IsIndexed() const {
    VtArray<std::int32_t> indices;
    return GetIndices(&indices);
}

// Falls back to "constant" when nothing is authored; HasAuthoredInterpolation tells the two cases
// apart.
TfToken UsdGeomPrimvar::GetInterpolation() const {
    return tokenMetadata(mAttribute, "interpolation", "constant");
}

bool UsdGeomPrimvar::HasAuthoredInterpolation() const {
    // A null value pointer turns the metadata read into a test for the key, without a copy and
    // whatever type the value has.
    return mAttribute.GetMetadata("interpolation", nullptr);
}

int UsdGeomPrimvar::GetElementSize() const {
    VtValue value;
    if (mAttribute.GetMetadata("elementSize", &value)) {
        if (value.IsHolding<std::int32_t>())
            return value.Get<std::int32_t>();
        // Clamped before narrowing, so that a large value cannot wrap in the cast: 5000000000
        // becomes 1073741824 (1 << 30), and -3 becomes 0. A 32-bit value is returned as it is.
        if (value.IsHolding<std::int64_t>())
            return static_cast<int>(std::clamp<std::int64_t>(value.Get<std::int64_t>(), 0, 1 << 30));
    }
    // One value per element is the answer when the metadata is absent or not one of the two
    // integer types.
    return 1;
}

UsdGeomPrimvar UsdGeomPrimvarsAPI::GetPrimvar(const TfToken& name) const {
    // Both forms of the name are accepted: "st" and "primvars:st" reach the same attribute.
    const std::string full = startsWith(name.GetString(), PRIMVARS) ? name.GetString() : PRIMVARS + name.GetString();
    // A std::invalid_argument raised while looking up or wrapping the attribute becomes an empty
    // primvar, so an unusable name looks the same to the caller as a missing one.
    try {
        return UsdGeomPrimvar(attributeOf(mPrim, full));
    } catch (const std::invalid_argument&) {
        return UsdGeomPrimvar();
    }
}

std::vector<UsdGeomPrimvar> UsdGeomPrimvarsAPI::GetPrimvars() const {
    std::vector<UsdGeomPrimvar> primvars;
    // Each attribute is wrapped first and then filtered by IsPrimvar, which also drops the
    // ":indices" siblings. The order is that of GetAttributes.
    for (const UsdAttribute& attribute : mPrim.GetAttributes())
        if (UsdGeomPrimvar primvar(attribute); primvar.IsPrimvar())
            primvars.push_back(primvar);
    return primvars;
}

// The fallback here is "vertex", while a primvar without authored interpolation reads as
// "constant".
TfToken UsdGeomMesh::GetNormalsInterpolation() const {
    return tokenMetadata(GetNormalsAttr(), "interpolation", "vertex");
}

bool UsdShadeOutput::IsOutput(const UsdAttribute& attribute) {
    return attribute.IsValid() && startsWith(attribute.GetPath().GetName(), OUTPUTS);
}

TfToken UsdShadeOutput::GetBaseName() const {
    return TfToken(mAttribute.GetPath().GetName().substr(std::char_traits<char>::length(OUTPUTS)));
}

bool UsdShadeOutput::GetConnectedSource(UsdShadeConnectableAPI* source, TfToken* sourceName,
                                        UsdShadeAttributeType* sourceType) const {
    return connectedSource(mAttribute, source, sourceName, sourceType);
}

bool UsdShadeOutput::HasConnectedSource() const {
    return GetConnectedSource(nullptr, nullptr, nullptr);
}

bool UsdShadeInput::IsInput(const UsdAttribute& attribute) {
    return attribute.IsValid() && startsWith(attribute.GetPath().GetName(), INPUTS);
}

TfToken UsdShadeInput::GetBaseName() const {
    const std::string name = mAttribute.GetPath().GetName();
    // The prefix test keeps substr from cutting into a name that is not an input; such a name
    // gives an empty token.
    return startsWith(name, INPUTS) ? TfToken(name.substr(std::char_traits<char>::length(INPUTS))) : TfToken();
}

bool UsdShadeInput::GetConnectedSource(UsdShadeConnectableAPI* source, TfToken* sourceName,
                                       UsdShadeAttributeType* sourceType) const {
    return connectedSource(mAttribute, source, sourceName, sourceType);
}

bool UsdShadeInput::HasConnectedSource() const {
    return GetConnectedSource(nullptr, nullptr, nullptr);
}

bool UsdShadeShader::GetShaderId(TfToken* id) const {
    return GetIdAttr().Get(id);
}

UsdShadeInput UsdShadeShader::GetInput(const TfToken& name) const {
    return inputOf(mPrim, name);
}

UsdShadeOutput UsdShadeShader::GetOutput(const TfToken& name) const {
    return outputOf(mPrim, name);
}

std::vector<UsdShadeInput> UsdShadeShader::GetInputs() const {
    std::vector<UsdShadeInput> inputs;
    for (const UsdAttribute& attribute : mPrim.GetAttributes())
        if (UsdShadeInput::IsInput(attribute))
            inputs.emplace_back(attribute);
    return inputs;
}

UsdShadeInput UsdShadeNodeGraph::GetInput(const TfToken& name) const {
    return inputOf(mPrim, name);
}

UsdShadeOutput UsdShadeNodeGraph::GetOutput(const TfToken& name) const {
    return outputOf(mPrim, name);
}

UsdShadeInput UsdShadeConnectableAPI::GetInput(const TfToken& name) const {
    return inputOf(mPrim, name);
}

UsdShadeOutput UsdShadeConnectableAPI::GetOutput(const TfToken& name) const {
    return outputOf(mPrim, name);
}

UsdShadeInput UsdShadeMaterial::GetInput(const TfToken& name) const {
    return inputOf(mPrim, name);
}

UsdShadeOutput UsdShadeMaterial::GetSurfaceOutput(const TfToken& renderContext) const {
    // An empty context gives "outputs:surface", and a context "ctx" gives "outputs:ctx:surface".
    // There is no fallback from a named context to the plain output; the caller has to ask again
    // with an empty one.
    return outputOf(mPrim, TfToken(renderContext.IsEmpty() ? "surface" : renderContext.GetString() + ":surface"));
}

// Finds the shader behind the material's surface output. The result pointers may be null and are
// written only when a shader is found, so a caller should set its variables beforehand or test the
// returned shader.
UsdShadeShader UsdShadeMaterial::ComputeSurfaceSource(const TfToken& renderContext, TfToken* sourceName,
                                                      UsdShadeAttributeType* sourceType) const {
    UsdShadeOutput output = GetSurfaceOutput(renderContext);
    UsdAttribute attribute = output.GetAttr();
    // Through node-graph outputs (and inputs) to the shader that produces the value.
    for (int hop = 0; hop < MAX_CONNECTION_HOPS && attribute.IsValid(); ++hop) {
        // One hop per pass. For a material output connected to /Mat/Graph.outputs:out, which is
        // connected to /Mat/Graph/Surf.outputs:surface, the first pass moves on to the graph's
        // output and the second returns the shader Surf.
        UsdShadeConnectableAPI source;
        TfToken name;
        UsdShadeAttributeType type = UsdShadeAttributeType::Invalid;
        if (!connectedSource(attribute, &source, &name, &type))
            return UsdShadeShader();
        // Arriving at a shader is not enough: the connection must end at one of its outputs. If it
        // ends at a shader's input, the walk goes on from that input.
        if (source.IsShader() && type == UsdShadeAttributeType::Output) {
            if (sourceName != nullptr)
                *sourceName = name;
            if (sourceType != nullptr)
                *sourceType = type;
            return UsdShadeShader(source.GetPrim());
        }
        // If the source has no such property the attribute becomes invalid, and the loop condition
        // ends the walk with an empty shader.
        attribute =
            type == UsdShadeAttributeType::Output ? source.GetOutput(name).GetAttr() : source.GetInput(name).GetAttr();
    }
    return UsdShadeShader();
}

namespace {

// The prim's direct allPurpose binding: the material's path and whether it is stronger than
// descendants; an empty path when there is none. Collection bindings are reported once.
std::pair<SdfPath, bool> directBinding(const UsdPrim& prim) {
    std::pair<SdfPath, bool> result;
    const ComposedPrim* composed = prim.composed();
    if (composed == nullptr)
        return result;
    bool collection = false;
    // Every property name is checked because a collection binding has a name of its own after this
    // prefix.
    for (const auto& [name, property] : composed->properties)
        if (!property.isAttribute && startsWith(name, "material:binding:collection"))
            collection = true;
    if (collection) {
        // The set of reported paths belongs to the stage and is guarded by its mutex, so
        // concurrent queries warn once per prim path between them. The lock is released before the
        // warning is posted, which keeps the diagnostic manager's work outside it.
        const ComposedStage& stage = *prim.GetStage()->composed();
        bool first = false;
        {
            const std::lock_guard<std::mutex> lock(stage.reportedMutex);
            // insert returns true in its second member just for a path that was not in the set
            // yet.
            first = stage.reportedBindings.insert(prim.GetPath()).second;
        }
        if (first)
            TfDiagnosticMgr::GetInstance().PostWarning("USD collection material binding not supported at " +
                                                       prim.GetPath().GetString());
    }
    const UsdRelationship binding = prim.GetRelationship(TfToken("material:binding"));
    std::vector<SdfPath> targets;
    // Only the first target counts, and it must be a prim path; otherwise the prim is treated as
    // having no binding.
    if (!binding.IsValid() || !binding.GetTargets(&targets) || targets.empty() || !targets.front().IsPrimPath())
        return result;
    result.first = targets.front();
    VtValue strength;
    // The strength may be stored as a token or as a string. Without the metadata, or with another
    // value, the binding counts as the weaker kind.
    if (binding.GetMetadata("bindMaterialAs", &strength))
        result.second =
            (strength.IsHolding<TfToken>() && strength.Get<TfToken>().GetString() == "strongerThanDescendants") ||
            (strength.IsHolding<std::string>() && strength.Get<std::string>() == "strongerThanDescendants");
    return result;
}

} // namespace

UsdShadeMaterial UsdShadeMaterialBindingAPI::ComputeBoundMaterial(BindingsCache* bindingsCache, CollectionQueryCache*,
                                                                  const TfToken& materialPurpose,
                                                                  UsdRelationship* bindingRel) const {
    // An empty purpose and "allPurpose" are the ones resolved here. For another purpose the answer
    // is an empty material, without a fallback to the general binding.
    if (!materialPurpose.IsEmpty() && materialPurpose.GetString() != "allPurpose")
        return UsdShadeMaterial();
    UsdStage* stage = mPrim.GetStage();
    SdfPath bound;
    SdfPath boundBy;
    // Goes from the prim up to its topmost ancestor and stops before the stage's root. It does not
    // stop at the first binding, because an ancestor further up may hold a stronger one.
    for (UsdPrim prim = mPrim; prim.IsValid() && !prim.IsPseudoRoot(); prim = prim.GetParent()) {
        std::pair<SdfPath, bool> direct;
        // The cache keeps empty results too, so ancestors shared by many prims are examined once.
        // Its keys are paths without a stage, so one cache must not be used for two stages.
        if (bindingsCache != nullptr) {
            const auto it = bindingsCache->direct.find(prim.GetPath());
            if (it != bindingsCache->direct.end()) {
                direct = it->second;
            } else {
                direct = directBinding(prim);
                bindingsCache->direct.emplace(prim.GetPath(), direct);
            }
        } else {
            direct = directBinding(prim);
        }
        // A binding whose target is missing or is no material is passed over, so it does not hide
        // a usable one on an ancestor.
        if (direct.first.IsEmpty() || !UsdShadeMaterial(stage->GetPrimAtPath(direct.first)))
            continue;
        // The nearest binding wins unless an ancestor's is marked stronger, and among stronger
        // ones the topmost wins. With M1 bound strongly on /A and M2 plainly on /A/B, a query for
        // /A/B/C first takes M2 and then replaces it with M1.
        if (bound.IsEmpty() || direct.second) {
            bound = direct.first;
            boundBy = prim.GetPath();
        }
    }
    if (bound.IsEmpty())
        return UsdShadeMaterial();
    // Hands back the relationship of the prim that supplied the material, which may be an
    // ancestor. It is left untouched when no material is found.
    if (bindingRel != nullptr)
        *bindingRel = UsdPrim(stage, boundBy).GetRelationship(TfToken("material:binding"));
    return UsdShadeMaterial(stage->GetPrimAtPath(bound));
}

UsdShadeMaterial UsdShadeMaterialBindingAPI::ComputeBoundMaterial(const TfToken& materialPurpose,
                                                                  UsdRelationship* bindingRel) const {
    // The caches last for this one call. Code that resolves many prims gains from calling the
    // other overload with a cache of its own.
    BindingsCache bindings;
    CollectionQueryCache collections;
    return ComputeBoundMaterial(&bindings, &collections, materialPurpose, bindingRel);
}

std::vector<UsdGeomSubset> UsdShadeMaterialBindingAPI::GetMaterialBindSubsets() const {
    std::vector<UsdGeomSubset> subsets;
    for (const UsdPrim& child : mPrim.GetChildren()) {
        TfToken family;
        // The prim's direct children alone are looked at, and a subset without a readable
        // familyName is skipped.
        if (child.IsA<UsdGeomSubset>() && child.GetAttribute(TfToken("familyName")).Get(&family) &&
            family.GetString() == "materialBind")
            subsets.emplace_back(child);
    }
    return subsets;
}

// A null stage, a missing value and an empty token all read as "Y", so the result is never empty.
TfToken UsdGeomGetStageUpAxis(const UsdStageRefPtr& stage) {
    if (stage == nullptr)
        return TfToken("Y");
    const std::optional<TfToken>& axis = stage->GetRootLayer()->data().upAxis;
    return axis && !axis->IsEmpty() ? *axis : TfToken("Y");
}

// Falls back to 0.01, that is one unit per centimetre, for a null stage or when nothing is
// authored. An authored value is returned without a range check.
double UsdGeomGetStageMetersPerUnit(const UsdStageRefPtr& stage) {
    if (stage == nullptr)
        return 0.01;
    const std::optional<double>& meters = stage->GetRootLayer()->data().metersPerUnit;
    return meters ? *meters : 0.01;
}

} // namespace usdl
