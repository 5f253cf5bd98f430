#pragma once

// The scene elements of the stand-in SDK and their factory. Operations that callers know only by
// their role carry the plain names below; this header is the one list of them:
//   scene: SetLabel, SetHost, SetVendor, SetProductName, SetProductVersion (the five texts),
//     AddMesh, AddActor, AddMetaData, AddTexture, AddMaterial, AddLevelVariantSets;
//   any element: GetName, SetLabel;
//   actor: SetTranslation, SetScale, SetRotation, AddChild, GetChildrenCount, SetDisplayName (the
//     actor interface's own text setter, beside the element's SetLabel);
//   mesh actor: SetStaticMeshPathName, AddMaterialOverride;
//   hierarchical instanced actor: AddInstance; landscape: SetHeightmap, SetMaterial;
//   mesh element: SetMaterial (material slot);
//   texture: SetFile, SetTextureMode, SetTextureAddressX, SetTextureAddressY, SetColorSpace;
//   key-value property: SetPropertyType, SetValue;
//   master material: SetQuality, SetMaterialType, SetCustomMaterialPathName, AddProperty;
//   PBR material: AddMaterialExpression, SetParentLabel, SetBlendMode, SetTwoSided and the six
//     inputs GetBaseColor, GetMetallic, GetRoughness, GetEmissiveColor, GetOpacity, GetNormal;
//   expression: SetName, ConnectExpression, GetInput, SetBool, SetColor, SetScalar,
//     SetFunctionPathName, SetExpressionName, SetTextureName, SetCoordinateIndex;
//   metadata: SetAssociatedElement, AddProperty;
//   variants: AddVariantSet, AddVariant, AddActorBinding, SetActor, AddPropertyCapture,
//     SetCategory, SetRecordedData.
// Every element records what it was given; the getters below serve tests and the scene writer.

#include "datasmith/DatasmithCore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IDatasmithElement {
public:
    virtual ~IDatasmithElement() = default;
    const TCHAR* GetName() const { return mName.c_str(); }
    void SetLabel(const TCHAR* label) { mLabel = label ? label : L""; }
    const std::wstring& name() const { return mName; }
    const std::wstring& label() const { return mLabel; }

protected:
    explicit IDatasmithElement(const TCHAR* name) : mName(name ? name : L"") {}

private:
    std::wstring mName;
    std::wstring mLabel;
};

// A transform of one instance: rotation quaternion (x, y, z, w), translation and scale.
struct FDatasmithInstance {
    std::array<float, 4> rotation{0, 0, 0, 1};
    std::array<float, 3> translation{0, 0, 0};
    std::array<float, 3> scale{1, 1, 1};
};

enum class EDatasmithActorKind : uint8_t { Actor, MeshActor, HierarchicalInstancedActor, Landscape };

class IDatasmithActorElement : public IDatasmithElement {
public:
    struct Child {
        TSharedPtr<IDatasmithActorElement> actor;
        int32_t rule;
    };
    explicit IDatasmithActorElement(const TCHAR* name, EDatasmithActorKind kind = EDatasmithActorKind::Actor)
        : IDatasmithElement(name), mKind(kind) {}

    void SetTranslation(float x, float y, float z) { mTranslation = {x, y, z}; }
    void SetScale(float x, float y, float z) { mScale = {x, y, z}; }
    void SetRotation(float x, float y, float z, float w) { mRotation = {x, y, z, w}; }
    void AddChild(const TSharedPtr<IDatasmithActorElement>& child, int32_t rule) { mChildren.push_back({child, rule}); }
    int32_t GetChildrenCount() const { return static_cast<int32_t>(mChildren.size()); }
    void SetDisplayName(const TCHAR* text) { mDisplayName = text ? text : L""; }

    EDatasmithActorKind kind() const { return mKind; }
    const std::wstring& displayName() const { return mDisplayName; }
    const std::array<float, 3>& translation() const { return mTranslation; }
    const std::array<float, 4>& rotation() const { return mRotation; }
    const std::array<float, 3>& scale() const { return mScale; }
    const std::vector<Child>& children() const { return mChildren; }

private:
    EDatasmithActorKind mKind;
    std::wstring mDisplayName;
    std::array<float, 3> mTranslation{0, 0, 0};
    std::array<float, 4> mRotation{0, 0, 0, 1};
    std::array<float, 3> mScale{1, 1, 1};
    std::vector<Child> mChildren;
};

