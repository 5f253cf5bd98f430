/*
 * Grows, edits and finalizes the derivation tree of one initial shape. shapesById owns the shapes
 * and is indexed by id, while the pending queue, the leaf and occluder lists and the parent and
 * child links are plain pointers into it, so destroying a shape also means clearing whatever still
 * points to it. The records lie in a second table under the same ids. The constructor queues the
 * root, popPending hands out shapes in queue order, and finalize comes last because it renumbers
 * the shapes and moves everything keyed by id along with them. The functions at the end turn a
 * shape's rule method into name and signature text.
 */
#include "generate/ShapeTree.h"

#include "derivation/DerivationContext.h"
#include "gnrx/SRLError.h"

#include "support/KeptVectors.h"
#include "util/base/RuntimeErrorST.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace core {

namespace {

// Translates old ids into new ones: oldById must still be indexed by the old ids while its shapes
// already carry the new ones. If slot 7 holds a shape whose id is now 4, 7 becomes 4. Ids out of
// range, of destroyed shapes or of shapes not reached drop out.
template <class Reached>
std::set<std::int32_t> rekey(const std::set<std::int32_t>& ids, const std::vector<std::unique_ptr<Shape>>& oldById,
                             Reached reached) {
    std::set<std::int32_t> result;
    for (const std::int32_t id : ids) {
        if (id <= 0 || static_cast<std::size_t>(id) >= oldById.size())
            continue;
        const Shape* shape = oldById[static_cast<std::size_t>(id)].get();
        if (shape != nullptr && reached(shape))
            result.insert(shape->id);
    }
    return result;
}

// Null for a rule index of 0 or less, for an index without an entry and for an entry without a
// method; the callers below turn each of these into an empty string.
const srb::SRB::MethodRecord* ruleMethod(const srb::SRB& srb, const Shape& shape) {
    if (shape.ruleIndex <= 0)
        return nullptr;
    const srb::SRB::CPEntry* entry = srb.entry(shape.ruleIndex);
    return entry != nullptr ? entry->method() : nullptr;
}

void dotsAfter(std::wstring& name, std::size_t from) {
    for (std::size_t i = from; i < name.size(); ++i) {
        if (name[i] == L'$')
            name[i] = L'.';
    }
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the ending.
bool endsWith(std::wstring_view text, std::wstring_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The tables of trees of up to a thousand shapes: a worker deriving ahead drops a tree after it
// derived one or two others, sometimes several at once.
constexpr std::size_t kKeptTables = 4;
constexpr std::size_t kKeptTableIdsAtMost = 1024;
using KeptIdTables = util::KeptVectors<std::vector<std::unique_ptr<Shape>>, kKeptTables, kKeptTableIdsAtMost>;
using KeptRecordTables = util::KeptVectors<std::vector<ShapeRecord>, kKeptTables, kKeptTableIdsAtMost>;

// A tree is mostly dropped cold: the thread that derived it went on with others meanwhile. Its
// shapes are fetched this many ahead of their destruction, and what they point to half as many
// ahead, so that the cache misses overlap rather than come one after the other.
constexpr std::size_t kFetchAhead = 8;

// A prefetch for reading is only a hint and does not fault, so null pointers from empty vectors or
// unset members may be passed.
inline void fetch(const void* at) {
    __builtin_prefetch(at, 1, 3);
}

// One prefetch per 64 bytes: an object of 200 bytes is fetched at offsets 0, 64, 128 and 192.
inline void fetchObject(const void* object, std::size_t bytes) {
    const auto* at = static_cast<const char*>(object);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        fetch(at + offset);
}

// What destroying the shape touches besides the shape itself.
inline void fetchShapeParts(const Shape& shape) {
    fetch(shape.children.data());
    fetch(shape.geometry.get());
    fetch(shape.attrIndexSet.get());
}

} // namespace

// The parameter has been moved from by the time the body runs, so the body reads the member. The
// kept tables are taken before the root is added, so that the root already goes into their room.
ShapeTree::ShapeTree(std::shared_ptr<DerivationContext> context) : derivationContext(std::move(context)) {
    KeptIdTables::take(shapesById);
    mRecords.takeKeptTable();
    auto copy = std::make_unique<Shape>(*derivationContext->initialShape);
    copy->pendingArgs = derivationContext->initialShape->pendingArgs;
    root = addShape(nullptr, std::move(copy));
    pushPending(root);
}

ShapeTree::~ShapeTree() {
    // The tables go back to the thread with their room, emptied.
    mRecords.keepTable();
    const std::size_t count = shapesById.size();
    // At i = 10 this fetches shape 18, fetches the parts of shape 14 and destroys shape 10.
    // Finding the parts means reading the shape itself, which is why shape 14 was fetched four
    // steps earlier, at i = 6. Slots of removed ids are null and are skipped.
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kFetchAhead < count && shapesById[i + kFetchAhead])
            fetchObject(shapesById[i + kFetchAhead].get(), sizeof(Shape));
        if (i + kFetchAhead / 2 < count && shapesById[i + kFetchAhead / 2])
            fetchShapeParts(*shapesById[i + kFetchAhead / 2]);
        shapesById[i].reset();
    }
    KeptIdTables::keep(shapesById);
}

