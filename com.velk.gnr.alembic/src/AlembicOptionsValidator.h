#pragma once

// The Alembic encoder's options validator.

#include "AlembicNamePreparator.h"

#include "gnrx/EncodeOptionsValidator.h"

#include <memory>

// Corrects the options before an encoder is made: cellSize and maxAtlasDim into their ranges,
// the three enumerated options to enumerants of their own enumerations, and the states of
// facesWithHoles, maxAtlasDim and atlasAddWrapBorder. Logs nothing and never rejects; keeps no
// state that validation changes, so any number of threads may validate at once.
class AlembicOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    AlembicOptionsValidator();
    ~AlembicOptionsValidator() override;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;

    AlembicNamePreparator& namePreparator() { return *mNamePreparator; }

private:
    std::unique_ptr<AlembicNamePreparator> mNamePreparator;
};