class IDatasmithMeshActorElement : public IDatasmithActorElement {
public:
    struct MaterialOverride {
        std::wstring material;
        int32_t slot;
    };
    explicit IDatasmithMeshActorElement(const TCHAR* name, EDatasmithActorKind kind = EDatasmithActorKind::MeshActor)
        : IDatasmithActorElement(name, kind) {}
    void SetStaticMeshPathName(const TCHAR* meshName) { mStaticMesh = meshName ? meshName : L""; }
    void AddMaterialOverride(const TCHAR* material, int32_t slot) {
        mOverrides.push_back({material ? material : L"", slot});
    }

    const std::wstring& staticMesh() const { return mStaticMesh; }
    const std::vector<MaterialOverride>& materialOverrides() const { return mOverrides; }

private:
    std::wstring mStaticMesh;
    std::vector<MaterialOverride> mOverrides;
};

class IDatasmithHierarchicalInstancedStaticMeshActorElement : public IDatasmithMeshActorElement {
public:
    explicit IDatasmithHierarchicalInstancedStaticMeshActorElement(const TCHAR* name)
        : IDatasmithMeshActorElement(name, EDatasmithActorKind::HierarchicalInstancedActor) {}
    void AddInstance(const FDatasmithInstance& instance) { mInstances.push_back(instance); }
    const std::vector<FDatasmithInstance>& instances() const { return mInstances; }

private:
    std::vector<FDatasmithInstance> mInstances;
};

class IDatasmithLandscapeElement : public IDatasmithActorElement {
public:
    explicit IDatasmithLandscapeElement(const TCHAR* name)
        : IDatasmithActorElement(name, EDatasmithActorKind::Landscape) {}
    void SetHeightmap(const TCHAR* file) { mHeightmap = file ? file : L""; }
    void SetMaterial(const TCHAR* material) { mMaterial = material ? material : L""; }
    const std::wstring& heightmap() const { return mHeightmap; }
    const std::wstring& material() const { return mMaterial; }

private:
    std::wstring mHeightmap;
    std::wstring mMaterial;
};

// A static mesh as written by FDatasmithMeshExporter: it keeps counts, no geometry.
class IDatasmithMeshElement : public IDatasmithElement {
public:
    struct Level {
        int32_t vertices;
        int32_t faces;
        std::vector<int32_t> uvChannels; // the channels holding UVs, ascending
        bool colors;                     // some corner has a colour
    };
    struct Slot {
        int32_t index;
        std::wstring material;
    };
    IDatasmithMeshElement(const TCHAR* name, std::wstring file, EDSExportLightmapUV lightmapUV,
                          std::vector<Level> levels)
        : IDatasmithElement(name), mFile(std::move(file)), mLightmapUV(lightmapUV), mLevels(std::move(levels)) {}
    // The material of one slot; a slot given again takes the later material.
    void SetMaterial(const TCHAR* material, int32_t slot);

    const std::wstring& file() const { return mFile; }
    EDSExportLightmapUV lightmapUV() const { return mLightmapUV; }
    int32_t levelCount() const { return static_cast<int32_t>(mLevels.size()); }
    const std::vector<Level>& levels() const { return mLevels; }
    // Ordered by slot index.
    const std::vector<Slot>& slots() const { return mSlots; }

private:
    std::wstring mFile;
    EDSExportLightmapUV mLightmapUV;
    std::vector<Level> mLevels;
    std::vector<Slot> mSlots;
};

class IDatasmithTextureElement : public IDatasmithElement {
public:
    explicit IDatasmithTextureElement(const TCHAR* name) : IDatasmithElement(name) {}
    void SetFile(const TCHAR* file) { mFile = file ? file : L""; }
    void SetTextureMode(uint8_t mode) { mMode = mode; }
    void SetTextureAddressX(uint8_t address) { mAddressX = address; }
    void SetTextureAddressY(uint8_t address) { mAddressY = address; }
    void SetColorSpace(uint8_t colorSpace) {
        mColorSpace = colorSpace;
        mHasColorSpace = true;
    }

