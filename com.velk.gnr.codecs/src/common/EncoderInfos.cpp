/*
 * Derives an encoder's default options, validator and annotations from one table of rows, so the
 * three agree. The installed validator is a wrapper: it runs checkOptionValues first, then hands
 * the codec's own validator either the options as given or a corrected map. The rows are kept as a
 * span, not copied, so the table must outlive the validator.
 */
#include "common/EncoderInfos.h"

#include "gnrx/EncodeOptionsAnnotator.h"

#include <utility>

namespace common {

namespace {

// The encoder's own validator, given the options as checkOptionValues left them.
class TableCheckedValidator : public gnrx::EncodeOptionsValidator {
public:
    TableCheckedValidator(std::wstring encoderId, std::span<const OptionRow> rows,
                          std::shared_ptr<gnrx::EncodeOptionsValidator> validator)
        : mEncoderId(std::move(encoderId)), mRows(rows), mValidator(std::move(validator)) {}

    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override {
        // False means nothing was replaced, so the given options go on as they are and no new map
        // is made.
        if (!checkOptionValues(mEncoderId, options.get(), mRows, builder.get())) {
            mValidator->validate(options, builder, states);
            return;
        }
        // The caller's pointer is not reseated; the inner validator sees this corrected map
        // instead.
        gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> checked(builder->createAttributeMap());
        mValidator->validate(checked, builder, states);
    }

private:
    const std::wstring mEncoderId;
    const std::span<const OptionRow> mRows;
    const std::shared_ptr<gnrx::EncodeOptionsValidator> mValidator;
};

} // namespace

OptionsBuilderPtr newOptionsBuilder() {
    return OptionsBuilderPtr(gnr::AttributeMapBuilder::create());
}

void setOptionTable(gnrx::EncoderInfoBuilder& info, const std::wstring& encoderId, std::span<const OptionRow> rows,
                    std::shared_ptr<gnrx::EncodeOptionsValidator> validator) {
    registerOptionTable(encoderId, rows);
    OptionsBuilderPtr options = newOptionsBuilder();
    setDefaultOptions(*options, rows);
    info.setDefaultOptions(options->createAttributeMap());
    // A null validator means no wrapper either, so the table check is not installed.
    if (validator)
        info.setValidator(std::make_shared<TableCheckedValidator>(encoderId, rows, std::move(validator)));
    gnrx::EncodeOptionsAnnotator annotator(info);
    annotateOptions(annotator, rows);
}

EncoderInfoPtr createInfo(gnrx::EncoderInfoBuilder& info) {
    return EncoderInfoPtr(info.create());
}

} // namespace common
