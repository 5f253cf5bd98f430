#include "common/EncoderInfos.h"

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

} // namespace common
