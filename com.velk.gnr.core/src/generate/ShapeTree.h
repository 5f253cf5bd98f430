#pragma once

#include "interpreter/ShapeRecord.h"
#include "occlusion/IntraOcclusionSwitch.h"
#include "rulefile/SRB.h"
#include "shape/Shape.h"
#include "support/ThreadedExecutor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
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

// The records of a tree's shapes, one slot per shape id (entry 0 and ids without one hold an
// empty record): no allocation per shape. Walks see the non-empty records by ascending id as
// (id, record) pairs.
class ShapeRecords {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<std::int32_t, const ShapeRecord&>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        Iterator() = default;
        Iterator(const ShapeRecord* at, const ShapeRecord* first, const ShapeRecord* last)
            : mAt(at), mFirst(first), mLast(last) {
            skipEmpty();
        }
        reference operator*() const { return {static_cast<std::int32_t>(mAt - mFirst), *mAt}; }
        Iterator& operator++() {
            ++mAt;
            skipEmpty();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return mAt == other.mAt; }

    private:
        void skipEmpty() {
            while (mAt != mLast && mAt->empty())
                ++mAt;
        }
        const ShapeRecord* mAt = nullptr;
        const ShapeRecord* mFirst = nullptr;
        const ShapeRecord* mLast = nullptr;
    };

    Iterator begin() const { return {mById.data(), mById.data(), mById.data() + mById.size()}; }
    Iterator end() const { return {mById.data() + mById.size(), mById.data(), mById.data() + mById.size()}; }
    // The number of non-empty records (a walk).
    std::size_t size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }
    bool empty() const { return begin() == end(); }

    // The record of the id, null when empty.
    const ShapeRecord* find(std::int32_t id) const {
        const auto i = static_cast<std::size_t>(id);
        return id >= 0 && i < mById.size() && !mById[i].empty() ? &mById[i] : nullptr;
    }
    // The record of the id to edit (an empty one at first); id must not be negative.
    ShapeRecord& edit(std::int32_t id) {
        const auto i = static_cast<std::size_t>(id);
        if (i >= mById.size()) {
            // Trees of a few dozen shapes and more grow without moving their records each doubling.
            if (i >= mById.capacity())
                mById.reserve(std::max<std::size_t>(2 * (i + 1), kInitialCapacity));
            mById.resize(i + 1);
        }
        return mById[i];
    }
    void erase(std::int32_t id) {
        const auto i = static_cast<std::size_t>(id);
        if (id >= 0 && i < mById.size())
            mById[i] = ShapeRecord();
    }
    void reserve(std::size_t ids) { mById.reserve(ids); }
    // A table without room takes the room of one this thread dropped before; keepTable
    // clears the records and keeps the table's room for the thread.
    void takeKeptTable();
    void keepTable();

private:
    static constexpr std::size_t kInitialCapacity = 32;
    std::vector<ShapeRecord> mById;
};

// The derivation tree of one initial shape with what the rules emitted per shape. Grown by the
// derivation loop on one thread, finalized once, then read-only. The tree owns its shapes (the
// id table holds them); every other list of shapes only points into it.
class ShapeTree {
public:
    using ErrorList = ShapeRecord::ErrorList;
    using Key = ShapeRecord::Key;
    using BoolReports = ShapeRecord::BoolReports;
    using FloatReports = ShapeRecord::FloatReports;
    using StringReports = ShapeRecord::StringReports;
    using Records = ShapeRecords;

    // The root is a copy of the context's initial shape (its seed kept), id 1, level 0, pending.
    explicit ShapeTree(std::shared_ptr<DerivationContext> context);
    ShapeTree(const ShapeTree&) = delete;
    ShapeTree& operator=(const ShapeTree&) = delete;
    ~ShapeTree();

    // Gives the shape the next id and stores it under it; returns it. Throws util::RuntimeErrorST
    // when the ids are exhausted (the shape is destroyed, the tree unchanged).
    Shape* setIdAndAddToMap(std::unique_ptr<Shape> shape);
    // Takes the child into the tree, below the parent (null: as root), and counts its level.
    Shape* addShape(Shape* parent, std::unique_ptr<Shape> child);
    void pushPending(Shape* shape);
    // The front of the pending queue, null when empty.
    Shape* popPending();
    // Unlinks the shape from its parent, clears its id entry and record and destroys it.
    void removeShape(Shape* shape);

    // What the rules emitted for the shape with the id, null when nothing (or no such shape).
    const ShapeRecord* record(std::int32_t id) const;
    // The records by ascending id, each non-empty.
    const Records& records() const { return mRecords; }
    // Replaces the shape's whole record (ignored for an id that names no shape).
    void setRecord(std::int32_t id, ShapeRecord record);
    // Each replaces the shape's list of its kind in its record.
    void setSRLErrors(std::int32_t id, ErrorList errors);
    void setPrint(std::int32_t id, std::wstring print);
    void setBoolReports(std::int32_t id, BoolReports reports);
    void setFloatReports(std::int32_t id, FloatReports reports);
    void setStringReports(std::int32_t id, StringReports reports);
    void setAccessRecord(std::int32_t id, std::shared_ptr<const SRData> record);
    // Erases the shape's record.
    void clearShapeRecords(std::int32_t id);

    // Destroys the listed shapes (whole subtrees below re-derived shapes) with their records and
    // the occluder shapes they recorded.
    void removeSubtreeShapes(const std::vector<Shape*>& shapes);
    void removeOccluderShapesOf(std::int32_t id);
    // Keeps only the querying ids that have no querying ancestor.
    void reduceIntraOcclusionQueries();
    // Renumbers breadth first (occluder shapes last) and re-keys the records, id sets and labels.
    void finalize();
    std::int32_t getDepth() const { return static_cast<std::int32_t>(levelCounts.size()); }

    // The shape with the id, null for none.
    Shape* getShape(std::int32_t id) const;
    // Room for the shapes and records of ids below `ids` before they grow one by one (a tree like
    // the previous one of its work set then allocates its tables once).
    void reserveIds(std::size_t ids);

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
    // Replaces `names` with the names of the attributes the derivation read, each once, in no
    // particular order: the read set closed over the initialisers' reads, keeping the names the
    // rule file declares. util::RuntimeErrorST "id not found" for an index the attribute store
    // lacks (the names found so far stay). Empty when reads were not tracked.
    void extractAttributesUsage(std::vector<std::wstring>& names) const;
    // True when some shape carries an access record (access locations were tracked).
    bool hasAccessRecords() const;

    std::int32_t nextId = 1;
    Shape* root = nullptr;
    std::deque<Shape*> pendingShapes;
    std::vector<Shape*> leafShapes;
    std::vector<Shape*> occluderShapes;
    std::unordered_map<std::int32_t, std::shared_ptr<const std::wstring>> occluderLabels;
    // The shapes by id, owned (null for entry 0 and removed ids).
    std::vector<std::unique_ptr<Shape>> shapesById;
    std::set<std::int32_t> intraOcclusionQueryIds;
    std::vector<std::int32_t> levelCounts;
    std::int32_t derivationWidth = 0;
    std::unordered_set<std::int32_t> readAttributes;
    std::shared_ptr<DerivationContext> derivationContext;

private:
    // The shape's record to edit, null for an id that names no shape.
    ShapeRecord* editRecord(std::int32_t id);
    // Destroys the shape of its id entry (or the shape itself when the entry holds another).
    void destroy(Shape* shape);

    Records mRecords;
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
