#pragma once

// The options validators of the library's own encoders. Each changes nothing until its encoder
// brings its checks.

#include "gnrx/EncodeOptionsValidator.h"

class OBJOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

class MTLOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

class ShapeBufferOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};
