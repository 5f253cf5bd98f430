#include "VOBEncoderFactory.h"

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
    static const gnrx::FileExtensions extensions(VOB_FILE_EXTENSION);
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(VOBEncoder::ID);
    info.setName(ENCODER_NAME);
    info.setDescription(ENCODER_DESCRIPTION);
    info.setExtensions(extensions);
    info.setIcon(ICON);

    const common::OptionsBuilderPtr defaults = common::newOptionsBuilder();
    defaults->setBool(L"errorFallback", true);
    setVOBEncoderDefaultOptions(*defaults);
    info.setDefaultOptions(defaults->createAttributeMap());
    info.setValidator(std::make_shared<VOBOptionsValidator>());

    gnrx::EncodeOptionsAnnotator annotator(info);
    common::annotateErrorFallback(annotator);
    annotateVOBEncoderOptions(annotator);
    return common::createInfo(info);
}

void registerFactory(gnrx::ExtensionManager& manager, FactoryMaker make) {
    try {
        std::unique_ptr<gnrx::ExtensionFactory> factory(make());
        manager.addFactory(factory.get());
        factory.release(); // the manager owns it now
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "caught exception during VOB extension registration: ", e);
    } catch (...) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") % "caught unknown exception during VOB extension registration";
    }
}

} // namespace vob

gnrx::ExtensionFactory* VOBEncoderFactory::createInstance() {
    return make<&vob::createEncoderInfo>();
}
