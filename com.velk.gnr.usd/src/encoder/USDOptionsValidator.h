#pragma once

// The USD encoder's options validator.

#include "gnrx/EncodeOptionsValidator.h"

// Completes the options before an encoder is made: "baseName" (or its default) legalized as a
// file name against the encoder's layer extension, written back when that succeeds. Keeps no
// state, so any number of threads may validate at once. Never rejects.
class USDOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    USDOptionsValidator() = default;
    ~USDOptionsValidator() override = default;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};
