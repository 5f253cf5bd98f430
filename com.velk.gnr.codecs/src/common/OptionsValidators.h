#pragma once

// The options validators of the library's own encoders. Each changes nothing until its encoder
// brings its checks.

#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/NamePreparator.h"

class OBJNamePreparator;

// Completes the OBJ encoder's options and sets their states; legalises "baseName" with its own
// name preparator (obj/OBJEncoder.cpp).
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

// Legalises the MTL encoder's "baseName" with its own name preparator (obj/MTLEncoder.cpp).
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

class ShapeBufferOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};
