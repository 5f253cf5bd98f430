/*
 * Replaces the base name in the options with a legal file name before the encoder reads it.
 */
#include "encoder/USDOptionsValidator.h"

#include "encoder/USDNamePreparator.h"
#include "encoder/USDOptions.h"
#include "library/USDConstants.h"

#include "common/EncoderOptions.h"
#include "common/MaterialTextureHelpers.h"

#include "gnr/AttributeMapBuilder.h"

void USDOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                   gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                   std::shared_ptr<gnrx::OptionStates>& /*states*/) {
    // Read through the table, so a missing key puts the default name through the same check as a
    // name the user gave.
    std::wstring baseName = usd::USDOptions::read(options.get()).baseName;
    USDNamePreparator preparator;
    if (common::legalizeBaseName(baseName, usd::encoderExtensions().item(usd::LAYER_EXTENSION_ITEM), preparator))
        builder->setString(common::getBaseNameKey().c_str(), baseName.c_str());
}