void ShapeRecords::takeKeptTable() {
    KeptRecordTables::take(mById);
}

void ShapeRecords::keepTable() {
    // Dropped from the last, each record fetched ahead of its destruction and its report lists
    // half as many ahead (a dropped tree is mostly cold).
    for (std::size_t i = mById.size(); i > 0; --i) {
        // i is one past the record about to be dropped, so i > 8 keeps the unsigned index from
        // wrapping: at i = 9 record 0 is fetched.
        if (i > kFetchAhead)
            fetchObject(&mById[i - 1 - kFetchAhead], sizeof(ShapeRecord));
        if (i > kFetchAhead / 2) {
            const ShapeRecord& ahead = mById[i - 1 - kFetchAhead / 2];
            fetch(ahead.floatReports.data());
            fetch(ahead.boolReports.data());
            fetch(ahead.stringReports.data());
        }
        // pop_back destroys the record but leaves the capacity, which is what the thread keeps.
        mById.pop_back();
    }
    KeptRecordTables::keep(mById);
}

// Negative ids are rejected before the cast, which would make them huge indexes. The slot of a
// removed id is null, so it answers like an unknown id.
Shape* ShapeTree::getShape(std::int32_t id) const {
    if (id <= 0 || static_cast<std::size_t>(id) >= shapesById.size())
        return nullptr;
    return shapesById[static_cast<std::size_t>(id)].get();
}

void ShapeTree::reserveIds(std::size_t ids) {
    shapesById.reserve(ids);
    mRecords.reserve(ids);
}

Shape* ShapeTree::setIdAndAddToMap(std::unique_ptr<Shape> shape) {
    // Tested before the increment, which would overflow.
    if (nextId == std::numeric_limits<std::int32_t>::max())
        throw util::RuntimeErrorST(std::string("ShapeTree::setIdAndAddToMap() : ran out of ids!"));
    const std::int32_t id = nextId;
    // A small table goes straight to 128 slots, enough for ids 0 to 127, rather than growing in
    // several steps that each move the pointers.
    if (shapesById.capacity() < 128 && id < 127)
        shapesById.reserve(128);
    // The slot is made before the id and nextId are set, so a failed allocation leaves the counter
    // as it was. The first shape has id 1 and resizes the table to 2, leaving slot 0 null.
    shapesById.resize(static_cast<std::size_t>(id) + 1);
    shape->id = id;
    nextId = id + 1;
    shapesById[static_cast<std::size_t>(id)] = std::move(shape);
    return shapesById[static_cast<std::size_t>(id)].get();
}

Shape* ShapeTree::addShape(Shape* parent, std::unique_ptr<Shape> owned) {
    Shape* child = setIdAndAddToMap(std::move(owned));
    if (parent != nullptr) {
        child->parent = parent;
        parent->reserveChildren(1);
        parent->children.push_back(child);
        child->depth = parent->depth + 1;
    } else {
        child->depth = 0;
    }
    const auto level = static_cast<std::size_t>(child->depth);
    // A child lies one level below its parent, so when the parent was added here too, a new level
    // is always the next one and one push_back is enough. A root with two children gives the
    // counts {1, 2} and a derivationWidth of 2.
    if (level == levelCounts.size())
        levelCounts.push_back(1);
    else
        ++levelCounts[level];
    // The width is a peak: removing shapes later lowers the level counts but not this value.
    derivationWidth = std::max(derivationWidth, levelCounts[level]);
    return child;
}

void ShapeTree::pushPending(Shape* shape) {
    shape->treeState = 1;
    pendingShapes.push_back(shape);
}