    const std::wstring& file() const { return mFile; }
    uint8_t textureMode() const { return mMode; }
    uint8_t addressX() const { return mAddressX; }
    uint8_t addressY() const { return mAddressY; }
    bool hasColorSpace() const { return mHasColorSpace; }
    uint8_t colorSpace() const { return mColorSpace; }

private:
    std::wstring mFile;
    uint8_t mMode = 0, mAddressX = 0, mAddressY = 0, mColorSpace = 0;
    bool mHasColorSpace = false;
};

class IDatasmithKeyValueProperty : public IDatasmithElement {
public:
    explicit IDatasmithKeyValueProperty(const TCHAR* name) : IDatasmithElement(name) {}
    void SetPropertyType(int32_t type) { mType = type; }
    void SetValue(const TCHAR* value) { mValue = value ? value : L""; }
    int32_t propertyType() const { return mType; }
    const std::wstring& value() const { return mValue; }

private:
    int32_t mType = 0;
    std::wstring mValue;
};

// Property type whose value names a texture element.
inline constexpr int32_t KEY_VALUE_TEXTURE = 4;

// Master materials and PBR materials share one name space.
class IDatasmithBaseMaterialElement : public IDatasmithElement {
protected:
    using IDatasmithElement::IDatasmithElement;
};

class IDatasmithMasterMaterialElement : public IDatasmithBaseMaterialElement {
public:
    explicit IDatasmithMasterMaterialElement(const TCHAR* name) : IDatasmithBaseMaterialElement(name) {}
    void SetQuality(int32_t quality) { mQuality = quality; }
    void SetMaterialType(int32_t type) { mType = type; }
    void SetCustomMaterialPathName(const TCHAR* path) { mPath = path ? path : L""; }
    void AddProperty(const TSharedPtr<IDatasmithKeyValueProperty>& property) { mProperties.push_back(property); }

    int32_t quality() const { return mQuality; }
    int32_t materialType() const { return mType; }
    const std::wstring& customMaterialPath() const { return mPath; }
    const std::vector<TSharedPtr<IDatasmithKeyValueProperty>>& properties() const { return mProperties; }

private:
    int32_t mQuality = 0, mType = 0;
    std::wstring mPath;
    std::vector<TSharedPtr<IDatasmithKeyValueProperty>> mProperties;
};

class IDatasmithUEPbrMaterialElement;
class IDatasmithMaterialExpression;

// An input of an expression (by position) or one of the material's six inputs.
class IDatasmithExpressionInput {
public:
    // Connects output index of source to this input; a later connection replaces an earlier one.
    void Connect(IDatasmithMaterialExpression& source, int32_t outputIndex);

private:
    friend class IDatasmithMaterialExpression;
    friend class IDatasmithUEPbrMaterialElement;
    IDatasmithExpressionInput(IDatasmithUEPbrMaterialElement& owner, int32_t target, int32_t input)
        : mOwner(&owner), mTarget(target), mInput(input) {}
    IDatasmithUEPbrMaterialElement* mOwner;
    int32_t mTarget; // expression index, or -1 for a material input
    int32_t mInput;  // input position, or the material input
};

enum class EDatasmithMaterialInput : int32_t { BaseColor, Metallic, Roughness, EmissiveColor, Opacity, Normal };
const char* materialInputName(EDatasmithMaterialInput input);

// Expression kinds of AddMaterialExpression.
enum class EDatasmithExpressionKind : int32_t {
    BoolParameter = 0,
    ColorParameter = 1,
    Scalar = 2,
    FunctionCall = 4,
    Generic = 5,
    TextureSample = 6,
    TextureCoordinate = 7,
};

class IDatasmithMaterialExpression {
public:
    EDatasmithExpressionKind kind() const { return mKind; }
    int32_t index() const { return mIndex; }

