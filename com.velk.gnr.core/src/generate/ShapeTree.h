#pragma once

#include "support/ThreadedExecutor.h"
#include "rulefile/SRB.h"
#include "shape/Shape.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gnrx {
class SRLError;
}

namespace srb {
class Processor;
}

namespace core {

class CollectSelectedShapesVisitor;
class DerivationContext;
class ProcRunCmd;
class ShapeVisitor;
struct SRData;

// The entries of one intra occluder that the second derivation pass switches: those listed under
// a querying shape's id are switched off while that shape is derived again.
class IntraOcclusionSwitch {
public:
    virtual ~IntraOcclusionSwitch() = default;
    virtual void setEntriesEnabled(std::int32_t queryId, bool enabled) = 0;
};

// The derivation tree of one initial shape with what the rules emitted per shape. Grown by the
// derivation loop on one thread, finalized once, then read-only.
class ShapeTree {
public:
    using ErrorList = std::vector<std::shared_ptr<gnrx::SRLError>>;
    using Key = std::shared_ptr<const std::wstring>;
    using BoolReports = std::vector<std::pair<Key, bool>>;
    using FloatReports = std::vector<std::pair<Key, double>>;
    using StringReports = std::vector<std::pair<Key, std::shared_ptr<const std::wstring>>>;

    // The root is a copy of the context's initial shape (its seed kept), id 1, level 0, pending.
    explicit ShapeTree(std::shared_ptr<DerivationContext> context);
    ShapeTree(const ShapeTree&) = delete;
    ShapeTree& operator=(const ShapeTree&) = delete;
    ~ShapeTree();

    // Gives the shape the next id and stores it under it. Throws util::RuntimeErrorST when the
    // ids are exhausted (nothing changes then).
    void setIdAndAddToMap(Shape* shape);
    // Takes the child into the tree, below the parent (null: as root), and counts its level.
    void addShape(Shape* parent, Shape* child);
    void pushPending(Shape* shape);
    // The front of the pending queue, null when empty.
    Shape* popPending();
    // Unlinks the shape from its parent, clears its id entry and destroys it.
    void removeShape(Shape* shape);

    // Each replaces the shape's whole record of its kind and records the id.
    void setSRLErrors(std::int32_t id, ErrorList errors);
    void setPrint(std::int32_t id, std::wstring print);
    void setBoolReports(std::int32_t id, BoolReports reports);
    void setFloatReports(std::int32_t id, FloatReports reports);
    void setStringReports(std::int32_t id, StringReports reports);
    void setAccessRecord(std::int32_t id, std::shared_ptr<const SRData> record);
    // Erases the shape's records of the six kinds.
    void clearShapeRecords(std::int32_t id);

    // Destroys the listed shapes (whole subtrees below re-derived shapes) with their records and
    // the occluder shapes they recorded.
    void removeSubtreeShapes(const std::vector<Shape*>& shapes);
    void removeOccluderShapesOf(std::int32_t id);
    // Keeps only the querying ids that have no querying ancestor.
    void reduceIntraOcclusionQueries();
    // Renumbers breadth first (occluder shapes last) and re-keys the id sets and labels.
    void finalize();
    std::int32_t getDepth() const { return static_cast<std::int32_t>(levelCounts.size()); }

    // The shape with the id, null for none.
    Shape* getShape(std::int32_t id) const;

    // Walks of a finalized tree (ShapeTreeVisits.cpp). From the root through the children lists:
    // breadth first, and depth first with each shape before its children.
    void visitBreadthFirst(ShapeVisitor& visitor) const;
    void visitDepthFirst(ShapeVisitor& visitor) const;
    // The shapes of the ids in their order (repeats each time, 0 skipped), collected into target
    // (attached to the visitor for the call). util::RuntimeErrorST
    // "ShapeTree::visitSelectedShapes : illegal id <id>" for an id that names no shape.
    void visitSelectedShapes(const std::vector<std::int32_t>& ids, CollectSelectedShapesVisitor& visitor,
                             std::vector<Shape*>& target) const;
    // The shapes with a bool, float or string report, by ascending id, each once.
    void visitShapesWithReports(ShapeVisitor& visitor) const;

    std::int32_t nextId = 1;
    Shape* root = nullptr;
    std::list<Shape*> pendingShapes;
    std::list<Shape*> leafShapes;
    std::vector<Shape*> occluderShapes;
    std::unordered_map<std::int32_t, std::shared_ptr<const std::wstring>> occluderLabels;
    std::vector<Shape*> shapesById;
    std::set<std::int32_t> intraOcclusionQueryIds;
    std::vector<std::int32_t> levelCounts;
    std::int32_t derivationWidth = 0;
    std::set<std::int32_t> srlErrorIds;
    std::map<const Shape*, ErrorList> srlErrors;
    std::set<std::int32_t> printIds;
    std::map<const Shape*, std::wstring> prints;
    std::set<std::int32_t> boolReportIds;
    std::map<const Shape*, BoolReports> boolReports;
    std::set<std::int32_t> floatReportIds;
    std::map<const Shape*, FloatReports> floatReports;
    std::set<std::int32_t> stringReportIds;
    std::map<const Shape*, StringReports> stringReports;
    std::set<std::int32_t> accessRecordIds;
    std::map<const Shape*, std::shared_ptr<const SRData>> accessRecords;
    std::unordered_set<std::int32_t> readAttributes;
    std::shared_ptr<DerivationContext> derivationContext;
};

// Rule names of a shape's rule method (rule index 0 or less: empty).
// The method's name with every "$" after the first replaced by ".".
std::wstring getRuleNameWithStyle(const srb::SRB& srb, const Shape& shape);
// The text after the first "$" (the whole name without one), every further "$" made ".".
std::wstring removeStylePrefix(const std::wstring& name);
std::wstring getRuleName(const srb::SRB& srb, const Shape& shape);
// "(" + one letter per parameter (b f s B F S) + ")".
std::wstring getRuleSignature(const srb::SRB& srb, const Shape& shape);

} // namespace core
