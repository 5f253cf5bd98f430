#pragma once

#include "gnr/Export.h"
#include "gnrx/AssetError.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Shape.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gnrx {

// Hands out the shapes of one initial shape, one new shape view per getNext, then empty
// pointers. The shapes are collected when the iterator is made (which may derive the shape tree
// through the generate context); views stay valid after the iterator is gone. An iterator, like
// its generate context, serves one thread. The generate context must be the runtime's own (else
// std::invalid_argument), and an initial-shape index at or beyond its count throws
// std::out_of_range. Errors of the derivation pass unchanged.
class GNR_API ShapeIterator {
public:
    virtual std::shared_ptr<Shape> getNext() = 0;

    ShapeIterator(const ShapeIterator&) = default;
    ShapeIterator& operator=(const ShapeIterator&) = default;

protected:
    ShapeIterator() = default;
    virtual ~ShapeIterator();
};

// The initial shape itself, once; derives nothing.
class GNR_API InitialShapeIterator : public ShapeIterator {
public:
    static std::shared_ptr<InitialShapeIterator> create(GenerateContext& context, std::size_t initialShapeIndex);
    InitialShapeIterator(const InitialShapeIterator&) = default;
    InitialShapeIterator& operator=(const InitialShapeIterator&) = default;
    ~InitialShapeIterator() override;

protected:
    InitialShapeIterator() = default;
};

// Every shape reachable from the root, breadth first.
class GNR_API BreadthFirstIterator : public ShapeIterator {
public:
    static std::shared_ptr<BreadthFirstIterator> create(GenerateContext& context, std::size_t initialShapeIndex);
    BreadthFirstIterator(const BreadthFirstIterator&) = default;
    BreadthFirstIterator& operator=(const BreadthFirstIterator&) = default;
    ~BreadthFirstIterator() override;

protected:
    BreadthFirstIterator() = default;
};

// Every shape reachable from the root, depth first, parents before children.
class GNR_API DepthFirstIterator : public ShapeIterator {
public:
    static std::shared_ptr<DepthFirstIterator> create(GenerateContext& context, std::size_t initialShapeIndex);
    DepthFirstIterator(const DepthFirstIterator&) = default;
    DepthFirstIterator& operator=(const DepthFirstIterator&) = default;
    ~DepthFirstIterator() override;

protected:
    DepthFirstIterator() = default;
};

// The leaf shapes in the order of the tree's leaf list.
class GNR_API LeafIterator : public ShapeIterator {
public:
    static std::shared_ptr<LeafIterator> create(GenerateContext& context, std::size_t initialShapeIndex);
    LeafIterator(const LeafIterator&) = default;
    LeafIterator& operator=(const LeafIterator&) = default;
    ~LeafIterator() override;

protected:
    LeafIterator() = default;
};

// The shapes of the ids, in their order, repeats included; id 0 is skipped. An id that names no
// shape throws util::RuntimeErrorST "ShapeTree::visitSelectedShapes : illegal id <id>".
class GNR_API SelectedShapesIterator : public ShapeIterator {
public:
    static std::shared_ptr<SelectedShapesIterator> create(GenerateContext& context, std::size_t initialShapeIndex,
                                                          const std::vector<std::int32_t>& shapeIds);
    SelectedShapesIterator(const SelectedShapesIterator&) = default;
    SelectedShapesIterator& operator=(const SelectedShapesIterator&) = default;
    ~SelectedShapesIterator() override;

protected:
    SelectedShapesIterator() = default;
};

// Shapes with print output, by ascending id.
class GNR_API SRLPrintIterator : public ShapeIterator {
public:
    static std::shared_ptr<SRLPrintIterator> create(GenerateContext& context, std::size_t initialShapeIndex);
    SRLPrintIterator(const SRLPrintIterator&) = default;
    SRLPrintIterator& operator=(const SRLPrintIterator&) = default;
    ~SRLPrintIterator() override;

protected:
    SRLPrintIterator() = default;
};

// Shapes with rule errors, by ascending id; also the asset errors of the initial shape.
class GNR_API SRLErrorIterator : public ShapeIterator {
public:
    static std::shared_ptr<SRLErrorIterator> create(GenerateContext& context, std::size_t initialShapeIndex);
    // Replaces the content of errors with the asset errors recorded for the initial shape.
    virtual void getAssetErrors(std::vector<AssetErrorPtr>& errors) const = 0;
    SRLErrorIterator(const SRLErrorIterator&) = default;
    SRLErrorIterator& operator=(const SRLErrorIterator&) = default;
    ~SRLErrorIterator() override;

protected:
    SRLErrorIterator() = default;
};

// Shapes that reported at least one value, by ascending id, each once.
class GNR_API SRLReportIterator : public ShapeIterator {
public:
    static std::shared_ptr<SRLReportIterator> create(GenerateContext& context, std::size_t initialShapeIndex);
    SRLReportIterator(const SRLReportIterator&) = default;
    SRLReportIterator& operator=(const SRLReportIterator&) = default;
    ~SRLReportIterator() override;

protected:
    SRLReportIterator() = default;
};

} // namespace gnrx
