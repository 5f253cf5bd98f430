/*
 * Brings the encoder's options into a consistent form: it reads them once into a typed struct,
 * writes the settled values back through the builder, and enables or disables options according to
 * the other choices. Every decision rests on that one read, so values written on the way do not
 * influence later steps. Disabling an option changes its state alone; localOffset is the one whose
 * value is reset as well.
 */
#include "VOBOptionsValidator.h"

#include "VOBOptions.h"

#include "common/EncoderOptions.h"
#include "common/MaterialTextureHelpers.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/OptionStates.h"

namespace {

constexpr int MEMORY_BUDGET = 0;
constexpr int START_SHAPE = 1;
constexpr int NO_TEXTURE_COORDINATES = 0;

using BuilderPtr = gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>;

// Writes with `set`; a key that holds a value of another type (which the builder keeps) takes the
// new value and its type over from a map of that one key.
template <class Set> void write(BuilderPtr& builder, Set&& set) {
    // The setter may run a second time, on an empty builder where no older value stands in its
    // way, so it must be repeatable. This happens, for example, when maxAtlasDim is held as a
    // string and an integer is to be written.
    if (set(*builder) == gnr::STATUS_OK)
        return;
    const std::unique_ptr<gnr::AttributeMapBuilder, gnrx::GNRUtils::ObjectDestroyer> one(
        gnr::AttributeMapBuilder::create());
    set(*one);
    const std::unique_ptr<const gnr::AttributeMap, gnrx::GNRUtils::ObjectDestroyer> value(one->createAttributeMap());
    builder->updateFromAttributeMap(value.get(), true);
}

void writeString(BuilderPtr& builder, const wchar_t* key, const std::wstring& value) {
    write(builder, [&](gnr::AttributeMapBuilder& b) { return b.setString(key, value.c_str()); });
}

void writeFloat(BuilderPtr& builder, const wchar_t* key, double value) {
    write(builder, [&](gnr::AttributeMapBuilder& b) { return b.setFloat(key, value); });
}

void writeInt(BuilderPtr& builder, const wchar_t* key, int value) {
    write(builder, [&](gnr::AttributeMapBuilder& b) { return b.setInt(key, value); });
}

} // namespace

VOBOptionsValidator::VOBOptionsValidator() : mPreparator(std::make_unique<VOBNamePreparator>()) {}

VOBOptionsValidator::~VOBOptionsValidator() = default;

void VOBOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& optionsHolder,
                                   gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                   std::shared_ptr<gnrx::OptionStates>& states) {
    auto setState = [&](const wchar_t* key, bool disabled) {
        // Without a states object the values are still written and only the enabling is left out.
        if (states)
            states->setState(key, disabled ? gnrx::OptionStates::DISABLED : gnrx::OptionStates::ENABLED);
    };
    const vob::VOBOptions o = vob::VOBOptions::read(optionsHolder.get());

    std::wstring baseName = o.baseName;
    if (common::legalizeBaseName(baseName, VOB_FILE_EXTENSION, *mPreparator))
        writeString(builder, L"baseName", baseName);

    const int g = o.fileGranularity;
    const int t = o.textureCoordinates;
    // The enumerations are written back even when unchanged, so that the builder holds the name of
    // the id that the read settled on, defaults included.
    writeString(builder, L"fileGranularity", common::getFileGranularityEnum().getValueById(g));
    writeString(builder, L"meshGranularity", getVOBMeshGranularityEnum().getValueById(o.meshGranularity));
    writeString(builder, L"vertexNormals", getVOBVertexNormalsEnum().getValueById(o.vertexNormals));
    writeString(builder, L"textureCoordinates", getVOBTextureCoordinatesEnum().getValueById(t));
    writeString(builder, L"localOffset", common::getOffsetEnum().getValueById(o.localOffset));
    writeString(builder, L"existingFiles", common::getExistingFilesEnum().getValueById(o.existingFiles));

    // The two depend on different granularities, 0 and 1, and so are never enabled together.
    setState(L"memoryBudget", g != MEMORY_BUDGET);
    setState(L"localOffset", g != START_SHAPE);
    // This has to follow the general write of localOffset above, which it overrides: with
    // granularity 0 and offset id 1, the name of id 1 is written first and then replaced by that
    // of id 0.
    if (g != START_SHAPE)
        writeString(builder, L"localOffset", common::getOffsetEnum().getValueById(0));

    setState(L"mergeTexcoords", t == NO_TEXTURE_COORDINATES);

    setState(L"vertexPrecision", !o.mergeVertices);
    setState(L"normalPrecision", !o.mergeNormals);
    // Both conditions count: mergeTexcoords may still be true while texture coordinates are off,
    // and the precision is disabled then.
    setState(L"texcoordPrecision", !(o.mergeTexcoords && t != NO_TEXTURE_COORDINATES));

    // The precisions go back as clamped by the read, whether or not their merge is on.
    writeFloat(builder, L"vertexPrecision", o.vertexPrecision);
    writeFloat(builder, L"normalPrecision", o.normalPrecision);
    writeFloat(builder, L"texcoordPrecision", o.texcoordPrecision);

    writeInt(builder, L"maxAtlasDim", o.maxAtlasDim);

    // Each option here needs the ones before it: materials, then collected textures, then atlases,
    // then the atlas size and border. With includeMaterials off, all four options below are
    // disabled even if their own values are on.
    const bool materialsAndTextures = o.includeMaterials && o.collectTextures;
    const bool atlases = materialsAndTextures && o.createTextureAtlases;
    setState(L"collectTextures", !o.includeMaterials);
    setState(L"createTextureAtlases", !materialsAndTextures);
    setState(L"maxAtlasDim", !atlases);
    setState(L"atlasAddWrapBorder", !atlases);
}