// First in, first out. The queue gives up only its pointer: the shape stays owned by shapesById
// and its treeState is left as it is.
Shape* ShapeTree::popPending() {
    if (pendingShapes.empty())
        return nullptr;
    Shape* shape = pendingShapes.front();
    pendingShapes.pop_front();
    return shape;
}

void ShapeTree::destroy(Shape* shape) {
    // Acts only if the slot of the id holds this very shape, so a shape with a stale id cannot
    // take another one down. The record goes first, while the id can still be read from the shape.
    if (getShape(shape->id) == shape) {
        mRecords.erase(shape->id);
        shapesById[static_cast<std::size_t>(shape->id)].reset();
    }
}

// Only the parent's children list is searched. The pending, leaf and occluder lists are not, so
// the shape must not be in them any more.
void ShapeTree::removeShape(Shape* shape) {
    if (shape->parent != nullptr) {
        auto& siblings = shape->parent->children;
        const auto found = std::find(siblings.begin(), siblings.end(), shape);
        if (found != siblings.end())
            siblings.erase(found);
    }
    destroy(shape);
}

const ShapeRecord* ShapeTree::record(std::int32_t id) const {
    return mRecords.find(id);
}

// The shape is looked up first so that an unknown id does not grow the record table. The pointer
// holds only until the table next grows, so use it at once.
ShapeRecord* ShapeTree::editRecord(std::int32_t id) {
    return getShape(id) != nullptr ? &mRecords.edit(id) : nullptr;
}

void ShapeTree::setRecord(std::int32_t id, ShapeRecord record) {
    if (getShape(id) == nullptr)
        return;
    // An empty record counts as none, so it is erased rather than stored, which could grow the
    // table for nothing.
    if (record.empty())
        mRecords.erase(id);
    else
        mRecords.edit(id) = std::move(record);
}

void ShapeTree::setSRLErrors(std::int32_t id, ErrorList errors) {
    if (ShapeRecord* kept = editRecord(id))
        kept->srlErrors = std::move(errors);
}

void ShapeTree::setPrint(std::int32_t id, std::wstring print) {
    if (ShapeRecord* kept = editRecord(id))
        kept->print = std::move(print);
}

void ShapeTree::setBoolReports(std::int32_t id, BoolReports reports) {
    if (ShapeRecord* kept = editRecord(id))
        kept->boolReports = std::move(reports);
}

void ShapeTree::setFloatReports(std::int32_t id, FloatReports reports) {
    if (ShapeRecord* kept = editRecord(id))
        kept->floatReports = std::move(reports);
}

void ShapeTree::setStringReports(std::int32_t id, StringReports reports) {
    if (ShapeRecord* kept = editRecord(id))
        kept->stringReports = std::move(reports);
}

void ShapeTree::setAccessRecord(std::int32_t id, std::shared_ptr<const SRData> record) {
    if (ShapeRecord* kept = editRecord(id))
        kept->accessRecord = std::move(record);
}

void ShapeTree::clearShapeRecords(std::int32_t id) {
    mRecords.erase(id);
}

// The list must cover whole subtrees, and the caller has to unlink them from parents that stay,
// since no children list is changed here. occluderParents starts with the parents of all occluders
// and loses each destroyed shape, so what is left are the parents that survive. With occluders
// below A, A and B and only B listed, the set ends as {A}: both occluders of A stay, and that of B
// goes with its label.
void ShapeTree::removeSubtreeShapes(const std::vector<Shape*>& shapes) {
    std::unordered_set<const Shape*> removedLeaves;
    std::unordered_set<const Shape*> occluderParents;
    for (const Shape* occluder : occluderShapes)
        occluderParents.insert(occluder->parent);
    for (Shape* shape : shapes) {
        // The state has to be read before the shape is destroyed. Only shapes in state 2 are taken
        // out of leafShapes at the end.
        if (shape->treeState == 2)
            removedLeaves.insert(shape);
        clearShapeRecords(shape->id);
        occluderParents.erase(shape);
        if (shape->depth >= 0 && static_cast<std::size_t>(shape->depth) < levelCounts.size())
            --levelCounts[static_cast<std::size_t>(shape->depth)];
        destroy(shape);
    }
    std::vector<Shape*> kept;
    kept.reserve(occluderShapes.size());
    for (Shape* occluder : occluderShapes) {
        if (occluderParents.count(occluder->parent) != 0) {
            kept.push_back(occluder);
            continue;
        }
        occluderLabels.erase(occluder->id);
        destroy(occluder);
    }
    occluderShapes = std::move(kept);
    // The leaves left keep their order (removed shapes are only compared, never read).
    std::erase_if(leafShapes, [&removedLeaves](const Shape* leaf) { return removedLeaves.count(leaf) != 0; });
}

