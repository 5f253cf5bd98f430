#pragma once

#include "gnrx/EncodeOptionsValidator.h"

// The shape-buffer encoder's options validator: changes nothing until its encoder brings its
// checks.
class ShapeBufferOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};
