// The element model: what each element records.
#include "datasmith/DatasmithElements.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// Builds the element graph in memory: the factory allocates elements, and the methods here fill in
// material slots, expression connections and captured data. A material owns its expressions and
// one list of connections, in which expressions are referred to by index and the material's own
// inputs by the target -1. Inputs carry their owner and position, so Connect can record a link in
// the owner's list without changing the source expression. SetMaterial keeps its slots sorted by
// index with one entry per index, and a null material is stored as an empty name.
void IDatasmithMeshElement::SetMaterial(const TCHAR* material, int32_t slot) {
    auto at =
        std::lower_bound(mSlots.begin(), mSlots.end(), slot, [](const Slot& s, int32_t i) { return s.index < i; });
    // With slots 0 and 2 present, setting slot 1 finds slot 2 here and inserts in front of it,
    // which keeps the order that lower_bound relies on. Setting slot 2 again only replaces its
    // material.
    if (at != mSlots.end() && at->index == slot)
        at->material = material ? material : L"";
    else
        mSlots.insert(at, Slot{slot, material ? material : L""});
}

// The enumerator's value is the array index, so the names must stay in enumerator order and the
// input must lie in 0..5.
const char* materialInputName(EDatasmithMaterialInput input) {
    static constexpr const char* NAMES[] = {"BaseColor", "Metallic", "Roughness", "EmissiveColor", "Opacity", "Normal"};
    return NAMES[static_cast<int>(input)];
}

// An input holds at most one connection: connecting it again replaces the old one, while one
// source may feed several inputs.
void IDatasmithExpressionInput::Connect(IDatasmithMaterialExpression& source, int32_t outputIndex) {
    // The connection stores only the source's index, which has a meaning just within the material
    // that owns it.
    if (source.mOwner != mOwner)
        throw std::invalid_argument("IDatasmithExpressionInput::Connect: expression of another material");
    auto& connections = mOwner->mConnections;
    connections.erase(
        std::remove_if(connections.begin(), connections.end(),
                       [this](const auto& c) { return c.targetExpression == mTarget && c.targetInput == mInput; }),
        connections.end());
    connections.push_back({source.index(), outputIndex, mTarget, mInput});
}

// Inputs come into being on demand, and so do those before them: asking a new expression for
// position 2 creates 0, 1 and 2. A negative position gives nullptr. The vector holds pointers, so
// inputs handed out earlier stay where they are when it grows.
IDatasmithExpressionInput* IDatasmithMaterialExpression::GetInput(int32_t position) {
    if (position < 0)
        return nullptr;
    while (static_cast<int32_t>(mInputs.size()) <= position)
        mInputs.emplace_back(new IDatasmithExpressionInput(*mOwner, mIndex, static_cast<int32_t>(mInputs.size())));
    return mInputs[position].get();
}

IDatasmithUEPbrMaterialElement::IDatasmithUEPbrMaterialElement(const TCHAR* name)
    : IDatasmithBaseMaterialElement(name) {
    // The material's own inputs are made up front with the target -1. Their count and order must
    // match the table in materialInputName.
    for (int32_t input = 0; input < 6; ++input)
        mInputs.emplace_back(new IDatasmithExpressionInput(*this, -1, input));
}

// The valid kinds are 0 to 7 without 3, and this test must precede the cast to the enumeration.
// The returned pointer is not owning; the material keeps the expression.
IDatasmithMaterialExpression* IDatasmithUEPbrMaterialElement::AddMaterialExpression(int32_t kind) {
    if (kind < 0 || kind > 7 || kind == 3)
        throw std::invalid_argument("IDatasmithUEPbrMaterialElement::AddMaterialExpression: unknown kind " +
                                    std::to_string(kind));
    // The size before the append is the new expression's index, so the first gets 0. Connections
    // rely on this index being the position in mExpressions.
    mExpressions.emplace_back(new IDatasmithMaterialExpression(*this, static_cast<EDatasmithExpressionKind>(kind),
                                                               static_cast<int32_t>(mExpressions.size())));
    return mExpressions.back().get();
}

