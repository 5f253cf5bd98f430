/*
 * Describes the document encoder (type, ID, texts, icon, option table, initial shape attributes)
 * and supplies the factory for it. The option rows are registered together with the validator that
 * corrects them.
 */
#include "webscene/WebSceneEncoderFactory.h"

#include "Icons.h"
#include "common/EncoderInfos.h"

namespace webscene {

common::EncoderInfoPtr createWebSceneEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(DOCUMENT_ENCODER_ID);
    info.setName(L"Quarnel WebScene");
    info.setDescription(L"Exports a scene into the Velk WebScene format.");
    info.setExtension(DOCUMENT_EXTENSION);
    info.setIcon(codecs::ICON_WEB_SCENE);
    common::setOptionTable(info, DOCUMENT_ENCODER_ID, WebSceneOptions::rows(),
                           std::make_shared<WebSceneEncoderOptionsValidator>());
    declareWebSceneInitialShapeAttributes(info, DOCUMENT_ENCODER_ID);
    return common::createInfo(info);
}

gnrx::ExtensionFactory* makeDocumentEncoderFactory() {
    // The info function is a template argument, so the factory type is bound to it at compile
    // time.
    return WebSceneEncoderFactory::make<&createWebSceneEncoderInfo>();
}

} // namespace webscene
