#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/Export.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/OptionStates.h"

#include <memory>

namespace gnrx {

// Completes and corrects an encoder's options. Implemented by the codec libraries; may be called
// from several threads at once, so it keeps no per-call state.
class GNR_API EncodeOptionsValidator {
public:
    virtual ~EncodeOptionsValidator();

    // `options` is a snapshot of the options being validated, `builder` holds the same options
    // and receives the corrections, `states` receives the state of each option. May throw.
    virtual void validate(GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                          GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                          std::shared_ptr<OptionStates>& states) = 0;

protected:
    EncodeOptionsValidator() = default;
    EncodeOptionsValidator(const EncodeOptionsValidator&) = default;
    EncodeOptionsValidator& operator=(const EncodeOptionsValidator&) = default;
};

} // namespace gnrx
