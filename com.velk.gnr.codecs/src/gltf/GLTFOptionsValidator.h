#pragma once

// The glTF encoder's options validator (defined in GLTFOptions.cpp).

#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/NamePreparator.h"

#include <memory>

// Completes the glTF encoder's options and sets the state of "memoryBudget": "baseName"
// legalised against ".glb" with its own ASCII file-name preparator, the four enumerations
// replaced by their fallback enumerant when absent or not an enumerant value. Never rejects.
class GLTFEncoderOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    GLTFEncoderOptionsValidator();
    ~GLTFEncoderOptionsValidator() override;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;

private:
    std::unique_ptr<gnrx::AsciiFileNamePreparator> mPreparator;
};