void ShapeTree::removeOccluderShapesOf(std::int32_t id) {
    const Shape* parent = getShape(id);
    std::vector<Shape*> kept;
    kept.reserve(occluderShapes.size());
    for (Shape* occluder : occluderShapes) {
        // For an unknown id parent is null, and without the first test occluders that have no
        // parent would match it. Such a call keeps every occluder and only drops the query id.
        if (parent == nullptr || occluder->parent != parent) {
            kept.push_back(occluder);
            continue;
        }
        occluderLabels.erase(occluder->id);
        destroy(occluder);
    }
    occluderShapes = std::move(kept);
    intraOcclusionQueryIds.erase(id);
}

void ShapeTree::reduceIntraOcclusionQueries() {
    // The loop walks a copy because erasing the current id from the set being walked would
    // invalidate the iterator. If 2 is above 5 and 5 above 9, and all three query, 9 stops at 5, 5
    // stops at 2, and only 2 remains.
    const std::set<std::int32_t> queries = intraOcclusionQueryIds;
    for (const std::int32_t id : queries) {
        const Shape* shape = getShape(id);
        for (const Shape* up = shape != nullptr ? shape->parent : nullptr; up != nullptr; up = up->parent) {
            if (queries.count(up->id) != 0) {
                intraOcclusionQueryIds.erase(id);
                break;
            }
        }
    }
}

void ShapeTree::finalize() {
    const auto rootId = static_cast<std::size_t>(root->id);
    // The index in order is the new id. Null entries pad the front so that the root keeps its id:
    // with root id 1, entry 0 is null and its children start at 2. If those carried ids 3 and 2 in
    // child order, they become 2 and 3.
    std::vector<Shape*> order(rootId, nullptr);
    order.reserve(shapesById.size());
    order.push_back(root);
    // The vector serves as its own queue: children are appended while it is walked, so the loop
    // goes by index and reads the size anew each time.
    for (std::size_t i = rootId; i < order.size(); ++i) {
        for (Shape* child : order[i]->children)
            order.push_back(child);
    }
    // Occluder shapes are appended after the walk, so they take the highest ids and their own
    // children are not followed.
    order.insert(order.end(), occluderShapes.begin(), occluderShapes.end());
    // Leaves go to encoders by ascending id, the order one thread merges them in: workers merge
    // in the order their runs end.
    const auto idLess = [](const Shape* l, const Shape* r) { return l->id < r->id; };
    // A tree derived on one thread got its ids in this order already: nothing moves.
    bool same = order.size() == shapesById.size();
    // The slots are compared too, since equal sizes do not prove equal order. An id removed along
    // the way leaves a null slot, which forces the renumbering.
    for (std::size_t i = 0; same && i < order.size(); ++i)
        same = order[i] == shapesById[i].get();
    if (same) {
        if (!std::is_sorted(leafShapes.begin(), leafShapes.end(), idLess))
            std::sort(leafShapes.begin(), leafShapes.end(), idLess);
        return;
    }
    for (std::size_t i = rootId; i < order.size(); ++i)
        order[i]->id = static_cast<std::int32_t>(i);
    // Comparing the pointer matters: a shape that was not reached may still carry id 3 while
    // order[3] is a different shape.
    const auto reached = [&order](const Shape* shape) {
        const auto id = static_cast<std::size_t>(shape->id);
        return id < order.size() && order[id] == shape;
    };

    // shapesById still holds the old ids; each shape now carries its new one (those not reached
    // keep an old one, which may be a reached shape's new id: their records go).
    Records records;
    records.reserve(order.size());
    for (std::size_t id = 0; id < shapesById.size(); ++id) {
        const Shape* shape = shapesById[id].get();
        const ShapeRecord* record = mRecords.find(static_cast<std::int32_t>(id));
        // The record is looked up under its old id and stored under the new one. Going through
        // find first keeps edit from making slots for shapes without a record.
        if (shape != nullptr && record != nullptr && reached(shape))
            records.edit(shape->id) = std::move(mRecords.edit(static_cast<std::int32_t>(id)));
    }
    mRecords = std::move(records);
    intraOcclusionQueryIds = rekey(intraOcclusionQueryIds, shapesById, reached);
    std::unordered_map<std::int32_t, std::shared_ptr<const std::wstring>> labels;
    for (auto& [id, label] : occluderLabels) {
        // getShape still takes old ids here, because shapesById is replaced only at the end.
        if (const Shape* shape = getShape(id); shape != nullptr && reached(shape))
            labels.emplace(shape->id, std::move(label));
    }
    occluderLabels = std::move(labels);
    std::vector<std::unique_ptr<Shape>> byId(order.size());
    for (auto& owned : shapesById) {
        if (owned == nullptr)
            continue;
        if (reached(owned.get()))
            byId[static_cast<std::size_t>(owned->id)] = std::move(owned);
    }
    // This has to run before shapesById is replaced: reached reads each leaf's id, and the
    // replacement destroys the shapes that were not moved to byId.
    std::erase_if(leafShapes, [&reached](const Shape* leaf) { return !reached(leaf); });
    std::sort(leafShapes.begin(), leafShapes.end(), idLess);
    // Shapes the walk did not reach are no longer part of the tree.
    shapesById = std::move(byId);
}

