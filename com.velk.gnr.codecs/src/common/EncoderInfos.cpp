#include "common/EncoderInfos.h"

#include "Icons.h"
#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "common/OptionsValidators.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"

#include <array>
#include <cstdint>

namespace common {

namespace {

using BuilderPtr = gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>;
using Option = gnrx::EncodeOptionsAnnotator::OptionAnnotator;

BuilderPtr newOptionsBuilder() {
    return BuilderPtr(gnr::AttributeMapBuilder::create());
}

// Hands the builder's map to the info builder as its default options.
void setDefaultOptions(gnrx::EncoderInfoBuilder& info, const BuilderPtr& options) {
    info.setDefaultOptions(options->createAttributeMap());
}

// Order and group (the group's name, its id as group order) of an option.
Option placed(gnrx::EncodeOptionsAnnotator& annotator, const std::wstring& key, double order, int group) {
    Option option = annotator.option(key);
    option.setOrder(order).setGroup(getGroupEnum().getValueById(group), static_cast<double>(group));
    return option;
}

// A shared option with its shared label and description.
Option shared(gnrx::EncodeOptionsAnnotator& annotator, const std::wstring& key, const std::wstring& label,
              const std::wstring& description, double order, int group) {
    Option option = annotator.option(key);
    option.setLabel(label).setDescription(description);
    return placed(annotator, key, order, group);
}

const gnrx::StringEnum& objMeshGranularityEnum() {
    static const int ids[] = {0, 1};
    static const gnrx::StringEnum value(getMeshGranularityEnum(), ids);
    return value;
}

const gnrx::StringEnum& objTextureCoordinatesEnum() {
    static const int ids[] = {0, 1};
    static const gnrx::StringEnum value(getTextureCoordinatesEnum(), ids);
    return value;
}

const gnrx::StringEnum& encodeInitialShapesEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"shapeNull", L"Do not encode initial shapes."},
        {51, L"shapeGeneralPolygon", L"Encode initial shapes as polygons."},
        {54, L"shapeGeneralMultiPatch", L"Encode initial shapes as multipatches."},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& featureGranularityEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"FEATURE_PER_SHAPE", L"One Feature Per Shape"},
        {1, L"FEATURE_PER_LEAF_SHAPE", L"One Feature Per Leaf Shape"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const gnrx::StringEnum& emitReportsEnum() {
    static const gnrx::StringEnum::PodItem items[] = {
        {0, L"NONE", L"Do not export any reports"},
        {1, L"SUM_ONLY", L"Only export the sum of the reports"},
        {2, L"FULL", L"Export the full summary of the reports"},
    };
    static const gnrx::StringEnum value(items);
    return value;
}

const std::wstring GENERATE_MODELS_KEY = L"generateModels";
const std::wstring ENCODE_INITIAL_SHAPES_KEY = L"encodeInitialShapes";
const std::wstring LAYER_UID_KEY = L"layerUID";
const std::wstring FEATURE_GRANULARITY_KEY = L"featureGranularity";
const std::wstring TEXTURE_QUALITY_KEY = L"textureQuality";

// The four hidden application texts of the geometry encoders.
void setApplicationOptions(gnr::AttributeMapBuilder& options) {
    options.setString(getApplicationNameKey().c_str(), L"");
    options.setString(getApplicationVersionKey().c_str(), L"");
    options.setString(getApplicationStringKey().c_str(), L"");
    options.setString(getApplicationVendorKey().c_str(), L"");
}

void annotateApplicationOptions(gnrx::EncodeOptionsAnnotator& annotator) {
    shared(annotator, getApplicationNameKey(), getApplicationNameLabel(), getApplicationNameDescription(), 0.101,
           GROUP_GENERAL)
        .flagAsHidden();
    shared(annotator, getApplicationVersionKey(), getApplicationVersionLabel(), getApplicationVersionDescription(),
           0.102, GROUP_GENERAL)
        .flagAsHidden();
    shared(annotator, getApplicationStringKey(), getApplicationStringLabel(), getApplicationStringDescription(), 0.103,
           GROUP_GENERAL)
        .flagAsHidden();
    shared(annotator, getApplicationVendorKey(), getApplicationVendorLabel(), getApplicationVendorDescription(), 0.104,
           GROUP_GENERAL)
        .flagAsHidden();
}

EncoderInfoPtr finish(gnrx::EncoderInfoBuilder& info) {
    return EncoderInfoPtr(info.create());
}

} // namespace

