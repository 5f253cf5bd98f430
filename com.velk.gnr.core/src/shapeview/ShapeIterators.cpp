// The shape iterators of the extension interface: each collects its core shapes when it is made
// and hands out one new shape view per getNext.
#include "generate/GenerateContextImpl.h"
#include "generate/ShapeVisitor.h"
#include "shapeview/ShapeImpl.h"

#include "gnrx/ShapeIterator.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace core {

namespace {

// The list-based part every tree iterator shares.
template <class Base> class TreeIteratorImpl : public Base {
public:
    // The tree is moved into mTree, so derived constructors must read mTree and not their own
    // parameter, which is empty once this has run.
    explicit TreeIteratorImpl(std::shared_ptr<ShapeTree> tree) : mTree(std::move(tree)) {}

    // Walks mShapes by index. An empty list gives null at the first call, and once the end is
    // reached each further call gives null again, because mPosition stays at the size.
    std::shared_ptr<gnrx::Shape> getNext() override {
        if (mPosition >= mShapes.size())
            return nullptr;
        const Shape* shape = mShapes[mPosition++];
        // The view gets the shared tree as well as the core shape, so it does not depend on the
        // iterator staying alive. Two calls never share a view object, even for the same core
        // shape.
        return std::make_shared<ShapeImpl>(*shape, mTree->derivationContext, mTree);
    }

protected:
    // Shared ownership of the tree keeps the raw pointers in mShapes usable between calls; without
    // it they could dangle once the context drops its tree.
    std::shared_ptr<ShapeTree> mTree;
    // Filled during construction and only read afterwards, so the order and the set of shapes are
    // fixed from then on. The pointers are not owned here.
    std::vector<Shape*> mShapes;
    // Index of the next shape to hand out; it only grows, so an iterator cannot be rewound and a
    // second pass needs a new one.
    std::size_t mPosition = 0;
};

// Records the tree's breadth-first walk. The visitor writes straight into mShapes through a
// pointer, which works because the base part is complete before this constructor's body runs.
class BreadthFirstIteratorImpl final : public TreeIteratorImpl<gnrx::BreadthFirstIterator> {
public:
    explicit BreadthFirstIteratorImpl(std::shared_ptr<ShapeTree> tree) : TreeIteratorImpl(std::move(tree)) {
        CollectBFShapesVisitor visitor(&mShapes);
        mTree->visitBreadthFirst(visitor);
    }
};

// Same scheme as the breadth-first iterator, with the tree's depth-first walk deciding the order.
class DepthFirstIteratorImpl final : public TreeIteratorImpl<gnrx::DepthFirstIterator> {
public:
    explicit DepthFirstIteratorImpl(std::shared_ptr<ShapeTree> tree) : TreeIteratorImpl(std::move(tree)) {
        CollectDFShapesVisitor visitor(&mShapes);
        mTree->visitDepthFirst(visitor);
    }
};

// Needs no walk of the tree: it goes through the tree's own leaf list in its stored order and
// passes each entry to the collecting visitor.
class LeafIteratorImpl final : public TreeIteratorImpl<gnrx::LeafIterator> {
public:
    explicit LeafIteratorImpl(std::shared_ptr<ShapeTree> tree) : TreeIteratorImpl(std::move(tree)) {
        CollectLeafShapesVisitor visitor(&mShapes);
        for (Shape* leaf : mTree->leafShapes)
            visitor.visit(leaf);
    }
};

// Limits the walk to the shapes named by ids. Here the result list is handed to the tree's visit
// method itself, not to the visitor. The ids are used only during construction, so the caller's
// vector may go away afterwards.
class SelectedShapesIteratorImpl final : public TreeIteratorImpl<gnrx::SelectedShapesIterator> {
public:
    SelectedShapesIteratorImpl(std::shared_ptr<ShapeTree> tree, const std::vector<std::int32_t>& ids)
        : TreeIteratorImpl(std::move(tree)) {
        CollectSelectedShapesVisitor visitor;
        mTree->visitSelectedShapes(ids, visitor, mShapes);
    }
};

// The record iterators are their own collecting visitors.
template <class Base> class RecordIteratorImpl : public TreeIteratorImpl<Base>, public ShapeVisitor {
public:
    using TreeIteratorImpl<Base>::TreeIteratorImpl;
    // The constructors below reach this while the object is still being built. That works because
    // this class is already complete then, and the final classes derived from it do not override
    // visit.
    void visit(Shape* shape) override { this->mShapes.push_back(shape); }

protected:
    // The shapes whose record has what `has` asks for, by ascending id.
    template <class Has> void visitRecords(Has has) {
        // An id can have a record without the tree giving a shape for it; such a record is
        // skipped, so mShapes never receives a null from here.
        for (const auto& [id, record] : this->mTree->records()) {
            if (!has(record))
                continue;
            if (Shape* shape = this->mTree->getShape(id))
                visit(shape);
        }
    }
};

// Picks the shapes whose record holds print output. A shape whose record has only errors is left
// out here and appears in the error iterator.
class SRLPrintIteratorImpl final : public RecordIteratorImpl<gnrx::SRLPrintIterator> {
public:
    explicit SRLPrintIteratorImpl(std::shared_ptr<ShapeTree> tree) : RecordIteratorImpl(std::move(tree)) {
        visitRecords([](const ShapeRecord& record) { return !record.print.empty(); });
    }
};

// Iterates over the shapes with rule errors; asset errors belong to no shape in this list and are
// fetched separately through getAssetErrors.
class SRLErrorIteratorImpl final : public RecordIteratorImpl<gnrx::SRLErrorIterator> {
public:
    explicit SRLErrorIteratorImpl(std::shared_ptr<ShapeTree> tree) : RecordIteratorImpl(std::move(tree)) {
        visitRecords([](const ShapeRecord& record) { return !record.srlErrors.empty(); });
    }

