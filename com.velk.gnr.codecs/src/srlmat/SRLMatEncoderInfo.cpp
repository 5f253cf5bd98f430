/*
 * Fills one builder with the identity and default options of the SRL material encoder, adds the
 * annotations that present those options, and makes the info from it. The definitions in common
 * pass on the same info and id under a second name.
 */
#include "srlmat/SRLMatEncoderInfo.h"

#include "Icons.h"
#include "common/EncoderInfos.h"

#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"

namespace srlmat {

common::EncoderInfoPtr createEncoderInfo() {
    static const std::wstring baseNameKey = L"baseName";
    static const std::wstring errorFallbackKey = L"errorFallback";

    gnrx::EncoderInfoBuilder info;
    info.setID(ENCODER_ID);
    info.setName(L"Quarnel SRL Material Encoder");
    info.setDescription(L"Writes materials in Quarnel's srlmat format.");
    info.setExtension(L".srlmat");
    info.setType(gnr::CT_MATERIAL);
    info.setIcon(codecs::ICON_SRL_MATERIAL);

    common::OptionsBuilderPtr options = common::newOptionsBuilder();
    // SRLMatOptions::read falls back to the same name when the key is missing, so the two defaults
    // have to be changed together.
    options->setString(baseNameKey.c_str(), L"srlmat_default_name");
    options->setBool(errorFallbackKey.c_str(), true);
    info.setDefaultOptions(options->createAttributeMap());

    gnrx::EncodeOptionsAnnotator annotator(info);
    annotator.option(baseNameKey)
        .setLabel(L"Base Name")
        .setDescription(L"The base name for all files.")
        .setOrder(0.0)
        .setGroup(L"General Settings", 0.0);
    annotator.flagAsHidden(errorFallbackKey);

    return common::createInfo(info);
}

} // namespace srlmat

common::EncoderInfoPtr common::createSRLMatEncoderInfo() {
    return srlmat::createEncoderInfo();
}

// Bound to srlmat::ENCODER_ID itself, so there is one string under two names.
const std::wstring& common::SRLMAT_ENCODER_ID = srlmat::ENCODER_ID;
