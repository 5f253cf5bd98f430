#pragma once

// The step every encoder's encode() starts with: the initial shape's leaf shapes into the encode
// preparator, with the error-fallback path when the shape tree cannot be derived.

#include "gnr/Callbacks.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"

#include <cstddef>
#include <functional>

namespace common {

// The initial shape at the index; throws STATUS_ILLEGAL_VALUE "no initial shape at this index"
// when the context has none.
const gnrx::InitialShape& requireInitialShape(const gnrx::GenerateContext& context, std::size_t initialShapeIndex);

// Adds every leaf shape of the initial shape to the preparator, with the reports propagated to
// each leaf (first write wins) when `leafReports` is set, and answers whether anything was added. When deriving or
// adding fails, `fallBack` (called inside the handler) decides: false rethrows; true reports the failure under
// `location` through the callbacks (nothing is reported for a null `location`) and adds the
// initial shape's own geometry instead.
bool addLeafShapes(gnrx::GenerateContext& context, std::size_t initialShapeIndex, gnrx::EncodePreparator& preparator,
                   bool leafReports, const char* location, gnr::Callbacks* callbacks,
                   const std::function<bool()>& fallBack);

} // namespace common
