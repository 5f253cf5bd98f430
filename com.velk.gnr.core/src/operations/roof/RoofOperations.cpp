/*
 * Maps the rule's value type and even flag onto the skeleton roof worker and adds a second warning
 * after the worker's own when it answers false.
 */
#include "operations/roof/RoofOperations.h"

#include "operations/roof/SkeletonRoof.h"

namespace core::ops {

namespace {

bool isByHeight(RoofValueType valueType) {
    // Only byHeight counts as a height; a selector with another value makes the worker read value
    // as degrees.
    return valueType.value() == RoofValueType::of("byHeight").value();
}

} // namespace

void roofGable(OperationContext& context, RoofValueType valueType, double value, double overhangX, double overhangY,
               bool even) {
    const cgal::RoofTypeCode code = even ? 3 : 2;
    if (!buildSkeletonRoof(context, code, value, isByHeight(valueType), overhangX, overhangY))
        context.addSRLWarning(L"roofGable failed.");
}

void roofHip(OperationContext& context, RoofValueType valueType, double value, double overhang, bool even) {
    const cgal::RoofTypeCode code = even ? 1 : 0;
    if (!buildSkeletonRoof(context, code, value, isByHeight(valueType), overhang, 0))
        context.addSRLWarning(L"roofHip failed.");
}

} // namespace core::ops