EncoderInfoPtr createOBJEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(OBJ_ENCODER_ID);
    info.setName(L"Wavefront OBJ");
    info.setDescription(L"Encodes geometry into the Wavefront OBJ format.");
    info.setExtension(L".obj");
    info.setIcon(codecs::ICON_OBJ_MTL);

    BuilderPtr options = newOptionsBuilder();
    options->setBool(getErrorFallbackKey().c_str(), true);
    setApplicationOptions(*options);
    options->setString(getAuthorKey().c_str(), L"");
    options->setString(getBaseNameKey().c_str(), getBaseNameDefault().c_str());
    options->setString(getFileGranularityKey().c_str(), L"MEMORY_BUDGET");
    options->setInt(getMemoryBudgetKey().c_str(), 500);
    options->setString(getMeshGranularityKey().c_str(), L"PER_MATERIAL");
    options->setString(getVertexNormalsKey().c_str(), L"PASS");
    options->setString(getTextureCoordinatesKey().c_str(), L"FIRST");
    options->setString(getLocalOffsetKey().c_str(), L"NONE");
    const std::array<double, 3> origin{0.0, 0.0, 0.0};
    options->setFloatArray(getGlobalOffsetKey().c_str(), origin.data(), origin.size());
    options->setFloat(getVertexPrecisionKey().c_str(), 0.001);
    options->setFloat(getNormalPrecisionKey().c_str(), 0.001);
    options->setFloat(getTexcoordPrecisionKey().c_str(), 0.0001);
    options->setBool(getMergeVerticesKey().c_str(), true);
    options->setBool(getMergeNormalsKey().c_str(), true);
    options->setBool(getMergeTexcoordsKey().c_str(), true);
    options->setBool(getTriangulateMeshesKey().c_str(), false);
    options->setString(getFacesWithHolesKey().c_str(), L"TRIANGULATE_FACES_WITH_HOLES");
    options->setBool(getIncludeMaterialsKey().c_str(), true);
    options->setBool(getCollectTexturesKey().c_str(), true);
    options->setBool(getCreateTextureAtlasesKey().c_str(), false);
    options->setInt(getMaxAtlasDimKey().c_str(), 11);
    options->setBool(getAtlasAddWrapBorderKey().c_str(), true);
    options->setString(getShapeNameDelimiterKey().c_str(), getShapeNameDelimiterDefault().c_str());
    options->setString(getExistingFilesKey().c_str(), L"OVERWRITE");
    options->setBool(getWriteLogKey().c_str(), false);
    setDefaultOptions(info, options);

    info.setValidator(std::make_shared<OBJOptionsValidator>());

    gnrx::EncodeOptionsAnnotator annotator(info);
    annotateErrorFallback(annotator);
    annotateApplicationOptions(annotator);
    shared(annotator, getAuthorKey(), getAuthorLabel(), getAuthorDescription(), 0.11, GROUP_GENERAL).flagAsHidden();
    shared(annotator, getBaseNameKey(), getBaseNameLabel(), getBaseNameDescription(), 1010, GROUP_GENERAL);
    shared(annotator, getFileGranularityKey(), getFileGranularityLabel(), getFileGranularityDescription(), 3010,
           GROUP_GRANULARITY)
        .setEnumerants(getFileGranularityEnum());
    shared(annotator, getMemoryBudgetKey(), getMemoryBudgetLabel(), getMemoryBudgetDescription(), 3020,
           GROUP_GRANULARITY);
    shared(annotator, getMeshGranularityKey(), getMeshGranularityLabel(), getMeshGranularityDescription(), 3040,
           GROUP_GRANULARITY)
        .setEnumerants(objMeshGranularityEnum());
    shared(annotator, getVertexNormalsKey(), getVertexNormalsLabel(), getVertexNormalsDescription(), 5020,
           GROUP_GEOMETRY)
        .setEnumerants(getVertexNormalsEnum());
    shared(annotator, getTextureCoordinatesKey(), getTextureCoordinatesLabel(), getTextureCoordinatesDescription(),
           5040, GROUP_GEOMETRY)
        .setEnumerants(objTextureCoordinatesEnum());
    shared(annotator, getLocalOffsetKey(), getLocalOffsetLabel(), getLocalOffsetDescription(), 7010, GROUP_GEOMETRY)
        .setEnumerants(getOffsetEnum());
    shared(annotator, getGlobalOffsetKey(), getGlobalOffsetLabel(), getGlobalOffsetDescription(), 7020, GROUP_GEOMETRY)
        .flagAsPoint3D();
    shared(annotator, getVertexPrecisionKey(), getVertexPrecisionLabel(),
           L"Specifies the output precision for vertices.", 9010, GROUP_GEOMETRY)
        .setRange(0.00001, 1.0);
    shared(annotator, getNormalPrecisionKey(), getNormalPrecisionLabel(),
           L"Specifies the output precision for normals.", 9020, GROUP_GEOMETRY)
        .setRange(0.00001, 1.0);
    shared(annotator, getTexcoordPrecisionKey(), getTexcoordPrecisionLabel(),
           L"Specifies the output precision for texels.", 9030, GROUP_GEOMETRY)
        .setRange(0.00001, 1.0);
    shared(annotator, getMergeVerticesKey(), getMergeVerticesLabel(), getMergeVerticesDescription(), 9040,
           GROUP_GEOMETRY);
    shared(annotator, getMergeNormalsKey(), getMergeNormalsLabel(), getMergeNormalsDescription(), 9050, GROUP_GEOMETRY);
    shared(annotator, getMergeTexcoordsKey(), getMergeTexcoordsLabel(), getMergeTexcoordsDescription(), 9060,
           GROUP_GEOMETRY);
    shared(annotator, getTriangulateMeshesKey(), getTriangulateMeshesLabel(), getTriangulateMeshesDescription(), 9070,
           GROUP_GEOMETRY);
    shared(annotator, getFacesWithHolesKey(), getFacesWithHolesLabel(), getFacesWithHolesDescription(), 9080,
           GROUP_GEOMETRY)
        .setEnumerants(getFacesWithHolesNoPassEnum());
    shared(annotator, getIncludeMaterialsKey(), getIncludeMaterialsLabel(), getIncludeMaterialsDescription(), 4010,
           GROUP_MATERIAL);
    shared(annotator, getCollectTexturesKey(), getCollectTexturesLabel(), getCollectTexturesDescription(), 4020,
           GROUP_TEXTURE);
    shared(annotator, getCreateTextureAtlasesKey(), getCreateTextureAtlasesLabel(),
           getCreateTextureAtlasesDescription(), 4030, GROUP_TEXTURE);
    shared(annotator, getMaxAtlasDimKey(), getMaxAtlasDimLabel(), getMaxAtlasDimDescription(), 4040, GROUP_TEXTURE)
        .setRange(4.0, 16.0);
    shared(annotator, getAtlasAddWrapBorderKey(), getAtlasAddWrapBorderLabel(), getAtlasAddWrapBorderDescription(),
           4060, GROUP_TEXTURE);
    shared(annotator, getShapeNameDelimiterKey(), getShapeNameDelimiterLabel(), getShapeNameDelimiterDescription(),
           7060, GROUP_ADVANCED);
    shared(annotator, getExistingFilesKey(), getExistingFilesLabel(), getExistingFilesDescription(), 7100,
           GROUP_ADVANCED)
        .setEnumerants(getExistingFilesEnum());
    shared(annotator, getWriteLogKey(), getWriteLogLabel(), getWriteLogDescription(), 7005, GROUP_ADVANCED);

    return finish(info);
}

