#include "generate/ShapeTree.h"

#include "derivation/DerivationContext.h"
#include "gnrx/SRLError.h"

#include "util/RuntimeErrorST.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace core {

namespace {

template <typename Map> void setRecord(ShapeTree& tree, std::set<std::int32_t>& ids, Map& map, std::int32_t id,
                                       typename Map::mapped_type record) {
    const Shape* shape = tree.getShape(id);
    if (shape == nullptr)
        return;
    map[shape] = std::move(record);
    ids.insert(id);
}

template <typename Map> void eraseRecord(std::set<std::int32_t>& ids, Map& map, const Shape* shape, std::int32_t id) {
    ids.erase(id);
    if (shape != nullptr)
        map.erase(shape);
}

std::set<std::int32_t> rekey(const std::set<std::int32_t>& ids, const std::vector<Shape*>& oldById) {
    std::set<std::int32_t> result;
    for (const std::int32_t id : ids) {
        if (id > 0 && static_cast<std::size_t>(id) < oldById.size() && oldById[static_cast<std::size_t>(id)] != nullptr)
            result.insert(oldById[static_cast<std::size_t>(id)]->id);
    }
    return result;
}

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

bool endsWith(std::wstring_view text, std::wstring_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

ShapeTree::ShapeTree(std::shared_ptr<DerivationContext> context) : derivationContext(std::move(context)) {
    auto copy = std::make_unique<Shape>(*derivationContext->initialShape);
    derivationContext->initialShape->pendingArgs.appendTo(copy->pendingArgs);
    addShape(nullptr, copy.get());
    root = copy.release();
    pushPending(root);
}

ShapeTree::~ShapeTree() {
    for (Shape* shape : shapesById)
        delete shape;
}

Shape* ShapeTree::getShape(std::int32_t id) const {
    if (id <= 0 || static_cast<std::size_t>(id) >= shapesById.size())
        return nullptr;
    return shapesById[static_cast<std::size_t>(id)];
}

void ShapeTree::setIdAndAddToMap(Shape* shape) {
    // Tested before the increment, which would overflow.
    if (nextId == std::numeric_limits<std::int32_t>::max())
        throw util::RuntimeErrorST(std::string("ShapeTree::setIdAndAddToMap() : ran out of ids!"));
    const std::int32_t id = nextId;
    if (shapesById.capacity() < 128 && id < 127)
        shapesById.reserve(128);
    shapesById.resize(static_cast<std::size_t>(id) + 1, nullptr);
    shapesById[static_cast<std::size_t>(id)] = shape;
    shape->id = id;
    nextId = id + 1;
}

void ShapeTree::addShape(Shape* parent, Shape* child) {
    setIdAndAddToMap(child);
    if (parent != nullptr) {
        child->parent = parent;
        parent->children.push_back(child);
        child->depth = parent->depth + 1;
    } else {
        child->depth = 0;
    }
    const auto level = static_cast<std::size_t>(child->depth);
    if (level == levelCounts.size())
        levelCounts.push_back(1);
    else
        ++levelCounts[level];
    derivationWidth = std::max(derivationWidth, levelCounts[level]);
}

void ShapeTree::pushPending(Shape* shape) {
    shape->treeState = 1;
    pendingShapes.push_back(shape);
}

Shape* ShapeTree::popPending() {
    if (pendingShapes.empty())
        return nullptr;
    Shape* shape = pendingShapes.front();
    pendingShapes.pop_front();
    return shape;
}

void ShapeTree::removeShape(Shape* shape) {
    if (shape->parent != nullptr) {
        auto& siblings = shape->parent->children;
        const auto found = std::find(siblings.begin(), siblings.end(), shape);
        if (found != siblings.end())
            siblings.erase(found);
    }
    if (getShape(shape->id) == shape)
        shapesById[static_cast<std::size_t>(shape->id)] = nullptr;
    delete shape;
}

void ShapeTree::setSRLErrors(std::int32_t id, ErrorList errors) {
    setRecord(*this, srlErrorIds, srlErrors, id, std::move(errors));
}

void ShapeTree::setPrint(std::int32_t id, std::wstring print) {
    setRecord(*this, printIds, prints, id, std::move(print));
}

void ShapeTree::setBoolReports(std::int32_t id, BoolReports reports) {
    setRecord(*this, boolReportIds, boolReports, id, std::move(reports));
}

void ShapeTree::setFloatReports(std::int32_t id, FloatReports reports) {
    setRecord(*this, floatReportIds, floatReports, id, std::move(reports));
}

void ShapeTree::setStringReports(std::int32_t id, StringReports reports) {
    setRecord(*this, stringReportIds, stringReports, id, std::move(reports));
}

void ShapeTree::setAccessRecord(std::int32_t id, std::shared_ptr<const SRData> record) {
    setRecord(*this, accessRecordIds, accessRecords, id, std::move(record));
}

void ShapeTree::clearShapeRecords(std::int32_t id) {
    const Shape* shape = getShape(id);
    eraseRecord(boolReportIds, boolReports, shape, id);
    eraseRecord(floatReportIds, floatReports, shape, id);
    eraseRecord(stringReportIds, stringReports, shape, id);
    eraseRecord(srlErrorIds, srlErrors, shape, id);
    eraseRecord(printIds, prints, shape, id);
    eraseRecord(accessRecordIds, accessRecords, shape, id);
}

void ShapeTree::removeSubtreeShapes(const std::vector<Shape*>& shapes) {
    std::unordered_set<Shape*> leaves(leafShapes.begin(), leafShapes.end());
    std::unordered_set<const Shape*> occluderParents;
    for (const Shape* occluder : occluderShapes)
        occluderParents.insert(occluder->parent);
    for (Shape* shape : shapes) {
        if (shape->treeState == 2)
            leaves.erase(shape);
        clearShapeRecords(shape->id);
        occluderParents.erase(shape);
        if (shape->depth >= 0 && static_cast<std::size_t>(shape->depth) < levelCounts.size())
            --levelCounts[static_cast<std::size_t>(shape->depth)];
        if (getShape(shape->id) == shape)
            shapesById[static_cast<std::size_t>(shape->id)] = nullptr;
        delete shape;
    }
    std::vector<Shape*> kept;
    kept.reserve(occluderShapes.size());
    for (Shape* occluder : occluderShapes) {
        if (occluderParents.count(occluder->parent) != 0) {
            kept.push_back(occluder);
            continue;
        }
        occluderLabels.erase(occluder->id);
        if (getShape(occluder->id) == occluder)
            shapesById[static_cast<std::size_t>(occluder->id)] = nullptr;
        delete occluder;
    }
    occluderShapes = std::move(kept);
    leafShapes.assign(leaves.begin(), leaves.end());
}

void ShapeTree::removeOccluderShapesOf(std::int32_t id) {
    const Shape* parent = getShape(id);
    std::vector<Shape*> kept;
    kept.reserve(occluderShapes.size());
    for (Shape* occluder : occluderShapes) {
        if (parent == nullptr || occluder->parent != parent) {
            kept.push_back(occluder);
            continue;
        }
        occluderLabels.erase(occluder->id);
        if (getShape(occluder->id) == occluder)
            shapesById[static_cast<std::size_t>(occluder->id)] = nullptr;
        delete occluder;
    }
    occluderShapes = std::move(kept);
    intraOcclusionQueryIds.erase(id);
}

void ShapeTree::reduceIntraOcclusionQueries() {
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
    std::vector<Shape*> order(rootId, nullptr);
    order.reserve(shapesById.size());
    order.push_back(root);
    for (std::size_t i = rootId; i < order.size(); ++i) {
        for (Shape* child : order[i]->children)
            order.push_back(child);
    }
    order.insert(order.end(), occluderShapes.begin(), occluderShapes.end());
    for (std::size_t i = rootId; i < order.size(); ++i)
        order[i]->id = static_cast<std::int32_t>(i);

    srlErrorIds = rekey(srlErrorIds, shapesById);
    printIds = rekey(printIds, shapesById);
    boolReportIds = rekey(boolReportIds, shapesById);
    floatReportIds = rekey(floatReportIds, shapesById);
    stringReportIds = rekey(stringReportIds, shapesById);
    accessRecordIds = rekey(accessRecordIds, shapesById);
    intraOcclusionQueryIds = rekey(intraOcclusionQueryIds, shapesById);
    std::unordered_map<std::int32_t, std::shared_ptr<const std::wstring>> labels;
    for (auto& [id, label] : occluderLabels) {
        if (const Shape* shape = getShape(id))
            labels.emplace(shape->id, std::move(label));
    }
    occluderLabels = std::move(labels);
    shapesById = std::move(order);
}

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

std::wstring getRuleSignature(const srb::SRB& srb, const Shape& shape) {
    const srb::SRB::MethodRecord* method = ruleMethod(srb, shape);
    if (method == nullptr)
        return {};
    const std::wstring& d = method->descriptor;
    std::wstring letters = L"(";
    std::size_t i = d.empty() || d[0] != L'(' ? d.size() : 1;
    while (i < d.size() && d[i] != L')') {
        std::size_t end = i;
        bool legacyArray = false;
        if (d[end] == L'[') {
            legacyArray = true;
            ++end;
        }
        if (d[end] == L'L') {
            const std::size_t semicolon = d.find(L';', end);
            end = semicolon == std::wstring::npos ? d.size() : semicolon + 1;
        } else {
            ++end;
        }
        const std::wstring_view type(d.data() + i, end - i);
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