    void SetName(const TCHAR* name) { mName = name ? name : L""; }
    // Connects output outputIndex of this expression to input.
    void ConnectExpression(IDatasmithExpressionInput& input, int32_t outputIndex) { input.Connect(*this, outputIndex); }
    void ConnectExpression(IDatasmithExpressionInput& input) { input.Connect(*this, 0); }
    IDatasmithExpressionInput* GetInput(int32_t position);
    void SetBool(bool value) { mBool = value; }
    void SetColor(const FLinearColor& color) { mColor = color; }
    void SetScalar(float value) { mScalar = value; }
    void SetFunctionPathName(const TCHAR* path) { mFunctionPath = path ? path : L""; }
    void SetExpressionName(const TCHAR* name) { mExpressionName = name ? name : L""; }
    void SetTextureName(const TCHAR* texture) { mTexture = texture ? texture : L""; }
    void SetCoordinateIndex(int32_t channel) {
        mCoordinateIndex = channel;
        mHasCoordinateIndex = true;
    }

    const std::wstring& name() const { return mName; }
    bool boolValue() const { return mBool; }
    const FLinearColor& colorValue() const { return mColor; }
    float scalarValue() const { return mScalar; }
    const std::wstring& functionPath() const { return mFunctionPath; }
    const std::wstring& expressionName() const { return mExpressionName; }
    const std::wstring& textureName() const { return mTexture; }
    bool hasCoordinateIndex() const { return mHasCoordinateIndex; }
    int32_t coordinateIndex() const { return mCoordinateIndex; }

private:
    friend class IDatasmithUEPbrMaterialElement;
    friend class IDatasmithExpressionInput;
    IDatasmithMaterialExpression(IDatasmithUEPbrMaterialElement& owner, EDatasmithExpressionKind kind, int32_t index)
        : mOwner(&owner), mKind(kind), mIndex(index) {}
    IDatasmithUEPbrMaterialElement* mOwner;
    EDatasmithExpressionKind mKind;
    int32_t mIndex;
    std::wstring mName, mFunctionPath, mExpressionName, mTexture;
    bool mBool = false;
    FLinearColor mColor;
    float mScalar = 0;
    int32_t mCoordinateIndex = 0;
    bool mHasCoordinateIndex = false;
    std::vector<std::unique_ptr<IDatasmithExpressionInput>> mInputs;
};

class IDatasmithUEPbrMaterialElement : public IDatasmithBaseMaterialElement {
public:
    // A connection: source expression and its output, to target expression (input position) or, with
    // targetExpression -1, to the material input targetInput.
    struct Connection {
        int32_t sourceExpression, outputIndex, targetExpression, targetInput;
    };
    explicit IDatasmithUEPbrMaterialElement(const TCHAR* name);

    // Kind numbers outside EDatasmithExpressionKind throw std::invalid_argument.
    IDatasmithMaterialExpression* AddMaterialExpression(int32_t kind);
    void SetParentLabel(const TCHAR* label) { mParentLabel = label ? label : L""; }
    void SetBlendMode(int32_t mode) {
        mBlendMode = mode;
        mHasBlendMode = true;
    }
    void SetTwoSided(bool twoSided) {
        mTwoSided = twoSided;
        mHasTwoSided = true;
    }
    IDatasmithExpressionInput& GetBaseColor() { return *mInputs[0]; }
    IDatasmithExpressionInput& GetMetallic() { return *mInputs[1]; }
    IDatasmithExpressionInput& GetRoughness() { return *mInputs[2]; }
    IDatasmithExpressionInput& GetEmissiveColor() { return *mInputs[3]; }
    IDatasmithExpressionInput& GetOpacity() { return *mInputs[4]; }
    IDatasmithExpressionInput& GetNormal() { return *mInputs[5]; }

    const std::wstring& parentLabel() const { return mParentLabel; }
    bool hasBlendMode() const { return mHasBlendMode; }
    int32_t blendMode() const { return mBlendMode; }
    bool hasTwoSided() const { return mHasTwoSided; }
    bool twoSided() const { return mTwoSided; }
    const std::vector<std::unique_ptr<IDatasmithMaterialExpression>>& expressions() const { return mExpressions; }
    // In the order made; a replaced connection is removed.
    const std::vector<Connection>& connections() const { return mConnections; }

private:
    friend class IDatasmithExpressionInput;
    std::wstring mParentLabel;
    int32_t mBlendMode = 0;
    bool mHasBlendMode = false, mTwoSided = false, mHasTwoSided = false;
    std::vector<std::unique_ptr<IDatasmithMaterialExpression>> mExpressions;
    std::vector<std::unique_ptr<IDatasmithExpressionInput>> mInputs;
    std::vector<Connection> mConnections;
};

