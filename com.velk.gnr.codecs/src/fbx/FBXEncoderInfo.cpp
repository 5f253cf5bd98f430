/*
 * Assembles the description under which the FBX encoder is offered: identity, default options,
 * validator and option annotations, all gathered in one builder.
 */
#include "fbx/FBXEncoderInfo.h"

#include "Icons.h"
#include "common/EncoderUtils.h"
#include "fbx/FBXEncoder.h"
#include "fbx/FBXOptions.h"
#include "fbx/FBXOptionsValidator.h"

#include "gnrx/EncodeOptionsAnnotator.h"

namespace common {

EncoderInfoPtr createFBXEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(FBXEncoder::ID);
    info.setName(L"Autodesk FBX");
    info.setDescription(L"Encodes geometry into the Autodesk Filmbox (FBX) format.");
    info.setExtension(L".fbx");
    info.setIcon(codecs::ICON_FBX);

    // The defaults come from two sources, the rows of the options table and the encoder's own
    // additions, merged in one builder before the map is made.
    OptionsBuilderPtr defaults = newOptionsBuilder();
    setDefaultOptions(*defaults, fbx::infoOwnRows());
    setFBXEncoderDefaults(*defaults);
    info.setDefaultOptions(defaults->createAttributeMap());
    info.setValidator(std::make_shared<FBXEncoderOptionsValidator>());

    gnrx::EncodeOptionsAnnotator annotator(info);
    annotateErrorFallback(annotator);
    annotateFBXEncoderOptions(annotator);
    // Comes last, so that the info is created from a builder that already has its defaults,
    // validator and annotations.
    return createInfo(info);
}

} // namespace common
