/*
 * Builds the encoder info with its default options, validator and annotations, and wraps it in the
 * factory that registration hands to the manager.
 */
#include "VOBEncoderFactory.h"

#include "common/Registration.h"

#include "VOBOptions.h"

#include "common/EncoderUtils.h"

#include "gnrx/EncodeOptionsAnnotator.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/FileExtensions.h"
#include "gnrx/LogFormatter.h"

#include <exception>
#include <memory>

namespace vob {

common::EncoderInfoPtr createEncoderInfo() {
    // Static, so it is constructed on the first call and shared by later ones.
    static const gnrx::FileExtensions extensions(VOB_FILE_EXTENSION);
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(VOBEncoder::ID);
    info.setName(ENCODER_NAME);
    info.setDescription(ENCODER_DESCRIPTION);
    info.setExtensions(extensions);
    info.setIcon(ICON);

    const common::OptionsBuilderPtr defaults = common::newOptionsBuilder();
    // Agrees with VOBEncoder::encode, which also treats an absent errorFallback as on.
    defaults->setBool(L"errorFallback", true);
    setVOBEncoderDefaultOptions(*defaults);
    info.setDefaultOptions(defaults->createAttributeMap());
    info.setValidator(std::make_shared<VOBOptionsValidator>());

    // The annotator works on info itself, so it has to be finished with before createInfo turns
    // info into the result.
    gnrx::EncodeOptionsAnnotator annotator(info);
    common::annotateErrorFallback(annotator);
    annotateVOBEncoderOptions(annotator);
    return common::createInfo(info);
}

void registerFactory(gnrx::ExtensionManager& manager, FactoryMaker make) {
    // The factory is made inside the guarded call, so an exception from make is caught as well.
    common::registerGuarded("VOB extension", [&] { common::addNewFactory(manager, make); });
}

} // namespace vob

gnrx::ExtensionFactory* VOBEncoderFactory::createInstance() {
    return make<&vob::createEncoderInfo>();
}
