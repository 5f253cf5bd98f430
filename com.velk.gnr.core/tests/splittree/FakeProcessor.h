/*
 * Gives split-tree tests an in-memory set of processor services and short builders for split
 * trees. A test fills the edit tree and the operation sequences first and then creates the
 * tracker, which receives the processor itself and reaches the shape stack and the edits through
 * it. Matching edits come back through applyLocalEdits, which logs them and writes them to the top
 * shape's attribute set, where floatOf finds them.
 */
#pragma once

#include "gc/SplitNode.h"
#include "builtins/SplitNodeBuiltins.h"
#include "interpreter/ProcessorServices.h"
#include "derivation/LocalEditKeys.h"
#include "shape/Shape.h"
#include "shapeattributes/AttributeStore.h"
#include "localedits/SRTracker.h"

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace splittest {

// The interpreter's side for split-tree tests: a shape stack, operation sequences as functions,
// local edits applied as float attributes of the top shape.
class FakeProcessor : public srb::ProcessorServices {
public:
    // The start shape is both the bottom of the stack and the run shape. Just its address is kept,
    // so it has to outlive the processor.
    explicit FakeProcessor(core::Shape& start) : runShapePtr(&start) { stack.push_back(&start); }

    // A tracker that applies and queries local edits, entered at a fresh root.
    core::SRTracker& withTracker() {
        // Edits have to be added before this call: entering the root in beginRun can already apply
        // those that match it.
        trackerPtr = std::make_unique<core::SRTracker>(false, this);
        trackerPtr->beginRun();
        return *trackerPtr;
    }
    // Adds a float local edit with the given key.
    void addFloatEdit(const std::wstring& key, double value) {
        std::wstring name;
        core::LocalEditNode* node = core::parseLocalEditKey(keys, key, name);
        // Throwing here keeps a mistyped key from turning into a test that silently runs without
        // its edit.
        if (node == nullptr)
            throw std::invalid_argument("illegal test key");
        node->values->floats.emplace_back(name, value);
    }
    // The float attribute the shape sees, or the fallback.
    double floatOf(const core::Shape& shape, const std::wstring& name, double fallback) const {
        const std::int32_t index = store.lookup(shape.attrIndexSet, name);
        // A negative index means that the set has no such attribute.
        return index < 0 ? fallback : store.getFloatValue(index);
    }

    core::Shape* topShape() override { return stack.empty() ? nullptr : stack.back(); }
    void pushShape(core::Shape* shape) override { stack.push_back(shape); }
    void popShape() override { stack.pop_back(); }
    core::SRTracker* tracker() override { return trackerPtr.get(); }
    const core::Shape* runShape() const override { return runShapePtr; }
    bool derivationRun() const override { return derivation; }
    const core::LocalEditNode& localEditKeys() const override { return keys; }
    void applyLocalEdits(const core::LocalEditValues& values) override {
        // The address is logged, not a copy, so an entry can be read only while its values exist.
        applied.push_back(&values);
        core::Shape& top = *topShape();
        // The set index returned by one setFloat is the input of the next, so the shape ends with
        // a set that holds the whole list.
        for (const auto& [name, value] : values.floats)
            top.attrIndexSet = store.setFloat(top.attrIndexSet, name, value);
    }
    double runOperationSequence(std::int32_t index) override {
        // An index without a function makes at() throw; -1 turns into a huge size_t and throws
        // too.
        return opSeqs.at(static_cast<std::size_t>(index))(*this);
    }
    double checkFloat(double value) override {
        // Infinities of both signs share the INF message; NaN has its own.
        if (std::isfinite(value))
            return value;
        throw std::runtime_error(std::isnan(value) ? "NaN check!" : "INF check!");
    }
    void addSRLWarning(const std::wstring& message) override { warnings.push_back(message); }

    std::vector<core::Shape*> stack;
    std::unique_ptr<core::SRTracker> trackerPtr;
    core::LocalEditNode keys;
    const core::Shape* runShapePtr = nullptr;
    bool derivation = true;
    core::AttributeStore store;
    std::vector<std::function<double(FakeProcessor&)>> opSeqs;
    std::vector<std::wstring> warnings;
    std::vector<const core::LocalEditValues*> applied;
};

using NodePtr = std::shared_ptr<GC::SSplitNode>;

inline NodePtr part(std::int32_t scale, double size) {
    return std::static_pointer_cast<GC::SSplitNode>(
        GC::createSplitNode(scale, GC::SplitValue::constant(size), false, 0));
}
inline NodePtr computedPart(std::int32_t scale, std::int32_t opSeq) {
    return std::static_pointer_cast<GC::SSplitNode>(
        GC::createSplitNode(scale, GC::SplitValue::fromOpSeq(opSeq), false, 0));
}
inline NodePtr group(std::int32_t scale, double size, bool repeat, std::vector<NodePtr> children) {
    // The last argument 1 asks for a group, which can take children; the part builders pass 0 for
    // a leaf.
    auto node =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(scale, GC::SplitValue::constant(size), repeat, 1));
    for (auto& child : children)
        GC::addSplitNode(node, std::move(child));
    return node;
}

inline std::vector<double> sizesOf(const std::vector<GC::SplitLeafInfo>& leaves) {
    std::vector<double> sizes;
    for (const auto& leaf : leaves)
        sizes.push_back(leaf.size);
    return sizes;
}

} // namespace splittest
