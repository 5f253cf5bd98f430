#include "common/EncoderInfos.h"

#include "Icons.h"
#include "common/OptionsValidators.h"
#include "gltf/GLTFEncoder.h"
#include "gltf/GLTFOptions.h"

#include "gnrx/EncodeOptionsAnnotator.h"

namespace common {

OptionsBuilderPtr newOptionsBuilder() {
    return OptionsBuilderPtr(gnr::AttributeMapBuilder::create());
}

void setOptionTable(gnrx::EncoderInfoBuilder& info, std::span<const OptionRow> rows,
                    std::shared_ptr<gnrx::EncodeOptionsValidator> validator) {
    OptionsBuilderPtr options = newOptionsBuilder();
    setDefaultOptions(*options, rows);
    info.setDefaultOptions(options->createAttributeMap());
    if (validator)
        info.setValidator(std::move(validator));
    gnrx::EncodeOptionsAnnotator annotator(info);
    annotateOptions(annotator, rows);
}

EncoderInfoPtr createInfo(gnrx::EncoderInfoBuilder& info) {
    return EncoderInfoPtr(info.create());
}

EncoderInfoPtr createGLTFEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_GEOMETRY);
    info.setID(GLTFEncoder::ID);
    info.setName(L"Khronos Group glTF");
    info.setDescription(L"Encodes geometry into the Khronos Group glTF 2.0 format.");
    info.setExtensions(GLTFEncoder::fileExtensions());
    info.setIcon(codecs::ICON_GLTF);
    setOptionTable(info, gltf::GLTFOptions::rows(), std::make_shared<GLTFEncoderOptionsValidator>());
    return createInfo(info);
}

} // namespace common
