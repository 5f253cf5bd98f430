/*
 * Builds the option functions from the FBX option table, splits the table's rows between those who
 * write defaults and annotations, and completes a given set of options. The validator reads the
 * map into a typed struct, in which fallbacks and clamping are already applied, writes the results
 * back through the builder and then derives which options are enabled. The row ranges depend on
 * the order of the table, so moving a row there can change who handles it.
 */
#include "fbx/FBXOptions.h"

#include "common/EncoderUtils.h"
#include "common/MaterialTextureHelpers.h"
#include "fbx/FBXNamePreparator.h"
#include "fbx/FBXOptionsValidator.h"

#include "gnrx/OptionStates.h"

#include <vector>

namespace fbx {

// Both macros have to be defined before the include below, which takes the struct and the table
// from them.
#define GNR_OPTION_TABLE_STRUCT FBXOptions
#define GNR_OPTION_TABLE_FILE "fbx/FBXOptions.def"
#include "common/OptionTableFunctions.inc"

namespace {
// Rows 0 to 4: "errorFallback" and the four application strings; "author" is row 5.
constexpr std::size_t AUTHOR_ROW = 5;
} // namespace

std::span<const common::OptionRow> infoOwnRows() {
    return FBXOptions::rows().first(AUTHOR_ROW);
}

// Starts where infoOwnRows() ends, so together the two cover each row once.
std::span<const common::OptionRow> defaultRows() {
    return FBXOptions::rows().subspan(AUTHOR_ROW);
}

// Leaves out row 0 only; the four application strings are annotated here although their defaults
// are not set by defaultRows().
std::span<const common::OptionRow> annotatedRows() {
    return FBXOptions::rows().subspan(1);
}

} // namespace fbx

void setFBXEncoderDefaults(gnr::AttributeMapBuilder& builder) {
    common::setDefaultOptions(builder, fbx::defaultRows());
}

void annotateFBXEncoderOptions(gnrx::EncodeOptionsAnnotator& annotator) {
    common::annotateOptions(annotator, fbx::annotatedRows());
}

FBXEncoderOptionsValidator::FBXEncoderOptionsValidator() : mPreparator(std::make_unique<FBXNamePreparator>()) {}

// Defined here, where FBXNamePreparator is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
FBXEncoderOptionsValidator::~FBXEncoderOptionsValidator() = default;

void FBXEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& optionsHolder,
                                          gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                          std::shared_ptr<gnrx::OptionStates>& states) {
    const fbx::FBXOptions o = fbx::FBXOptions::read(optionsHolder.get());
    // Stores the text that belongs to an id, so a value that fell back while being read ends up in
    // the map as its fallback's text.
    auto setEnum = [&](const std::wstring& key, const gnrx::StringEnum& enumeration, int id) {
        builder->setString(key.c_str(), enumeration.getValueById(id).c_str());
    };
    // The states are optional: with a null pointer the values are still completed and only the
    // enabling is skipped.
    auto setState = [&](const std::wstring& key, bool disabled) {
        if (states)
            states->setState(key, disabled ? gnrx::OptionStates::DISABLED : gnrx::OptionStates::ENABLED);
    };

    // A copy, because the helper changes the name in place; it is written back only when the
    // helper returns true.
    std::wstring baseName = o.baseName;
    if (common::legalizeBaseName(baseName, L".fbx", *mPreparator))
        builder->setString(common::getBaseNameKey().c_str(), baseName.c_str());

    setEnum(common::getFileGranularityKey(), common::getFileGranularityEnum(), o.fileGranularity);
    setEnum(common::getMeshGranularityKey(), common::getMeshGranularityEnum(), o.meshGranularity);
    setEnum(common::getVertexNormalsKey(), common::getVertexNormalsEnum(), o.vertexNormals);
    setEnum(common::getNormalsIndexingKey(), common::getNormalsIndexingEnum(), o.normalsIndexing);
    setEnum(common::getTextureCoordinatesKey(), common::getTextureCoordinatesEnum(), o.textureCoordinates);
    setEnum(common::getLocalOffsetKey(), common::getOffsetEnum(), o.localOffset);
    setEnum(common::getFacesWithHolesKey(), common::getFacesWithHolesEnum(), o.facesWithHoles);
    setEnum(common::getFileTypeKey(), common::getFileTypeEnum(), o.fileType);
    setEnum(common::getExistingFilesKey(), common::getExistingFilesEnum(), o.existingFiles);

    // Has to follow the enumerations above, which have already stored the local offset as read:
    // this later write replaces it.
    if (o.fileGranularity != fbx::START_SHAPE)
        setEnum(common::getLocalOffsetKey(), common::getOffsetEnum(), fbx::OFFSET_NONE);

    builder->setFloat(common::getVertexPrecisionKey().c_str(), o.vertexPrecision);
    builder->setFloat(common::getNormalPrecisionKey().c_str(), o.normalPrecision);
    builder->setFloat(common::getTexcoordPrecisionKey().c_str(), o.texcoordPrecision);
    builder->setInt(common::getMaxAtlasDimKey().c_str(), o.maxAtlasDim);

    // Local copies, because embedding switches both off and the states below must follow the
    // corrected values, not those read. With materials included and all three options on, both
    // become false, and the atlas option and its size and border settings end up disabled.
    bool collectTextures = o.collectTextures;
    bool createTextureAtlases = o.createTextureAtlases;
    if (o.embedTextures) {
        if (collectTextures)
            builder->setBool(common::getCollectTexturesKey().c_str(), false);
        if (createTextureAtlases)
            builder->setBool(common::getCreateTextureAtlasesKey().c_str(), false);
        collectTextures = false;
        createTextureAtlases = false;
    }

    const bool noNormals = o.vertexNormals == fbx::NORMALS_NONE;
    const bool noUVs = o.textureCoordinates == fbx::UVS_NONE;
    const bool atlases = o.includeMaterials && collectTextures && createTextureAtlases;
    setState(common::getMemoryBudgetKey(), o.fileGranularity != fbx::MEMORY_BUDGET);
    setState(common::getLocalOffsetKey(), o.fileGranularity != fbx::START_SHAPE);
    setState(common::getMergeNormalsKey(), noNormals);
    setState(common::getMergeTexcoordsKey(), noUVs);
    setState(common::getVertexPrecisionKey(), !o.mergeVertices);
    // A tolerance is enabled only if its merging is on and there is data to merge: with normals
    // set to none it stays disabled even when merging normals is on.
    setState(common::getNormalPrecisionKey(), !(o.mergeNormals && !noNormals));
    setState(common::getTexcoordPrecisionKey(), !(o.mergeTexcoords && !noUVs));
    setState(common::getCollectTexturesKey(), !(o.includeMaterials && !o.embedTextures));
    setState(common::getCreateTextureAtlasesKey(), !(o.includeMaterials && collectTextures));
    setState(common::getMaxAtlasDimKey(), !atlases);
    setState(common::getAtlasAddWrapBorderKey(), !atlases);
    setState(common::getEmbedTexturesKey(), o.fileType != fbx::BINARY);
    setState(common::getFacesWithHolesKey(), o.triangulateMeshes);
}
