/*
 * Turns the parts of a shape's meshes into child shapes, case by case, and hands each child to a
 * sink that either runs its sequence or evaluates it to a value. The shared split extracts one
 * component list, lets the cases claim entries in case order and leaves a null where an entry is
 * taken, so that later cases pass it over. The list keeps its length and order meanwhile, which is
 * what lets a component's index serve as its position in the array results. The array forms differ
 * just in value type, default and evaluator.
 */
#include "operations/component/ComponentSplit.h"

#include "derivation/SRLEnvironment.h"
#include "operations/OperationSupport.h"
#include "operations/component/Components.h"
#include "values/GCArray.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include "util/base/StringConversion.h"

#include <cstdint>
#include <string>

namespace core::ops {

namespace {

constexpr double DEFAULT_TRIM_PLANE_SIZE = 100.0;
// Indexed by the kind number, 0 to 6, so the order must follow ComponentKind; split tests the
// range before it indexes.
constexpr const char* KIND_NAMES[] = {"v", "e", "fe", "f", "g", "m", "h"};

// A tracker node of kind 0 open for the scope, closed also when an exception leaves it.
class TrackerNode {
public:
    explicit TrackerNode(core::SRTracker* tracker) : mTracker(tracker) {
        if (mTracker != nullptr) {
            mTracker->push(0);
            mOpened = mTracker->current;
        }
    }
    // Returns to the node opened here before the pop, so that nodes left open inside by an
    // exception do not make the pop close the wrong one.
    ~TrackerNode() {
        if (mTracker != nullptr) {
            mTracker->current = mOpened;
            mTracker->pop();
        }
    }
    TrackerNode(const TrackerNode&) = delete;
    TrackerNode& operator=(const TrackerNode&) = delete;

private:
    core::SRTracker* mTracker;
    core::SRTracker::Node* mOpened = nullptr;
};

// Where the children go: their sequences run (comp), or are evaluated into values (arrays).
class ChildSink {
public:
    virtual ~ChildSink() = default;
    // After the extraction, also without components.
    virtual void extracted(std::size_t count) = 0;
    virtual void child(Shape& shape, std::int32_t opSeq, std::uint32_t position) = 0;
    virtual void merged(Shape& shape, std::int32_t opSeq, const std::vector<std::uint32_t>& positions) = 0;
};

class RunSink final : public ChildSink {
public:
    explicit RunSink(OperationContext& context) : mContext(context) {}
    void extracted(std::size_t) override { mContext.storeSnapshot(std::wstring()); }
    void child(Shape& shape, std::int32_t opSeq, std::uint32_t) override { mContext.pushChildShape(shape, opSeq); }
    void merged(Shape& shape, std::int32_t opSeq, const std::vector<std::uint32_t>&) override {
        mContext.pushChildShape(shape, opSeq);
    }

private:
    OperationContext& mContext;
};

// Keeps one slot per component, prefilled with the default, and overwrites the slots whose
// components become children.
template <class T, class Evaluate> class ValueSink final : public ChildSink {
public:
    ValueSink(OperationContext& context, T fill, Evaluate evaluate)
        : mContext(context), mFill(std::move(fill)), mEvaluate(evaluate) {}
    void extracted(std::size_t count) override {
        if (count == 0)
            return;
        const core::SRLSettings* settings = mContext.settings();
        // Without settings the limit is 100000. A limit of zero or less is passed on as 0, because
        // a plain cast would turn -1 into a huge unsigned number. The check comes before the
        // allocation.
        const std::int32_t limit = settings != nullptr ? settings->maxArraySize : 100000;
        GC::checkArraySize(count, limit > 0 ? static_cast<std::uint64_t>(limit) : 0u);
        values.assign(count, mFill);
    }
    void child(Shape& shape, std::int32_t opSeq, std::uint32_t position) override {
        values[position] = mEvaluate(mContext, shape, opSeq);
    }
    void merged(Shape& shape, std::int32_t opSeq, const std::vector<std::uint32_t>& positions) override {
        // One evaluation serves the whole merged child: with positions 1 and 4, values[1] and
        // values[4] get the same result.
        const T value = mEvaluate(mContext, shape, opSeq);
        for (std::uint32_t p : positions)
            values[p] = value;
    }

    std::vector<T> values;

private:
    OperationContext& mContext;
    T mFill;
    Evaluate mEvaluate;
};

std::wstring ruleMessage(const std::string& text) {
    return util::fromOSNarrow(text);
}

void split(OperationContext& context, std::int32_t kind, const GC::SplitNodeParent& cases, ChildSink& sink) {
    const TrackerNode outer(context.tracker());
    Shape& shape = currentShape(context, "comp");
    MeshList meshes;
    getScopeMetricMeshes(shape, meshes);
    // Returns before the sink hears of an extraction, so no snapshot is stored and the array forms
    // give an empty vector.
    if (meshes.empty())
        return;

    // The cases are scanned first, so that the extraction and the normals can leave out work no
    // selector asks for.
    bool borderInside = false, roofEdges = false, objectNormals = false, worldNormals = false;
    for (const auto& c : cases.children) {
        if (!c)
            continue;
        borderInside = borderInside || comp::usesBorderInside(c->constraint);
        roofEdges = roofEdges || comp::usesRoofEdges(c->constraint);
        objectNormals = objectNormals || comp::usesObjectNormal(c->constraint);
        worldNormals = worldNormals || comp::usesWorldNormal(c->constraint);
    }
    const bool knownKind = kind >= 0 && kind <= 6;
    if (roofEdges && knownKind && kind != static_cast<std::int32_t>(ComponentKind::E))
        context.addSRLWarning(ruleMessage(std::string("comp(") + KIND_NAMES[kind] +
                                          ") does not support roof edge selectors; ignoring selector."));
    if (borderInside && kind == static_cast<std::int32_t>(ComponentKind::H))
        context.addSRLWarning(L"comp(h) does not support border and inside selectors; ignoring selector.");

    ComponentList components;
    extractComponents(kind, meshes, components, borderInside, roofEdges);
    sink.extracted(components.size());
    if (components.empty()) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Rule '%s' : comp split: no components selected.") % context.ruleName();
        return;
    }
    // Has to come before the first matches call, because the object and world selectors read the
    // normals stored here.
    setComponentNormals(components, shape, context.objectRotation(), objectNormals, worldNormals);

