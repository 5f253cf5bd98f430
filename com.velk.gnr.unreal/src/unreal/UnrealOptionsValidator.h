#pragma once

// The Datasmith encoder's options validator: Twinmotion compatibility forces one configuration,
// Unreal base materials exclude texture atlases, levels of detail and scenarios need meshes merged
// per initial shape without a material split, metadata needs meshes merged per initial shape,
// and the base name is legalised as a file name with ".udatasmith". Keeps no state.

#include "gnrx/EncodeOptionsValidator.h"

class UnrealOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    UnrealOptionsValidator() = default;
    ~UnrealOptionsValidator() override = default;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};
