#pragma once

// Depth-first traversal of a stage's prims under a predicate, with PruneChildren.

#include "usdl/Stage.h"

#include <vector>

namespace usdl {

// Which prims a traversal visits: the default takes active, defined, loaded, non-abstract prims
// that are no instance proxies; UsdTraverseInstanceProxies widens it by instance proxies.
struct Usd_PrimFlagsPredicate {
    bool instanceProxies = false;
    bool Matches(const UsdPrim& prim) const;
};
inline constexpr Usd_PrimFlagsPredicate UsdPrimDefaultPredicate{};
inline Usd_PrimFlagsPredicate UsdTraverseInstanceProxies(Usd_PrimFlagsPredicate predicate = UsdPrimDefaultPredicate) {
    predicate.instanceProxies = true;
    return predicate;
}

class UsdPrimRange {
public:
    class iterator {
    public:
        iterator() = default;
        const UsdPrim& operator*() const { return mRange->mStack.back(); }
        const UsdPrim* operator->() const { return &mRange->mStack.back(); }
        iterator& operator++();
        bool operator==(const iterator& other) const { return atEnd() == other.atEnd(); }
        // The children of the current prim are not visited.
        void PruneChildren() { mRange->mPrune = true; }

    private:
        friend class UsdPrimRange;
        explicit iterator(UsdPrimRange* range) : mRange(range) {}
        bool atEnd() const { return mRange == nullptr || mRange->mStack.empty(); }
        UsdPrimRange* mRange = nullptr;
    };

    // The start prim and its descendants that match (none when the start does not).
    explicit UsdPrimRange(const UsdPrim& start, Usd_PrimFlagsPredicate predicate = UsdPrimDefaultPredicate);
    // Every prim of the stage below the pseudo-root.
    static UsdPrimRange Stage(const UsdStageRefPtr& stage, Usd_PrimFlagsPredicate predicate = UsdPrimDefaultPredicate);

    // One pass: begin() starts where the range stands.
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

private:
    void advance();

    Usd_PrimFlagsPredicate mPredicate;
    // The current prim at the back; below it, the siblings still to visit, in reverse order.
    std::vector<UsdPrim> mStack;
    bool mPrune = false;
};

} // namespace usdl