    // Stays 0 for kinds other than f, so polyToShape adds no trim planes for them.
    double trimPlaneSize = 0.0;
    if (kind == static_cast<std::int32_t>(ComponentKind::F)) {
        const core::SRLSettings* settings = context.settings();
        trimPlaneSize = settings != nullptr ? settings->trimPlanesComputeSize : DEFAULT_TRIM_PLANE_SIZE;
    }
    // Indexes the scope-metric meshes by address: destroyed before them.
    util::MeshEdgesCache cache;
    const auto count = static_cast<std::int64_t>(components.size());

    std::vector<std::unique_ptr<Shape>> children;
    std::vector<std::uint32_t> childPositions;
    ComponentList mergeList;
    std::vector<std::uint32_t> picked;
    // The children of a case are all made before the first is handed on, because compTotal has to
    // be known by then.
    for (const auto& c : cases.children) {
        if (!c)
            continue;
        const TrackerNode caseNode(context.tracker());
        children.clear();
        childPositions.clear();
        mergeList.clear();
        picked.clear();
        const std::int32_t s = c->constraint;
        const bool merge = !c->repeat;
        // Each component goes to the first case that picks it, whether or not its shape can be made.
        const auto take = [&](std::size_t i) {
            picked.push_back(static_cast<std::uint32_t>(i));
            if (merge) {
                mergeList.push_back(std::move(components[i]));
                return;
            }
            std::unique_ptr<Shape> child = components[i]->createShape(shape, trimPlaneSize, cache);
            // A failed shape still uses up its component: the slot is null, no child is pushed,
            // and an array form keeps the default at that position.
            components[i].reset();
            if (!child) {
                gnrx::LogFormatter(gnr::LOG_WARNING,
                                   "Rule '%s' InitialShape '%s': illegal component geometry, no shape created.") %
                    context.ruleName() % "<?>";
                return;
            }
            child->compSelector = s;
            children.push_back(std::move(child));
            childPositions.push_back(static_cast<std::uint32_t>(i));
        };
        if (s != comp::IDX) {
            for (std::size_t i = 0; i < components.size(); ++i) {
                if (components[i] && components[i]->matches(context, s))
                    take(i);
            }
        } else {
            // Positions wrap around in both directions: with 5 components, 7 picks 2 and -1 picks
            // 4. For -5 the first step gives 5, which the second modulo brings back to 0. A
            // position taken by an earlier case picks nothing, not the next free one.
            std::int64_t k = countFromFloat(c->computeValue(context));
            if (k < 0)
                k = count + k % count;
            k %= count;
            if (components[static_cast<std::size_t>(k)])
                take(static_cast<std::size_t>(k));
        }
        if (!merge) {
            for (std::size_t n = 0; n < children.size(); ++n) {
                std::unique_ptr<Shape> child = std::move(children[n]);
                // Index and total count the shapes that were made: if components 0, 2 and 5 match
                // and 2 gives no shape, the children get indexes 0 and 1 of 2, while
                // childPositions holds 0 and 5.
                child->compIndex = static_cast<std::int32_t>(n);
                child->compTotal = static_cast<std::int32_t>(children.size());
                sink.child(*child, c->opSeq, childPositions[n]);
            }
        } else {
            // Empties mergeList. This also runs when the case picked nothing; picked is then empty
            // and the value sink writes no slot.
            std::unique_ptr<Shape> child = makeMergedShape(shape, false, mergeList);
            child->compIndex = 0;
            child->compTotal = 1;
            child->compSelector = s;
            sink.merged(*child, c->opSeq, picked);
        }
    }
}

template <class T, class Evaluate>
std::vector<T> values(OperationContext& context, std::int32_t kind, const GC::SplitNodeParent& cases, T fill,
                      Evaluate evaluate) {
    ValueSink<T, Evaluate> sink(context, std::move(fill), evaluate);
    split(context, kind, cases, sink);
    return std::move(sink.values);
}

} // namespace

