/*
 * Builds the description under which the Alembic encoder is offered and wraps it in an extension
 * factory. makeEncoderFactory hands createEncoderInfo to the factory template as a compile-time
 * argument, and each call of createEncoderInfo fills a fresh builder that createInfo turns into
 * the info.
 */
#include "AlembicEncoderFactory.h"

#include "AlembicOptions.h"

#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/FileExtensions.h"

#include <memory>

namespace alembic {

common::EncoderInfoPtr createEncoderInfo() {
    static const gnrx::FileExtensions extensions(FILE_EXTENSION);
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(AlembicEncoder::ID);
    info.setName(ENCODER_NAME);
    info.setDescription(ENCODER_DESCRIPTION);
    info.setExtensions(extensions);
    info.setIcon(ICON);
    common::setOptionTable(info, AlembicEncoder::ID, AlembicOptions::rows(),
                           std::make_shared<AlembicOptionsValidator>());

    const common::OptionsBuilderPtr attributes = common::newOptionsBuilder();
    attributes->setString(OBJECT_ID_KEY.c_str(), L"");
    info.setInitialShapeAttributes(attributes->createAttributeMap());
    gnrx::EncodeOptionsAnnotator attributeAnnotator(info);
    // The annotation uses the same key as the attribute map set above, so the two must change
    // together.
    attributeAnnotator.setDescription(OBJECT_ID_KEY, OBJECT_ID_DESCRIPTION);
    return common::createInfo(info);
}

gnrx::ExtensionFactory* makeEncoderFactory() {
    return AlembicEncoderFactory::make<&createEncoderInfo>();
}

} // namespace alembic