class IDatasmithMetaDataElement : public IDatasmithElement {
public:
    explicit IDatasmithMetaDataElement(const TCHAR* name) : IDatasmithElement(name) {}
    void SetAssociatedElement(const TSharedPtr<IDatasmithElement>& element) { mElement = element; }
    void AddProperty(const TSharedPtr<IDatasmithKeyValueProperty>& property) { mProperties.push_back(property); }
    const TSharedPtr<IDatasmithElement>& associatedElement() const { return mElement; }
    const std::vector<TSharedPtr<IDatasmithKeyValueProperty>>& properties() const { return mProperties; }

private:
    TSharedPtr<IDatasmithElement> mElement;
    std::vector<TSharedPtr<IDatasmithKeyValueProperty>> mProperties;
};

class IDatasmithBasePropertyCaptureElement : public IDatasmithElement {
public:
    IDatasmithBasePropertyCaptureElement() : IDatasmithElement(L"") {}
    void SetCategory(uint32_t category) { mCategory = category; }
    void SetRecordedData(const uint8_t* data, int32_t size);
    uint32_t category() const { return mCategory; }
    const std::vector<uint8_t>& recordedData() const { return mData; }

private:
    uint32_t mCategory = 0;
    std::vector<uint8_t> mData;
};
using IDatasmithPropertyCaptureElement = IDatasmithBasePropertyCaptureElement;

class IDatasmithActorBindingElement : public IDatasmithElement {
public:
    IDatasmithActorBindingElement() : IDatasmithElement(L"") {}
    void SetActor(const TSharedPtr<IDatasmithActorElement>& actor) { mActor = actor; }
    void AddPropertyCapture(const TSharedPtr<IDatasmithBasePropertyCaptureElement>& capture) {
        mCaptures.push_back(capture);
    }
    const TSharedPtr<IDatasmithActorElement>& actor() const { return mActor; }
    const std::vector<TSharedPtr<IDatasmithBasePropertyCaptureElement>>& captures() const { return mCaptures; }

private:
    TSharedPtr<IDatasmithActorElement> mActor;
    std::vector<TSharedPtr<IDatasmithBasePropertyCaptureElement>> mCaptures;
};

class IDatasmithVariantElement : public IDatasmithElement {
public:
    explicit IDatasmithVariantElement(const TCHAR* name) : IDatasmithElement(name) {}
    void AddActorBinding(const TSharedPtr<IDatasmithActorBindingElement>& binding) { mBindings.push_back(binding); }
    const std::vector<TSharedPtr<IDatasmithActorBindingElement>>& bindings() const { return mBindings; }

private:
    std::vector<TSharedPtr<IDatasmithActorBindingElement>> mBindings;
};

class IDatasmithVariantSetElement : public IDatasmithElement {
public:
    explicit IDatasmithVariantSetElement(const TCHAR* name) : IDatasmithElement(name) {}
    void AddVariant(const TSharedPtr<IDatasmithVariantElement>& variant) { mVariants.push_back(variant); }
    const std::vector<TSharedPtr<IDatasmithVariantElement>>& variants() const { return mVariants; }

private:
    std::vector<TSharedPtr<IDatasmithVariantElement>> mVariants;
};

class IDatasmithLevelVariantSetsElement : public IDatasmithElement {
public:
    explicit IDatasmithLevelVariantSetsElement(const TCHAR* name) : IDatasmithElement(name) {}
    void AddVariantSet(const TSharedPtr<IDatasmithVariantSetElement>& set) { mSets.push_back(set); }
    const std::vector<TSharedPtr<IDatasmithVariantSetElement>>& variantSets() const { return mSets; }

private:
    std::vector<TSharedPtr<IDatasmithVariantSetElement>> mSets;
};

class IDatasmithScene : public IDatasmithElement {
public:
    struct Text {
        std::string setter; // the setter's name
        std::wstring value;
    };
    explicit IDatasmithScene(const TCHAR* name) : IDatasmithElement(name) {}