void compSplit(OperationContext& context, std::int32_t kind, const GC::SplitNodeParent& cases) {
    RunSink sink(context);
    split(context, kind, cases, sink);
}

std::vector<unsigned char> compBoolValues(OperationContext& context, std::int32_t kind,
                                          const GC::SplitNodeParent& cases) {
    return values<unsigned char>(context, kind, cases, 0, [](OperationContext& c, Shape& s, std::int32_t seq) {
        return static_cast<unsigned char>(c.evaluateBoolSequence(s, seq) ? 1 : 0);
    });
}

std::vector<double> compFloatValues(OperationContext& context, std::int32_t kind, const GC::SplitNodeParent& cases) {
    return values<double>(context, kind, cases, 0.0, [](OperationContext& c, Shape& s, std::int32_t seq) {
        return c.evaluateFloatSequence(s, seq);
    });
}

std::vector<std::shared_ptr<const std::wstring>> compStrValues(OperationContext& context, std::int32_t kind,
                                                               const GC::SplitNodeParent& cases) {
    // Static storage lets the captureless lambda below use it; the same string object fills the
    // slots that no case claims.
    static const auto empty = std::make_shared<const std::wstring>();
    return values<std::shared_ptr<const std::wstring>>(context, kind, cases, empty,
                                                       [](OperationContext& c, Shape& s, std::int32_t seq) {
                                                           // A null result is replaced by the shared empty
                                                           // string, so the array holds no null pointers.
                                                           auto value = c.evaluateStringSequence(s, seq);
                                                           return value ? value : empty;
                                                       });
}

} // namespace core::ops
