#pragma once

#include "shape/Shape.h"

#include <vector>

namespace core {

// Visits the core shapes of a walk over a shape tree.
class ShapeVisitor {
public:
    virtual ~ShapeVisitor() = default;
    virtual void visit(Shape* shape) = 0;
};

// Appends every visited shape to its target list (none: the visit is dropped).
class CollectShapesVisitor : public ShapeVisitor {
public:
    explicit CollectShapesVisitor(std::vector<Shape*>* target = nullptr) : mTarget(target) {}
    void visit(Shape* shape) override {
        if (mTarget != nullptr)
            mTarget->push_back(shape);
    }
    void setTarget(std::vector<Shape*>* target) { mTarget = target; }

private:
    std::vector<Shape*>* mTarget;
};

// One class per walk they serve; they behave alike.
class CollectBFShapesVisitor final : public CollectShapesVisitor {
    using CollectShapesVisitor::CollectShapesVisitor;
};
class CollectDFShapesVisitor final : public CollectShapesVisitor {
    using CollectShapesVisitor::CollectShapesVisitor;
};
class CollectLeafShapesVisitor final : public CollectShapesVisitor {
    using CollectShapesVisitor::CollectShapesVisitor;
};
class CollectSelectedShapesVisitor final : public CollectShapesVisitor {
    using CollectShapesVisitor::CollectShapesVisitor;
};

} // namespace core
