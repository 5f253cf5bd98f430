#pragma once

#include "gnrx/EncodeOptionsValidator.h"

#include <memory>

class FBXNamePreparator;

// Completes the FBX encoder's options and sets their states: "baseName" legalised against ".fbx"
// with its own name preparator, every enumeration stored as its value (unknown values as their
// fallback's), "localOffset" "NONE" unless one file per start shape, precisions and
// "maxAtlasDim" clamped, collecting and atlases off when textures are embedded. Never rejects.
class FBXEncoderOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    FBXEncoderOptionsValidator();
    ~FBXEncoderOptionsValidator() override;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;

private:
    std::unique_ptr<FBXNamePreparator> mPreparator;
};