    void SetLabel(const TCHAR* text) { addText("SetLabel", text); }
    void SetHost(const TCHAR* text) { addText("SetHost", text); }
    void SetVendor(const TCHAR* text) { addText("SetVendor", text); }
    void SetProductName(const TCHAR* text) { addText("SetProductName", text); }
    void SetProductVersion(const TCHAR* text) { addText("SetProductVersion", text); }
    void AddMesh(const TSharedPtr<IDatasmithMeshElement>& mesh) { mMeshes.push_back(mesh); }
    void AddActor(const TSharedPtr<IDatasmithActorElement>& actor) { mActors.push_back(actor); }
    void AddMetaData(const TSharedPtr<IDatasmithMetaDataElement>& metadata) { mMetaData.push_back(metadata); }
    void AddTexture(const TSharedPtr<IDatasmithTextureElement>& texture) { mTextures.push_back(texture); }
    void AddMaterial(const TSharedPtr<IDatasmithBaseMaterialElement>& material) { mMaterials.push_back(material); }
    void AddLevelVariantSets(const TSharedPtr<IDatasmithLevelVariantSetsElement>& sets) {
        mLevelVariantSets.push_back(sets);
    }

    const std::vector<Text>& texts() const { return mTexts; }
    const std::vector<TSharedPtr<IDatasmithMeshElement>>& meshes() const { return mMeshes; }
    const std::vector<TSharedPtr<IDatasmithActorElement>>& actors() const { return mActors; }
    const std::vector<TSharedPtr<IDatasmithMetaDataElement>>& metaData() const { return mMetaData; }
    const std::vector<TSharedPtr<IDatasmithTextureElement>>& textures() const { return mTextures; }
    const std::vector<TSharedPtr<IDatasmithBaseMaterialElement>>& materials() const { return mMaterials; }
    const std::vector<TSharedPtr<IDatasmithLevelVariantSetsElement>>& levelVariantSets() const {
        return mLevelVariantSets;
    }

private:
    void addText(const char* setter, const TCHAR* text) { mTexts.push_back({setter, text ? text : L""}); }
    std::vector<Text> mTexts;
    std::vector<TSharedPtr<IDatasmithMeshElement>> mMeshes;
    std::vector<TSharedPtr<IDatasmithActorElement>> mActors;
    std::vector<TSharedPtr<IDatasmithMetaDataElement>> mMetaData;
    std::vector<TSharedPtr<IDatasmithTextureElement>> mTextures;
    std::vector<TSharedPtr<IDatasmithBaseMaterialElement>> mMaterials;
    std::vector<TSharedPtr<IDatasmithLevelVariantSetsElement>> mLevelVariantSets;
};

struct FDatasmithSceneFactory {
    static TSharedRef<IDatasmithScene> CreateScene(const TCHAR* name);
    static TSharedRef<IDatasmithActorElement> CreateActor(const TCHAR* name);
    static TSharedRef<IDatasmithMeshActorElement> CreateMeshActor(const TCHAR* name);
    static TSharedRef<IDatasmithHierarchicalInstancedStaticMeshActorElement>
    CreateHierarchicalInstanceStaticMeshActor(const TCHAR* name);
    static TSharedRef<IDatasmithLandscapeElement> CreateLandscape(const TCHAR* name);
    static TSharedRef<IDatasmithMetaDataElement> CreateMetaData(const TCHAR* name);
    static TSharedRef<IDatasmithKeyValueProperty> CreateKeyValueProperty(const TCHAR* name);
    static TSharedRef<IDatasmithTextureElement> CreateTexture(const TCHAR* name);
    static TSharedRef<IDatasmithMasterMaterialElement> CreateMasterMaterial(const TCHAR* name);
    static TSharedRef<IDatasmithUEPbrMaterialElement> CreateUEPbrMaterial(const TCHAR* name);
    static TSharedRef<IDatasmithVariantElement> CreateVariant(const TCHAR* name);
    static TSharedRef<IDatasmithVariantSetElement> CreateVariantSet(const TCHAR* name);
    static TSharedRef<IDatasmithLevelVariantSetsElement> CreateLevelVariantSets(const TCHAR* name);
    static TSharedRef<IDatasmithBasePropertyCaptureElement> CreatePropertyCapture();
    static TSharedRef<IDatasmithActorBindingElement> CreateActorBinding();
};
