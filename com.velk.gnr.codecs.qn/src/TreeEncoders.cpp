// The shape tree, shape attributes and attribute usage encoders.
#include "QNEncoders.h"
#include "QNFrame.h"

#include "qn/QNCodecs.h"

#include "gnrx/Shape.h"
#include "gnrx/ShapeIterator.h"
#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qn {

namespace {

const std::vector<std::int32_t> ROOT_ONLY = {1};

} // namespace

void ShapeTreeEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    IQNCallbacks& callbacks =
        qnCallbacks(getCallbacks(), "ShapeTreeEncoder::encode() : unsupported Callbacks implementation.");
    const double* origin = readOrigin(*getOptions());
    if (origin == nullptr)
        failOption("%1%: encode() : encoder attribute '%2%' not set or size != 3!", getID(), L"origin");
    // Filled through the address in the key while getBlindData runs, so it must stay in place
    // until then.
    QNShapeTreeData tree;
    tree.origin = origin;
    const std::wstring key = commandKey(L"/QN/extractShapeTree", &tree);
    // Created without createGuarded: a failure reaches the caller whatever errorHandling says.
    const std::shared_ptr<gnrx::SelectedShapesIterator> shapes =
        gnrx::SelectedShapesIterator::create(context, initialShapeIndex, ROOT_ONLY);
    if (const std::shared_ptr<gnrx::Shape> root = shapes->getNext())
        root->getBlindData(key);
    // Called even when the iterator yields no root; the tree then goes out as it was constructed,
    // apart from the origin.
    callbacks.addShapeTree(initialShapeIndex, tree.attrDef, tree.offsets, tree.shapeData, tree.indices,
                           tree.stringArrays, tree.doubleAttributes, tree.stringAttributes, tree.boolAttributes);
}

// Sends one addShapeAttributes call for each selected shape. The first shape alone decides the
// keys and their types, and later shapes are read with that same list, so the key arrays stay
// equal over all calls for this initial shape.
void ShapeAttributesEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    IQNCallbacks& callbacks =
        qnCallbacks(getCallbacks(), "ShapeAttributesEncoder::encode() : unsupported Callbacks implementation.");
    const std::vector<std::int32_t> ids = shapeIdSegment(*getOptions(), getID(), initialShapeIndex);
    const std::shared_ptr<gnrx::SelectedShapesIterator> shapes =
        gnrx::SelectedShapesIterator::create(context, initialShapeIndex, ids);

    // The name points into keyNames, which is filled once and not changed afterwards. Changing
    // keyNames later could leave these pointers dangling.
    struct Key {
        const std::wstring* name;
        gnr::Attributable::PrimitiveType type;
    };
    std::vector<Key> keys;
    std::vector<std::wstring> keyNames; // the first shape's keys outlive it here
    std::vector<std::string> boolKeys, floatKeys, stringKeys;
    std::vector<std::uint8_t> bools;
    std::vector<double> floats;
    std::vector<std::string> strings;
    bool first = true;
    for (std::shared_ptr<gnrx::Shape> shape = shapes->getNext(); shape; shape = shapes->getNext()) {
        if (first) {
            first = false;
            keyNames = shape->getKeys();
            for (const std::wstring& name : keyNames) {
                const gnr::Attributable::PrimitiveType type = shape->getType(name);
                switch (type) {
                case gnr::Attributable::PT_STRING:
                    stringKeys.push_back(util::toUTF8FromUTF16(name));
                    break;
                case gnr::Attributable::PT_FLOAT:
                    floatKeys.push_back(util::toUTF8FromUTF16(name));
                    break;
                case gnr::Attributable::PT_BOOL:
                    boolKeys.push_back(util::toUTF8FromUTF16(name));
                    break;
                default:
                    // Continues the loop over the names, not the switch, so an attribute of
                    // another type gets neither a key string nor an entry in keys.
                    continue;
                }
                keys.push_back({&name, type});
            }
        }
        // The values are cleared for each shape but the key lists are kept, so that position i of
        // a value list belongs to position i of its key list. With keys a (float), b (string) and
        // c (float), floatKeys is {a, c} and each shape sends two floats and one string.
        bools.clear();
        floats.clear();
        strings.clear();
        for (const Key& key : keys) {
            switch (key.type) {
            case gnr::Attributable::PT_STRING:
                strings.push_back(util::toUTF8FromUTF16(shape->getString(*key.name)));
                break;
            case gnr::Attributable::PT_FLOAT:
                floats.push_back(shape->getFloat(*key.name));
                break;
            // Just bool is left here, because keys takes no types other than the three above.
            default:
                bools.push_back(shape->getBool(*key.name) ? 1 : 0);
                break;
            }
        }
        callbacks.addShapeAttributes(initialShapeIndex, static_cast<std::int32_t>(shape->getID()), boolKeys, bools,
                                     floatKeys, floats, stringKeys, strings);
    }
}

void AttributeUsageEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    IQNCallbacks& callbacks =
        qnCallbacks(getCallbacks(), "AttributeUsageEncoder::encode() : unsupported Callbacks implementation.");
    // Filled through its address during getBlindData. If there is no root it stays empty, and the
    // callback gets two empty lists.
    std::vector<std::wstring> names;
    const std::wstring key = commandKey(L"/QN/extractAttributesUsage", &names);
    const std::shared_ptr<gnrx::SelectedShapesIterator> shapes = createGuarded(
        *getOptions(), [&] { return gnrx::SelectedShapesIterator::create(context, initialShapeIndex, ROOT_ONLY); });
    if (!shapes)
        return;
    if (const std::shared_ptr<gnrx::Shape> root = shapes->getNext())
        root->getBlindData(key);
    // wchar_t holds code points here: each name is encoded to UTF-16, pairs above U+FFFF.
    std::vector<char16_t> chars;
    // The names lie in chars one after the other without separators, and the lengths are what
    // splits them again. They count UTF-16 units: "ab" followed by a single character above U+FFFF
    // gives four units and the lengths {2, 2}.
    std::vector<std::int32_t> lengths;
    lengths.reserve(names.size());
    for (const std::wstring& name : names) {
        const std::size_t before = chars.size();
        util::forEachUTF16Unit(name, [&](char16_t unit) { chars.push_back(unit); });
        lengths.push_back(static_cast<std::int32_t>(chars.size() - before));
    }
    callbacks.addReadAttributes(initialShapeIndex, chars, lengths);
}

} // namespace qn
