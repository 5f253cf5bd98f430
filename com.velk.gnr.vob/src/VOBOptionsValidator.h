#pragma once

// The VOB encoder's options validator: repairs the base name, the enumerations, the precisions
// and the atlas dimension, and sets which options are enabled. It logs and rejects nothing.

#include "VOBNamePreparator.h"

#include "gnrx/EncodeOptionsValidator.h"

#include <memory>

class VOBOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    VOBOptionsValidator();
    ~VOBOptionsValidator() override;
    // Reads only `options`; writes into `builder`; sets only ENABLED and DISABLED.
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;

private:
    std::unique_ptr<VOBNamePreparator> mPreparator;
};
