#pragma once

// The options validators of the OBJ and MTL encoders (validate in OBJEncoder.cpp and
// MTLEncoder.cpp).

#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/NamePreparator.h"

#include <memory>

class OBJNamePreparator;

// Completes the OBJ encoder's options and sets their states; legalises "baseName" with its own
// name preparator.
class OBJOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    OBJOptionsValidator();
    ~OBJOptionsValidator() override;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;

private:
    std::unique_ptr<OBJNamePreparator> mPreparator;
};

// Legalises the MTL encoder's "baseName" with its own name preparator.
class MTLOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    MTLOptionsValidator();
    ~MTLOptionsValidator() override;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;

private:
    std::unique_ptr<gnrx::NamePreparator> mPreparator;
};