    // Independent of the iteration position, so it can be called before, during or after the
    // getNext loop.
    void getAssetErrors(std::vector<gnrx::AssetErrorPtr>& errors) const override {
        const DerivationContext& context = *mTree->derivationContext;
        // The assignment replaces what the caller's vector held. It has to come before the loop,
        // which appends the errors of each asset cache behind those of the context.
        errors = context.assetErrors;
        for (const AssetCache& cache : context.assetCaches)
            cache.appendErrors(errors);
    }
};

// Leaves the choice of shapes to the tree, which calls back into visit on this object, instead of
// testing the records with a predicate.
class SRLReportIteratorImpl final : public RecordIteratorImpl<gnrx::SRLReportIterator> {
public:
    explicit SRLReportIteratorImpl(std::shared_ptr<ShapeTree> tree) : RecordIteratorImpl(std::move(tree)) {
        mTree->visitShapesWithReports(*this);
    }
};

// Works from the derivation context alone and yields at most one shape, so it shares nothing with
// the tree-based iterators.
class InitialShapeIteratorImpl final : public gnrx::InitialShapeIterator {
public:
    explicit InitialShapeIteratorImpl(std::shared_ptr<DerivationContext> context) : mContext(std::move(context)) {}

    std::shared_ptr<gnrx::Shape> getNext() override {
        if (mDone)
            return nullptr;
        mDone = true;
        // The null third argument is the tree: the initial shape is viewed without one. The
        // context is passed along so that the view shares its ownership.
        return std::make_shared<ShapeImpl>(*mContext->initialShape, mContext, nullptr);
    }

private:
    // Keeps the context, and with it the initial shape read in getNext, alive until the iterator
    // is dropped.
    std::shared_ptr<DerivationContext> mContext;
    bool mDone = false;
};

// Turns the public context into its implementation and fetches the shape tree for one index; the
// tree-based create functions all go through here.
std::shared_ptr<ShapeTree> treeOf(gnrx::GenerateContext& context, std::size_t index) {
    return GenerateContextImpl::of(context).getShapeTree(index);
}

} // namespace

} // namespace core

namespace gnrx {

// The interface destructors are defined out of line, so their code is emitted here and not in each
// client that includes the interface header.
ShapeIterator::~ShapeIterator() = default;
InitialShapeIterator::~InitialShapeIterator() = default;
BreadthFirstIterator::~BreadthFirstIterator() = default;
DepthFirstIterator::~DepthFirstIterator() = default;
LeafIterator::~LeafIterator() = default;
SelectedShapesIterator::~SelectedShapesIterator() = default;
SRLPrintIterator::~SRLPrintIterator() = default;
SRLErrorIterator::~SRLErrorIterator() = default;
SRLReportIterator::~SRLReportIterator() = default;

// Asks for the derivation context, not the shape tree, since this iterator reads nothing from a
// tree.
std::shared_ptr<InitialShapeIterator> InitialShapeIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<core::InitialShapeIteratorImpl>(
        core::GenerateContextImpl::of(context).getDerivationContext(index));
}

std::shared_ptr<BreadthFirstIterator> BreadthFirstIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<core::BreadthFirstIteratorImpl>(core::treeOf(context, index));
}

std::shared_ptr<DepthFirstIterator> DepthFirstIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<core::DepthFirstIteratorImpl>(core::treeOf(context, index));
}

std::shared_ptr<LeafIterator> LeafIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<core::LeafIteratorImpl>(core::treeOf(context, index));
}

// The ids are filtered while the iterator is being made, so changing shapeIds later has no effect
// on it.
std::shared_ptr<SelectedShapesIterator> SelectedShapesIterator::create(GenerateContext& context, std::size_t index,
                                                                       const std::vector<std::int32_t>& shapeIds) {
    return std::make_shared<core::SelectedShapesIteratorImpl>(core::treeOf(context, index), shapeIds);
}

std::shared_ptr<SRLPrintIterator> SRLPrintIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<core::SRLPrintIteratorImpl>(core::treeOf(context, index));
}

std::shared_ptr<SRLErrorIterator> SRLErrorIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<core::SRLErrorIteratorImpl>(core::treeOf(context, index));
}

std::shared_ptr<SRLReportIterator> SRLReportIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<core::SRLReportIteratorImpl>(core::treeOf(context, index));
}

} // namespace gnrx
