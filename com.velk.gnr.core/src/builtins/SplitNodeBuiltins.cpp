/*
 * Builds, one call at a time, the trees that operations such as split and setback take. The
 * functions in GC create, number and link nodes; the handlers in srb turn popped arguments into
 * SplitValues and call them. A node is created first, and the returned handle is then passed to
 * the calls that set its operation sequence or put it under a parent. Whether a number is a
 * constant or an operation sequence index is settled by the signature at registration.
 */
#include "builtins/SplitNodeBuiltins.h"

#include "interpreter/BuiltinFamilies.h"
#include "interpreter/BuiltinHandlers.h"
#include "util/base/RuntimeErrorST.h"

#include <utility>

namespace GC {

namespace {

// Writes both value pairs, so a node without a second size gets the fields of a default
// SplitValue.
void setValues(SplitNode& node, SplitValue value, SplitValue second) {
    node.valueOpSeq = value.opSeq;
    node.value = value.value;
    node.value2OpSeq = second.opSeq;
    node.value2 = second.value;
}

} // namespace

// Makes a plain SplitNode, which addSplitNode refuses as a parent, so a case can't have children.
// The last argument is accepted to fit the signature and ignored.
std::shared_ptr<SplitNode> createSplitCase(std::int32_t selector, SplitValue value, bool repeat, std::int32_t) {
    auto node = std::make_shared<SplitNode>();
    node->constraint = selector;
    setValues(*node, value, SplitValue{});
    node->repeat = repeat;
    return node;
}

// The form with one size fills in an empty second value and shares the leaf or group choice below.
std::shared_ptr<SplitNode> createSplitNode(std::int32_t scale, SplitValue size, bool repeat, std::int32_t last) {
    return createSplitNode(scale, size, SplitValue{}, repeat, last);
}

std::shared_ptr<SplitNode> createSplitNode(std::int32_t scale, SplitValue size, SplitValue second, bool repeat,
                                           std::int32_t last) {
    std::shared_ptr<SSplitNode> node;
    // A last of 0 makes a leaf and drops the repeat argument; any other number makes a group that
    // keeps it. With repeat true, last 0 gives an SNLeaf whose repeat stays at its default, and
    // last 1 gives an SSplitNode with repeat true.
    if (last == 0) {
        node = std::make_shared<SNLeaf>(); // a part never repeats on its own
    } else {
        node = std::make_shared<SSplitNode>();
        node->repeat = repeat;
    }
    node->constraint = scale;
    setValues(*node, size, second);
    return node;
}

// The result is a SplitNodeParent, the type that the setback built-ins require of a case list's
// root. The argument is ignored.
std::shared_ptr<SplitNode> createSplitRoot(std::int32_t) {
    auto node = std::make_shared<SplitNodeParent>();
    node->constraint = -1;
    node->valueOpSeq = 0;
    return node;
}

// Replaces whatever sequence the node had, so the last call wins.
void addOpSeq(const std::shared_ptr<SplitNode>& node, std::int32_t opSeq) {
    if (!node)
        throw util::RuntimeErrorST("_$addOpSeq: the split node is null");
    node->opSeq = opSeq;
}

void addSplitNode(const std::shared_ptr<SplitNode>& parent, std::shared_ptr<SplitNode> child) {
    auto* group = dynamic_cast<SplitNodeParent*>(parent.get());
    // The cast fails for a null parent as well as for a node that can't have children; the parent
    // handle is tested again just to choose the message.
    if (group == nullptr)
        throw util::RuntimeErrorST(parent ? "_$addSplitNode: the parent node cannot have children"
                                          : "_$addSplitNode: the parent node is null");
    group->addChild(std::move(child));
}

} // namespace GC

