/*
 * Builds the description under which the shape-buffer encoder is registered. Identity, icon and
 * content type are set first, then the option table with its validator, then the attributes
 * expected on initial shapes. The functions in common forward to the shapebuffer namespace.
 */
#include "shapebuffer/ShapeBufferEncoderInfo.h"

#include "Icons.h"
#include "common/EncoderOptions.h"
#include "shapebuffer/ShapeBufferOptions.h"
#include "shapebuffer/ShapeBufferOptionsValidator.h"

#include "gnrx/EncodeOptionsAnnotator.h"

namespace shapebuffer {

common::EncoderInfoPtr createEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(ENCODER_ID);
    info.setName(L"Velk Shapebuffer Encoder");
    info.setDescription(L"Encodes geometry into the velk shape buffer format (revision 2012-02-17).");
    info.setExtension(L".shapebuffer");
    info.setIcon(codecs::ICON_LERC_DXT_SHAPEBUFFER);
    common::setOptionTable(info, ENCODER_ID, ShapeBufferOptions::rows(),
                           std::make_shared<ShapeBufferOptionsValidator>());

    // The layer of an initial shape, optional (no "@Mandatory").
    const common::OptionsBuilderPtr attributes = common::newOptionsBuilder();
    // Key and default come from the common helpers, so this declaration cannot drift from the key
    // used in the description below.
    attributes->setString(common::getLayerUIDAttributeKey().c_str(), common::getLayerUIDDefault().c_str());
    info.setInitialShapeAttributes(attributes->createAttributeMap());
    gnrx::EncodeOptionsAnnotator attributeAnnotator(info);
    attributeAnnotator.setDescription(common::getLayerUIDAttributeKey(),
                                      L"The unique ID of the layer the initial shape (object) belongs to.");
    return common::createInfo(info);
}

} // namespace shapebuffer

common::EncoderInfoPtr common::createShapeBufferEncoderInfo() {
    return shapebuffer::createEncoderInfo();
}

// A reference bound to the inline constant, not a copy, so both names give the same string object.
const std::wstring& common::SHAPEBUFFER_ENCODER_ID = shapebuffer::ENCODER_ID;
