#pragma once

// The rule entries of the roof family: each fills in its overload's defaults, converts the
// enumerations and calls a roof worker; when the worker fails it adds a warning naming the
// built-in.
#include "operations/OperationContext.h"
#include "rulefile/Selector.h"

namespace core::ops {

using RoofValueType = srb::sel::Selector<"RoofValueType">;

// The skeleton gable roof (code 2, 3 with even); "roofGable failed." when it fails.
void roofGable(OperationContext& context, RoofValueType valueType, double value, double overhangX, double overhangY,
               bool even);
// The skeleton hip roof (code 0, 1 with even), overhang X only; "roofHip failed." when it fails.
void roofHip(OperationContext& context, RoofValueType valueType, double value, double overhang, bool even);

} // namespace core::ops
