#pragma once

#include "gnrx/EncodeOptionsValidator.h"

// The shape-buffer encoder's options validator: enumerations written back as the enumerants
// they name ("emitReports" FULL, "facesWithHoles" PASS when missing or unknown), the quality and
// scaling factor clamped into their ranges, one-layer defaults for empty "encodeInitialShapes"
// (["shapeNull"]) and "generateModels" ([true]); "facesWithHoles" disabled while
// "triangulateMeshes" is on.
class ShapeBufferOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};