namespace srb {

namespace {

using GC::SplitNode;
using GC::SplitValue;
using NodePtr = std::shared_ptr<SplitNode>;

// constant and opSeq wrap the SplitValue factories as plain functions, so that they can be
// template arguments of the handlers below.
SplitValue constant(double v) {
    return SplitValue::constant(v);
}
SplitValue opSeq(std::int32_t index) {
    return SplitValue::fromOpSeq(index);
}

using Scale = sel::Selector<"Scale">;

// A case node of a selector list, its value a constant (D) or an operation sequence (I); the
// selector type is deduced where the handler is registered.
template <class V, SplitValue (*Make)(V), class Selector>
NodePtr caseNode(Processor&, Selector selector, V value, bool repeat, std::int32_t last) {
    return GC::createSplitCase(selector.value(), Make(value), repeat, last);
}

// Scale is spelled out here, not deduced, because these nodes go through createSplitNode, where
// last decides between leaf and group.
template <class V, SplitValue (*Make)(V)>
NodePtr scaleNode(Processor&, Scale scale, V size, bool repeat, std::int32_t last) {
    return GC::createSplitNode(scale.value(), Make(size), repeat, last);
}

// The two sizes choose their kind independently, which gives the four combinations registered
// below.
template <class V, SplitValue (*Make)(V), class W, SplitValue (*Make2)(W)>
NodePtr scaleNode2(Processor&, Scale scale, V size, W second, bool repeat, std::int32_t last) {
    return GC::createSplitNode(scale.value(), Make(size), Make2(second), repeat, last);
}

} // namespace

void registerSplitTreeBuiltins() {
    registerBuiltin<builtinId("_$addOpSeq", "(SN,I)V")>(
        [](Processor&, const NodePtr& node, std::int32_t index) { GC::addOpSeq(node, index); });
    // The child comes in as a const reference, so addSplitNode gets a copy of the handle and the
    // caller's own handle stays valid.
    registerBuiltin<builtinId("_$addSplitNode", "(SN,SN)V")>(
        [](Processor&, const NodePtr& parent, const NodePtr& child) { GC::addSplitNode(parent, child); });
    registerBuiltin<builtinId("_$createSplitRoot", "(I)SN")>(
        [](Processor&, std::int32_t ignored) { return GC::createSplitRoot(ignored); });

    registerBuiltin<builtinId("_$createSplitNode", "(Comp,D,Z,I)SN")>(&caseNode<double, constant>);
    registerBuiltin<builtinId("_$createSplitNode", "(Comp,I,Z,I)SN")>(&caseNode<std::int32_t, opSeq>);
    registerBuiltin<builtinId("_$createSplitNode", "(InnerRectangle,D,Z,I)SN")>(&caseNode<double, constant>);
    registerBuiltin<builtinId("_$createSplitNode", "(InnerRectangle,I,Z,I)SN")>(&caseNode<std::int32_t, opSeq>);
    registerBuiltin<builtinId("_$createSplitNode", "(Setback,D,Z,I)SN")>(&caseNode<double, constant>);
    registerBuiltin<builtinId("_$createSplitNode", "(Setback,I,Z,I)SN")>(&caseNode<std::int32_t, opSeq>);
    registerBuiltin<builtinId("_$createSplitNode", "(ShapeLUO,D,Z,I)SN")>(&caseNode<double, constant>);
    registerBuiltin<builtinId("_$createSplitNode", "(ShapeLUO,I,Z,I)SN")>(&caseNode<std::int32_t, opSeq>);

    registerBuiltin<builtinId("_$createSplitNode", "(Scale,D,Z,I)SN")>(&scaleNode<double, constant>);
    registerBuiltin<builtinId("_$createSplitNode", "(Scale,I,Z,I)SN")>(&scaleNode<std::int32_t, opSeq>);
    registerBuiltin<builtinId("_$createSplitNode", "(Scale,D,D,Z,I)SN")>(
        &scaleNode2<double, constant, double, constant>);
    registerBuiltin<builtinId("_$createSplitNode", "(Scale,D,I,Z,I)SN")>(
        &scaleNode2<double, constant, std::int32_t, opSeq>);
    registerBuiltin<builtinId("_$createSplitNode", "(Scale,I,D,Z,I)SN")>(
        &scaleNode2<std::int32_t, opSeq, double, constant>);
    registerBuiltin<builtinId("_$createSplitNode", "(Scale,I,I,Z,I)SN")>(
        &scaleNode2<std::int32_t, opSeq, std::int32_t, opSeq>);
}

} // namespace srb