// Copies the bytes and replaces earlier data, so the caller may free its buffer afterwards. Size 0
// is valid even with a null pointer and leaves the data empty.
void IDatasmithBasePropertyCaptureElement::SetRecordedData(const uint8_t* data, int32_t size) {
    if (size < 0 || (size > 0 && !data))
        throw std::invalid_argument("IDatasmithPropertyCaptureElement::SetRecordedData: no data");
    mData.assign(data, data + size);
}

// Like the other factory methods, this only allocates: each call returns a new element under
// shared ownership, attached to no scene or parent.
TSharedRef<IDatasmithScene> FDatasmithSceneFactory::CreateScene(const TCHAR* name) {
    return std::make_shared<IDatasmithScene>(name);
}
TSharedRef<IDatasmithActorElement> FDatasmithSceneFactory::CreateActor(const TCHAR* name) {
    return std::make_shared<IDatasmithActorElement>(name);
}
TSharedRef<IDatasmithMeshActorElement> FDatasmithSceneFactory::CreateMeshActor(const TCHAR* name) {
    return std::make_shared<IDatasmithMeshActorElement>(name);
}
TSharedRef<IDatasmithHierarchicalInstancedStaticMeshActorElement>
FDatasmithSceneFactory::CreateHierarchicalInstanceStaticMeshActor(const TCHAR* name) {
    return std::make_shared<IDatasmithHierarchicalInstancedStaticMeshActorElement>(name);
}
TSharedRef<IDatasmithLandscapeElement> FDatasmithSceneFactory::CreateLandscape(const TCHAR* name) {
    return std::make_shared<IDatasmithLandscapeElement>(name);
}
TSharedRef<IDatasmithMetaDataElement> FDatasmithSceneFactory::CreateMetaData(const TCHAR* name) {
    return std::make_shared<IDatasmithMetaDataElement>(name);
}
TSharedRef<IDatasmithKeyValueProperty> FDatasmithSceneFactory::CreateKeyValueProperty(const TCHAR* name) {
    return std::make_shared<IDatasmithKeyValueProperty>(name);
}
TSharedRef<IDatasmithTextureElement> FDatasmithSceneFactory::CreateTexture(const TCHAR* name) {
    return std::make_shared<IDatasmithTextureElement>(name);
}
TSharedRef<IDatasmithMasterMaterialElement> FDatasmithSceneFactory::CreateMasterMaterial(const TCHAR* name) {
    return std::make_shared<IDatasmithMasterMaterialElement>(name);
}
TSharedRef<IDatasmithUEPbrMaterialElement> FDatasmithSceneFactory::CreateUEPbrMaterial(const TCHAR* name) {
    return std::make_shared<IDatasmithUEPbrMaterialElement>(name);
}
TSharedRef<IDatasmithVariantElement> FDatasmithSceneFactory::CreateVariant(const TCHAR* name) {
    return std::make_shared<IDatasmithVariantElement>(name);
}
TSharedRef<IDatasmithVariantSetElement> FDatasmithSceneFactory::CreateVariantSet(const TCHAR* name) {
    return std::make_shared<IDatasmithVariantSetElement>(name);
}
TSharedRef<IDatasmithLevelVariantSetsElement> FDatasmithSceneFactory::CreateLevelVariantSets(const TCHAR* name) {
    return std::make_shared<IDatasmithLevelVariantSetsElement>(name);
}
// Captures and bindings, unlike the other elements made here, are created without a name.
TSharedRef<IDatasmithBasePropertyCaptureElement> FDatasmithSceneFactory::CreatePropertyCapture() {
    return std::make_shared<IDatasmithBasePropertyCaptureElement>();
}
TSharedRef<IDatasmithActorBindingElement> FDatasmithSceneFactory::CreateActorBinding() {
    return std::make_shared<IDatasmithActorBindingElement>();
}
