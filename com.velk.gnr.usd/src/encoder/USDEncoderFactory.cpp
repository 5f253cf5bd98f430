/*
 * Describes the encoder to the host, from its ID and file extensions to its option table with a
 * new validator, and binds createEncoderInfo to the factory as a template argument, fixed at
 * compile time.
 */
#include "encoder/USDEncoderFactory.h"

#include "encoder/USDOptions.h"
#include "library/USDConstants.h"

#include "gnrx/EncoderInfoBuilder.h"

#include <memory>

namespace usd {

common::EncoderInfoPtr createEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(USDEncoder::ID);
    info.setName(ENCODER_NAME);
    info.setDescription(ENCODER_DESCRIPTION);
    info.setExtensions(encoderExtensions());
    info.setIcon(ICON);
    common::setOptionTable(info, USDEncoder::ID, USDOptions::rows(), std::make_shared<USDOptionsValidator>());
    return common::createInfo(info);
}

gnrx::ExtensionFactory* makeEncoderFactory() {
    return USDEncoderFactory::make<&createEncoderInfo>();
}

} // namespace usd
