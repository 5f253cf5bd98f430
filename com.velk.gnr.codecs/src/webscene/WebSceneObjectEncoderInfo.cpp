/*
 * Describes the .3wso geometry encoder for registration: the builder collects identity, option
 * table with its validator, and initial-shape attributes, and createInfo turns it into the
 * finished info.
 */
#include "webscene/WebSceneObjectEncoderFactory.h"

#include "Icons.h"
#include "common/EncoderInfos.h"

namespace webscene {

common::EncoderInfoPtr createWebSceneObjectEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(OBJECT_ENCODER_ID);
    info.setName(L"Quarnel WebScene Object Encoder");
    info.setDescription(L"Encodes geometry into Velk WebScene Objects.");
    info.setExtension(L".3wso");
    info.setIcon(codecs::ICON_WEB_SCENE);
    common::setOptionTable(info, OBJECT_ENCODER_ID, WebSceneObjectOptions::rows(),
                           std::make_shared<WebSceneObjectEncoderOptionsValidator>());
    declareWebSceneObjectInitialShapeAttributes(info);
    return common::createInfo(info);
}

gnrx::ExtensionFactory* makeObjectEncoderFactory() {
    // The info function goes in as a template argument, so the factory type is bound to it at
    // compile time.
    return WebSceneObjectEncoderFactory::make<&createWebSceneObjectEncoderInfo>();
}

} // namespace webscene