EncoderInfoPtr createMTLEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_MATERIAL);
    info.setID(MTL_ENCODER_ID);
    info.setName(L"Wavefront MTL Material Encoder");
    info.setDescription(L"Converts materials into Wavefront MTL format.");
    info.setExtension(L".mtl");
    info.setIcon(codecs::ICON_OBJ_MTL);

    BuilderPtr options = newOptionsBuilder();
    options->setString(getBaseNameKey().c_str(), L"gnr_mtl_encoder");
    options->setBool(getCollectTexturesKey().c_str(), true);
    options->setString(getExistingFilesKey().c_str(), L"OVERWRITE");
    options->setBool(getWriteLogKey().c_str(), false);
    setDefaultOptions(info, options);

    info.setValidator(std::make_shared<MTLOptionsValidator>());

    gnrx::EncodeOptionsAnnotator annotator(info);
    shared(annotator, getBaseNameKey(), getBaseNameLabel(), getBaseNameDescription(), 1010, GROUP_GENERAL);
    shared(annotator, getCollectTexturesKey(), getCollectTexturesLabel(), getCollectTexturesDescription(), 4020,
           GROUP_TEXTURE);
    shared(annotator, getExistingFilesKey(), getExistingFilesLabel(), getExistingFilesDescription(), 7100,
           GROUP_ADVANCED)
        .setEnumerants(getExistingFilesEnum());
    shared(annotator, getWriteLogKey(), getWriteLogLabel(), getWriteLogDescription(), 7005, GROUP_ADVANCED);

    return finish(info);
}