// The first "$" stays as the mark between style and rule: "a$b$c" becomes "a$b.c".
std::wstring getRuleNameWithStyle(const srb::SRB& srb, const Shape& shape) {
    const srb::SRB::MethodRecord* method = ruleMethod(srb, shape);
    if (method == nullptr)
        return {};
    std::wstring name = method->name;
    const std::size_t first = name.find(L'$');
    if (first != std::wstring::npos)
        dotsAfter(name, first + 1);
    return name;
}

// "a$b$c" becomes "b.c", and a name without "$" comes back unchanged.
std::wstring removeStylePrefix(const std::wstring& name) {
    const std::size_t first = name.find(L'$');
    std::wstring result = first == std::wstring::npos ? name : name.substr(first + 1);
    dotsAfter(result, 0);
    return result;
}

std::wstring getRuleName(const srb::SRB& srb, const Shape& shape) {
    const srb::SRB::MethodRecord* method = ruleMethod(srb, shape);
    return method == nullptr ? std::wstring() : removeStylePrefix(method->name);
}

// Walks the parameter part of a JVM method descriptor, one type per round. "(Lx/Y;DZ[D)V" gives
// "(fbF)": the object type matches no case and adds no letter, then D gives f, Z gives b and [D
// gives F.
std::wstring getRuleSignature(const srb::SRB& srb, const Shape& shape) {
    const srb::SRB::MethodRecord* method = ruleMethod(srb, shape);
    if (method == nullptr)
        return {};
    const std::wstring& d = method->descriptor;
    std::wstring letters = L"(";
    // A descriptor that is empty or does not open with "(" skips the loop and gives "()".
    std::size_t i = d.empty() || d[0] != L'(' ? d.size() : 1;
    while (i < d.size() && d[i] != L')') {
        std::size_t end = i;
        bool legacyArray = false;
        if (d[end] == L'[') {
            legacyArray = true;
            ++end;
        }
        if (d[end] == L'L') {
            // An object type runs through its semicolon; without one it takes the rest of the
            // text, so the loop ends.
            const std::size_t semicolon = d.find(L';', end);
            end = semicolon == std::wstring::npos ? d.size() : semicolon + 1;
        } else {
            ++end;
        }
        const std::wstring_view type(d.data() + i, end - i);
        // The order of the tests counts: an array of strings also ends with "String;", so the
        // array case must come before the plain one or it would give s instead of S.
        if (type == L"Z")
            letters += L'b';
        else if (type == L"D")
            letters += L'f';
        else if (legacyArray && type == L"[D")
            letters += L'F';
        else if (legacyArray && type == L"[Z")
            letters += L'B';
        else if (legacyArray && endsWith(type, L"String;"))
            letters += L'S';
        else if (endsWith(type, L"FloatArray;"))
            letters += L'F';
        else if (endsWith(type, L"BoolArray;"))
            letters += L'B';
        else if (endsWith(type, L"StringArray;"))
            letters += L'S';
        else if (endsWith(type, L"String;"))
            letters += L's';
        i = end;
    }
    return letters + L")";
}

} // namespace core
