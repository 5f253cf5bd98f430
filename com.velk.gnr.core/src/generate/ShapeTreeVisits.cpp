// The walks over a finalized shape tree that the shape iterators collect with.
#include "generate/ShapeTree.h"
#include "generate/ShapeVisitor.h"

#include "util/base/RuntimeErrorST.h"

#include <deque>
#include <set>
#include <string>
#include <utility>

namespace core {

void ShapeTree::visitBreadthFirst(ShapeVisitor& visitor) const {
    if (root == nullptr)
        return;
    std::deque<Shape*> queue{root};
    while (!queue.empty()) {
        Shape* shape = queue.front();
        queue.pop_front();
        visitor.visit(shape);
        // Children queue behind everything already waiting, so a level is finished before the next
        // begins. finalize numbers shapes in this same order.
        queue.insert(queue.end(), shape->children.begin(), shape->children.end());
    }
}

void ShapeTree::visitDepthFirst(ShapeVisitor& visitor) const {
    if (root == nullptr)
        return;
    // An explicit stack: trees may be deeper than the native stack allows recursion.
    std::vector<std::pair<Shape*, std::size_t>> stack{{root, 0}};
    visitor.visit(root);
    while (!stack.empty()) {
        auto& [shape, next] = stack.back();
        if (next == shape->children.size()) {
            stack.pop_back();
            continue;
        }
        // The child is taken and the index advanced before emplace_back, which may move the stack
        // and leave shape and next dangling.
        Shape* child = shape->children[next++];
        visitor.visit(child);
        stack.emplace_back(child, 0);
    }
}

void ShapeTree::visitSelectedShapes(const std::vector<std::int32_t>& ids, CollectSelectedShapesVisitor& visitor,
                                    std::vector<Shape*>& target) const {
    // Detaches the target on every way out, including the throw below, so the visitor keeps no
    // pointer to the caller's vector.
    struct Attached {
        CollectSelectedShapesVisitor& visitor;
        ~Attached() { visitor.setTarget(nullptr); }
    } attached{visitor};
    visitor.setTarget(&target);
    for (const std::int32_t id : ids) {
        if (id == 0)
            continue;
        // Checked id by id: shapes named before an illegal id have already been visited when this
        // throws.
        if (id < 0 || static_cast<std::size_t>(id) >= shapesById.size() ||
            shapesById[static_cast<std::size_t>(id)] == nullptr)
            throw util::RuntimeErrorST("ShapeTree::visitSelectedShapes : illegal id " + std::to_string(id));
        visitor.visit(shapesById[static_cast<std::size_t>(id)].get());
    }
}

void ShapeTree::visitShapesWithReports(ShapeVisitor& visitor) const {
    for (const auto& [id, record] : mRecords) {
        if (!record.hasReports())
            continue;
        // The record walk gives ascending ids; a record whose id names no shape is passed over.
        if (Shape* shape = getShape(id))
            visitor.visit(shape);
    }
}

} // namespace core