EncoderInfoPtr createShapeBufferEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(SHAPEBUFFER_ENCODER_ID);
    info.setName(L"Velk Shapebuffer Encoder");
    info.setDescription(L"Encodes geometry into the velk shape buffer format (revision 2012-02-17).");
    info.setExtension(L".shapebuffer");
    info.setIcon(codecs::ICON_LERC_DXT_SHAPEBUFFER);

    BuilderPtr options = newOptionsBuilder();
    setApplicationOptions(*options);
    options->setBool(getWriteLogKey().c_str(), false);
    options->setBool(getTriangulateMeshesKey().c_str(), true);
    options->setString(getFacesWithHolesKey().c_str(), L"PASS");
    options->setString(getShapeNameDelimiterKey().c_str(), getShapeNameDelimiterDefault().c_str());
    options->setFloat(getGlobalScalingFactorKey().c_str(), 1.0);
    options->setBoolArray(GENERATE_MODELS_KEY.c_str(), nullptr, 0);
    options->setStringArray(ENCODE_INITIAL_SHAPES_KEY.c_str(), nullptr, 0);
    options->setStringArray(LAYER_UID_KEY.c_str(), nullptr, 0);
    options->setStringArray(FEATURE_GRANULARITY_KEY.c_str(), nullptr, 0);
    options->setString(getEmitReportsKey().c_str(), L"FULL");
    options->setFloat(TEXTURE_QUALITY_KEY.c_str(), 1.0);
    setDefaultOptions(info, options);

    info.setValidator(std::make_shared<ShapeBufferOptionsValidator>());

    gnrx::EncodeOptionsAnnotator annotator(info);
    annotateApplicationOptions(annotator);
    shared(annotator, getWriteLogKey(), getWriteLogLabel(), getWriteLogDescription(), 7005, GROUP_ADVANCED);
    shared(annotator, getTriangulateMeshesKey(), getTriangulateMeshesLabel(), getTriangulateMeshesDescription(), 9070,
           GROUP_GEOMETRY);
    shared(annotator, getFacesWithHolesKey(), getFacesWithHolesLabel(), getFacesWithHolesDescription(), 9080,
           GROUP_GEOMETRY)
        .setEnumerants(getFacesWithHolesEnum());
    shared(annotator, getShapeNameDelimiterKey(), getShapeNameDelimiterLabel(), getShapeNameDelimiterDescription(),
           7060, GROUP_ADVANCED);
    shared(annotator, getGlobalScalingFactorKey(), getGlobalScalingFactorLabel(),
           L"Scaling factor for vertex coordinates.", 7025, GROUP_GEOMETRY)
        .setRange(0.00001, 10000.0);

    shared(annotator, GENERATE_MODELS_KEY, L"Enable Model Generation", L"Enable Model Generation", 20104, GROUP_GENERAL)
        .flagAsHidden();
    annotator.flagAsPerLayer(GENERATE_MODELS_KEY, true);
    shared(annotator, ENCODE_INITIAL_SHAPES_KEY, L"Encode InitialShapes",
           L"Selects how initial shapes geometry is encoded.", 20105, GROUP_GENERAL)
        .setEnumerants(encodeInitialShapesEnum())
        .flagAsHidden();
    annotator.flagAsPerLayer(ENCODE_INITIAL_SHAPES_KEY, 0);
    shared(annotator, LAYER_UID_KEY, L"Layer UID", L"Unique layer identifier.", 20101, GROUP_LAYER).flagAsHidden();
    annotator.flagAsPerLayer(LAYER_UID_KEY, L"");
    shared(annotator, FEATURE_GRANULARITY_KEY, L"Feature Granularity (for Models)",
           L"Defines the granularity of a feature.", 10, GROUP_LAYER)
        .setEnumerants(featureGranularityEnum());
    annotator.flagAsPerLayer(FEATURE_GRANULARITY_KEY, 0);
    shared(annotator, getEmitReportsKey(), L"Emit Reports",
           L"Selects whether reports of the generated models are emitted, and whether in full or as sums only.", 1030,
           GROUP_GENERAL)
        .setEnumerants(emitReportsEnum());
    shared(annotator, TEXTURE_QUALITY_KEY, L"JPG Quality", L"JPG image quality factor.", 16100, GROUP_TEXTURE)
        .setRange(0.1, 1.0);

    BuilderPtr attributes = newOptionsBuilder();
    attributes->setString(getLayerUIDAttributeKey().c_str(), L"");
    info.setInitialShapeAttributes(attributes->createAttributeMap());
    gnrx::EncodeOptionsAnnotator attributeAnnotator(info);
    attributeAnnotator.setDescription(getLayerUIDAttributeKey(),
                                      L"The unique ID of the layer the initial shape (object) belongs to.");

    return finish(info);
}

EncoderInfoPtr createSRLMatEncoderInfo() {
    static const std::wstring baseNameKey = L"baseName";
    static const std::wstring errorFallbackKey = L"errorFallback";

    gnrx::EncoderInfoBuilder info;
    info.setID(SRLMAT_ENCODER_ID);
    info.setName(L"Quarnel SRL Material Encoder");
    info.setDescription(L"Writes materials in Quarnel's srlmat format.");
    info.setExtension(L".srlmat");
    info.setType(gnr::CT_MATERIAL);
    info.setIcon(codecs::ICON_SRL_MATERIAL);

    BuilderPtr options = newOptionsBuilder();
    options->setString(baseNameKey.c_str(), L"srlmat_default_name");
    options->setBool(errorFallbackKey.c_str(), true);
    setDefaultOptions(info, options);

    gnrx::EncodeOptionsAnnotator annotator(info);
    annotator.option(baseNameKey)
        .setLabel(L"Base Name")
        .setDescription(L"The base name for all files.")
        .setOrder(0.0)
        .setGroup(L"General Settings", 0.0);
    annotator.flagAsHidden(errorFallbackKey);

    return finish(info);
}

} // namespace common
