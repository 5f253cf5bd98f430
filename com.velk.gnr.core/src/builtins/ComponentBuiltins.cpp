/*
 * Registers four built-ins that take a selector and a case tree: one that runs the component split
 * and three that return its values as bool, float or string arrays. Each handler checks the tree
 * through casesOf, passes the root to the matching core::ops function with the processor, and the
 * value variants wrap the resulting vector with arrayOf.
 */
#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "interpreter/Processor.h"
#include "operations/component/ComponentSplit.h"
#include "values/GCArray.h"

#include "util/base/RuntimeErrorST.h"

#include <memory>

namespace srb {

namespace {

using CompSelector = sel::Selector<"CompSelector">;

// The case list's root, held for the whole call; a null tree or another kind of node ends the run.
const GC::SplitNodeParent& casesOf(const std::shared_ptr<GC::SplitNode>& tree) {
    // Tested before the cast, since dynamic_cast of a null pointer also yields null and would
    // report the wrong message.
    if (!tree)
        throw util::RuntimeErrorST("comp: the case list is null");
    const auto* root = dynamic_cast<const GC::SplitNodeParent*>(tree.get());
    if (root == nullptr)
        throw util::RuntimeErrorST("comp: the root of the case list has no cases");
    // The reference points into the caller's tree, so the caller's shared_ptr must outlive its
    // use.
    return *root;
}

// One row of values, no row when there are none.
template <class T> std::shared_ptr<const GC::Array<T>> arrayOf(std::vector<T> values) {
    // Read before the move below, which leaves the vector's content unspecified. Three values give
    // 1 row, an empty vector 0.
    const std::uint64_t rows = values.empty() ? 0 : 1;
    return GC::makeArray<T>(std::move(values), rows);
}

} // namespace

void registerComponentBuiltins() {
    registerBuiltin<builtinId("comp", "(CompSelector,SN)V")>(
        [](Processor& p, CompSelector kind, const std::shared_ptr<GC::SplitNode>& tree) {
            core::ops::compSplit(p, kind.value(), casesOf(tree));
        });
    registerBuiltin<builtinId("_$compBool", "(CompSelector,SN)BA")>(
        [](Processor& p, CompSelector kind, const std::shared_ptr<GC::SplitNode>& tree) {
            return arrayOf(core::ops::compBoolValues(p, kind.value(), casesOf(tree)));
        });
    registerBuiltin<builtinId("_$compFloat", "(CompSelector,SN)FA")>(
        [](Processor& p, CompSelector kind, const std::shared_ptr<GC::SplitNode>& tree) {
            return arrayOf(core::ops::compFloatValues(p, kind.value(), casesOf(tree)));
        });
    registerBuiltin<builtinId("_$compStr", "(CompSelector,SN)SA")>(
        [](Processor& p, CompSelector kind, const std::shared_ptr<GC::SplitNode>& tree) {
            return arrayOf(core::ops::compStrValues(p, kind.value(), casesOf(tree)));
        });
}

} // namespace srb
