#include "shapebuffer/ShapeBufferEncoderInfo.h"

#include "Icons.h"
#include "common/EncoderOptions.h"
#include "common/EncoderUtils.h"
#include "shapebuffer/ShapeBufferOptionsValidator.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"

namespace shapebuffer {

using namespace common;

namespace {

using BuilderPtr = common::OptionsBuilderPtr;
using Option = gnrx::EncodeOptionsAnnotator::OptionAnnotator;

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

} // namespace

common::EncoderInfoPtr createEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(ENCODER_ID);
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

    return common::createInfo(info);
}

} // namespace shapebuffer

common::EncoderInfoPtr common::createShapeBufferEncoderInfo() {
    return shapebuffer::createEncoderInfo();
}

const std::wstring& common::SHAPEBUFFER_ENCODER_ID = shapebuffer::ENCODER_ID;
