#pragma once

// The component split: cases pick components of one kind by selector or position, each picked
// component (or all a case picked, merged) becomes a child whose case sequence runs at once;
// the array forms evaluate the sequences and return one value per component.
#include "operations/OperationContext.h"
#include "shape/SplitNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core::ops {

// comp(kind) { cases }: `cases` is the root of the case list.
void compSplit(OperationContext& context, std::int32_t kind, const GC::SplitNodeParent& cases);

// The array forms; one value per component in component order, a component no case picked the
// default; empty without components. std::runtime_error of GC::checkArraySize above
// "/srlenv/maxArraySize".
std::vector<unsigned char> compBoolValues(OperationContext& context, std::int32_t kind,
                                          const GC::SplitNodeParent& cases);
std::vector<double> compFloatValues(OperationContext& context, std::int32_t kind, const GC::SplitNodeParent& cases);
std::vector<std::shared_ptr<const std::wstring>> compStrValues(OperationContext& context, std::int32_t kind,
                                                               const GC::SplitNodeParent& cases);

} // namespace core::ops
