/*
 * Flattens a shape tree into the integer, number and string arrays of the caller's
 * QNShapeTreeData. prepare must run first: it counts the shapes, distinct materials and attribute
 * states, writes the schema and gives the arrays their final length. writeRecords then walks the
 * tree and fills them through two running positions, one in shapeData and one in indices. A record
 * points at blocks of slots in indices; a slot is a pair of length and value, the value being a
 * flag, -1 or a position in one of the pools. Equal strings, single numbers, materials and
 * attribute states are stored once and shared by position.
 */
#include "apphooks/ShapeTreeExtractor.h"

#include "constants/ShapeTreeKeys.h"
#include "derivation/DerivationContext.h"
#include "generate/ShapeTree.h"
#include "localedits/AccessLocations.h"
#include "material/MaterialImpl.h"
#include "shape/Shape.h"
#include "shapeview/ShapeImpl.h"
#include "values/RuleText.h"

#include "util/Geometry.h"
#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <cmath>
#include <limits>
#include <string>

namespace core {

namespace {

// These counts size the indices array in prepare, so the block writers must emit exactly as many
// slots: symbol and box are the 2 internal ones, writeInitialShapeBlock writes 8, writeShapeBlock
// 23 and writeUsageBlock 6. A key added to a table needs its write at the same place in the
// matching writer.
constexpr std::size_t kShapeSlots = constants::SHAPE_KEYS.size();
constexpr std::size_t kMaterialSlots = constants::MATERIAL_KEYS.size();
constexpr std::size_t kInitialShapeSlots = constants::INITIAL_SHAPE_KEYS.size();
constexpr std::size_t kInternalSlots = constants::INTERNAL_KEYS.size();
constexpr std::size_t kUsageSlots = constants::SHAPE_TREE_FIELDS.size();
static_assert(kShapeSlots == 23 && kMaterialSlots == 83 && kInitialShapeSlots == 8 && kInternalSlots == 2 &&
              kUsageSlots == 6);
// 2 + 8 + 83 + 23 + 6 = 122 schema entries exist before any rule attribute is added.
constexpr std::int32_t kBuiltinCount =
    static_cast<std::int32_t>(kInternalSlots + kInitialShapeSlots + kMaterialSlots + kShapeSlots + kUsageSlots);
static_assert(kBuiltinCount == 122);

// The schema's type code of a stored rule-attribute type.
std::int32_t typeCode(std::int32_t storedType) {
    // An unlisted type throws. prepare calls this while it builds the schema, so the error comes
    // before a record is written.
    switch (storedType) {
    case AttributeStore::BOOL:
        return constants::KEY_TYPE_BOOL;
    case AttributeStore::FLOAT:
        return constants::KEY_TYPE_FLOAT;
    case AttributeStore::STRING:
        return constants::KEY_TYPE_STRING;
    case AttributeStore::BOOLARRAY:
        return constants::KEY_TYPE_BOOL_ARRAY;
    case AttributeStore::FLOATARRAY:
        return constants::KEY_TYPE_FLOAT_ARRAY;
    case AttributeStore::STRINGARRAY:
        return constants::KEY_TYPE_STRING_ARRAY;
    default:
        throw util::RuntimeErrorST("extracting shapetree attributes: unexpected type!");
    }
}

// Each index followed by ".", the last "." replaced by the terminator; the terminator alone for
// an empty path.
void appendPath(std::wstring& out, const std::vector<std::int32_t>& path, wchar_t terminator) {
    // The cast prints a negative index as its unsigned value, -1 as 4294967295, so no minus sign
    // enters the text. Path {0, 2} with ':' gives "0.2:".
    for (const std::int32_t index : path) {
        out += std::to_wstring(static_cast<std::uint32_t>(index));
        out += L'.';
    }
    // An empty path has added no "." of its own, so replacing the last character would overwrite
    // text that was in the string before.
    if (path.empty())
        out += terminator;
    else
        out.back() = terminator;
}

// Lengths and positions are stored as signed 32-bit integers, which leaves -1 free as a mark; the
// value must fit that range.
std::int32_t toInt(std::size_t value) {
    return static_cast<std::int32_t>(value);
}

} // namespace

// One shape of the depth-first walk: its child node numbers as given so far and the counts of
// the names its subtree read and wrote.
struct ShapeTreeExtractor::Frame {
    // The frame holds a plain pointer; the tree must outlive the walk.
    const Shape* shape = nullptr;
    std::int32_t node = 0;
    std::int32_t parent = -1;
    // Index of the child to descend into next; once it equals the child count the subtree is done
    // and the record can be written.
    std::size_t nextChild = 0;
    std::vector<std::int32_t> children;
    // Counts per name, the shape's own accesses plus those its finished children added when they
    // were popped.
    std::map<std::wstring, std::int64_t> reads;
    std::map<std::wstring, std::int64_t> writes;
    // Number of leaves below the shape; a shape without children counts itself as 1.
    std::int64_t leaves = 0;
};

std::size_t ShapeTreeExtractor::U16Hash::operator()(const std::u16string& text) const {
    // 64-bit FNV-1a over the code units' bytes, low byte first.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char16_t unit : text) {
        hash = (hash ^ (static_cast<std::uint64_t>(unit) & 0xFFu)) * 1099511628211ull;
        hash = (hash ^ (static_cast<std::uint64_t>(unit) >> 8)) * 1099511628211ull;
    }
    // Where size_t has 32 bits, the low half of the hash remains.
    return static_cast<std::size_t>(hash);
}

// Puts 0.0 at index 0 and 1.0 at index 1, the indices poolNumber returns for these values without
// a lookup. This holds as long as the target's number pool is empty when the extractor is made.
ShapeTreeExtractor::ShapeTreeExtractor(QNShapeTreeData& target) : mTarget(target) {
    mTarget.doubleAttributes.push_back(0.0);
    mTarget.doubleAttributes.push_back(1.0);
}

ShapeTreeExtractor::~ShapeTreeExtractor() = default;

// Returns the position of the text in the pool of UTF-16 units, appending it when it is new. The
// pool has no terminators, so a position means nothing without the length stored next to it. Empty
// text gets position 0 and adds nothing; its length of 0 tells it from a text that starts there.
std::int32_t ShapeTreeExtractor::poolString(const std::wstring& text) {
    if (text.empty())
        return 0;
    mScratch.clear();
    util::forEachUTF16Unit(text, [this](char16_t unit) { mScratch.push_back(unit); });
    if (const auto found = mStrings.find(mScratch); found != mStrings.end())
        return found->second;
    std::vector<char16_t>& pool = mTarget.stringAttributes;
    pool.insert(pool.end(), mScratch.begin(), mScratch.end());
    // The text was appended just before, so its start is the new size less its length: 5 units
    // added to a pool of 12 start at 17 - 5 = 12.
    const std::int32_t position = toInt(pool.size() - mScratch.size());
    mStrings.emplace(mScratch, position);
    return position;
}

std::int32_t ShapeTreeExtractor::poolNumber(double value) {
    if (value == 0.0)
        return 0;
    if (value == 1.0)
        return 1;
    std::vector<double>& pool = mTarget.doubleAttributes;
    // NaN is not equal to itself and cannot serve as a lookup key, so a NaN is appended anew each
    // time and kept out of mNumbers.
    if (std::isnan(value)) {
        pool.push_back(value);
        return toInt(pool.size() - 1);
    }
    if (const auto found = mNumbers.find(value); found != mNumbers.end())
        return found->second;
    pool.push_back(value);
    const std::int32_t index = toInt(pool.size() - 1);
    mNumbers.emplace(value, index);
    return index;
}

// Counts first, then writes the schema, then sizes the arrays. The counting rules must match the
// sharing rules of writeRecord: one material block per distinct material, one attribute block per
// distinct state pointer. If they differ, the writers run past the end of indices or leave slots
// unused.
void ShapeTreeExtractor::prepare(const ShapeTree& tree) {
    mTree = &tree;
    mContext = tree.derivationContext.get();
    if (tree.root == nullptr || mContext == nullptr)
        throw util::RuntimeErrorST("extracting shapetree: the tree has no root or no derivation context");

    // Both maps serve for their sizes alone; the -1 values are not read. A null attribute state
    // counts as a state of its own, as it does in writeRecord.
    std::size_t shapes = 0;
    std::map<util::Material, std::int32_t> materials;
    std::unordered_map<const AttributeStore::AttrIndexSet*, std::int32_t> states;
    std::vector<const Shape*> stack{tree.root};
    while (!stack.empty()) {
        const Shape* shape = stack.back();
        stack.pop_back();
        ++shapes;
        materials.emplace(shape->material, -1);
        states.emplace(shape->attrIndexSet.get(), -1);
        stack.insert(stack.end(), shape->children.rbegin(), shape->children.rend());
    }
    mTracked = tree.hasAccessRecords();

    mTarget.offsets.resize(shapes);

    const AttributeStore& store = mContext->attributeStore;
    mRuleAttributes.clear();
    for (std::wstring& name : store.getNames()) {
        // Stored names the rule file has no method for are left out. Without a rule file the list
        // stays empty and the attribute blocks have no slots.
        if (mContext->ruleFile && mContext->ruleFile->hasMethod(name)) {
            // Index and type are looked up before the name is moved into the list, since the move
            // leaves it unusable as a key.
            const std::int32_t index = store.getIndex(name);
            const std::int32_t type = store.getTableType(name);
            mRuleAttributes.push_back({std::move(name), index, type});
        }
    }
    const std::int32_t count = kBuiltinCount + toInt(mRuleAttributes.size());
    std::vector<std::int32_t>& schema = mTarget.attrDef;
    // The entry count, then five integers per entry: with 3 rule attributes the count is 125 and
    // the schema has 626 integers.
    schema.assign(5 * static_cast<std::size_t>(count) + 1, -1);
    schema[0] = count;
    std::size_t at = 1;
    const auto describe = [&](std::wstring_view name, std::int32_t code, std::int32_t group, std::size_t index) {
        std::size_t units = 0;
        util::forEachUTF16Unit(name, [&units](char16_t) { ++units; });
        schema[at] = toInt(units);
        schema[at + 1] = poolString(std::wstring(name));
        schema[at + 2] = code;
        schema[at + 3] = group;
        // Offset of the entry's slot from the start of its block, in integers. A slot takes two,
        // so the third entry of a block lies at offset 4.
        schema[at + 4] = toInt(2 * index);
        at += 5;
    };
    for (const constants::KeyTable& table : constants::KEY_TABLES) {
        // The rule attributes go in ahead of the table of group 5, as group 4. Their row number i
        // is also their slot in writeAttributeBlock, which runs over the same list in the same
        // order.
        if (table.group == 5) {
            for (std::size_t i = 0; i < mRuleAttributes.size(); ++i)
                describe(mRuleAttributes[i].name, typeCode(mRuleAttributes[i].type), 4, i);
        }
        for (std::size_t i = 0; i < table.entries.size(); ++i)
            describe(table.entries[i].key, table.entries[i].code, table.group, i);
    }

    // Without access records all shapes share one usage block, so one is reserved.
    const std::size_t tracked = mTracked ? shapes : 1;
    // A record has nine fixed integers plus one per child. As every shape but the root is the
    // child of one other, n shapes need 9n + (n - 1) = 10n - 1 integers; the root checked above
    // makes n at least 1.
    mTarget.shapeData.resize(10 * shapes - 1);
    // The fill value 1 is the length of a single value: writeFloat, writeBool and writeDerived
    // rely on it and write the second integer alone. For 3 shapes, 2 materials, 1 state and 4 rule
    // attributes without access records the size is 2 * (6 + 8 + 166 + 69 + 4 + 6) = 518.
    mTarget.indices.assign(2 * (kInternalSlots * shapes + kInitialShapeSlots + kMaterialSlots * materials.size() +
                                kShapeSlots * shapes + mRuleAttributes.size() * states.size() + kUsageSlots * tracked),
                           1);
}

// Numbers the shapes when they are entered but writes a record when all children are done, because
// a record needs the child numbers and the subtree's usage counts. A root with two leaves gets
// numbers 0, 1 and 2, while the records follow as 1, 2, 0 at positions 0, 9 and 18; the offsets
// array leads from number to record. The positions and node numbers carry on from call to call, so
// one extractor serves one walk.
void ShapeTreeExtractor::writeRecords(const ShapeTree& tree) {
    mTree = &tree;
    mContext = tree.derivationContext.get();
    // One frame per level; each holds as many child slots as its shape has children.
    std::vector<Frame> frames;
    frames.reserve(static_cast<std::size_t>(std::max(tree.getDepth(), 1)));
    const auto push = [&frames](const Shape* shape, std::int32_t node, std::int32_t parent) {
        Frame& frame = frames.emplace_back();
        frame.shape = shape;
        frame.node = node;
        frame.parent = parent;
        frame.children.reserve(shape->children.size());
    };
    push(tree.root, mNextNode++, -1);
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.nextChild < top.shape->children.size()) {
            const Shape* child = top.shape->children[top.nextChild++];
            const std::int32_t node = mNextNode++;
            top.children.push_back(node);
            // Copied out before the push, as growing the vector would leave the reference
            // dangling.
            const std::int32_t parent = top.node;
            push(child, node, parent); // may move `top`
            continue;
        }
        if (top.shape->children.empty())
            top.leaves = 1;
        // The shape's own accesses join what its children have already added, just before the
        // record that reports them is written.
        if (mTracked) {
            if (const ShapeRecord* record = tree.record(top.shape->id); record != nullptr && record->accessRecord) {
                for (const SRData::NodeAccesses& accesses : record->accessRecord->nodes) {
                    // An access without a name is counted under the empty name.
                    for (const SRData::Name& name : accesses.readNames)
                        ++top.reads[name ? *name : std::wstring()];
                    for (const SRData::Name& name : accesses.setNames)
                        ++top.writes[name ? *name : std::wstring()];
                }
            }
        }
        writeRecord(top);
        // Hands the totals up before the frame goes, so that each ancestor's counts cover its
        // whole subtree. The root has no frame above it.
        if (frames.size() > 1) {
            Frame& parent = frames[frames.size() - 2];
            parent.leaves += top.leaves;
            for (const auto& [name, n] : top.reads)
                parent.reads[name] += n;
            for (const auto& [name, n] : top.writes)
                parent.writes[name] += n;
        }
        frames.pop_back();
    }
}

// The length stays at the 1 prepare filled in; the second integer is an index into the number
// pool.
void ShapeTreeExtractor::writeFloat(double value) {
    mTarget.indices[mSlotPosition + 1] = poolNumber(value);
    mSlotPosition += 2;
}

// The flag itself is the second integer, with no pool behind it.
void ShapeTreeExtractor::writeBool(bool value) {
    mTarget.indices[mSlotPosition + 1] = value ? 1 : 0;
    mSlotPosition += 2;
}

// The length is counted in UTF-16 units, as the pool stores them, and not in wchar_t: where
// wchar_t has 32 bits, a character beyond U+FFFF is one element of the text but two units.
void ShapeTreeExtractor::writeString(const std::wstring& text) {
    std::size_t units = 0;
    util::forEachUTF16Unit(text, [&units](char16_t) { ++units; });
    mTarget.indices[mSlotPosition] = toInt(units);
    mTarget.indices[mSlotPosition + 1] = poolString(text);
    mSlotPosition += 2;
}

// Marks a slot that has no stored value: length 1 from the fill, -1 as its value.
void ShapeTreeExtractor::writeDerived() {
    mTarget.indices[mSlotPosition + 1] = -1;
    mSlotPosition += 2;
}

// Writes nine fixed integers and then the child numbers. A block position must be noted before the
// block is written, because the writers move mSlotPosition on; a shared block is written by the
// first shape that needs it and later shapes repeat its position.
void ShapeTreeExtractor::writeRecord(const Frame& frame) {
    const Shape& shape = *frame.shape;
    std::vector<std::int32_t>& records = mTarget.shapeData;
    mTarget.offsets[static_cast<std::size_t>(frame.node)] = toInt(mRecordPosition);
    records[mRecordPosition++] = frame.parent;
    records[mRecordPosition++] = shape.id;
    records[mRecordPosition++] = toInt(frame.children.size());

    // One position covers both internal slots, so symbol and box must be written back to back in
    // this order.
    records[mRecordPosition++] = toInt(mSlotPosition);
    writeSymbol(shape);
    writeBoundingBox(shape);

    // A negative value means the block has not been written yet.
    if (mInitialShapeBlock < 0) {
        mInitialShapeBlock = toInt(mSlotPosition);
        writeInitialShapeBlock();
    }
    records[mRecordPosition++] = mInitialShapeBlock;

    auto material = mMaterialBlocks.find(shape.material);
    if (material == mMaterialBlocks.end()) {
        material = mMaterialBlocks.emplace(shape.material, toInt(mSlotPosition)).first;
        writeMaterialBlock(shape.material);
    }
    records[mRecordPosition++] = material->second;

    records[mRecordPosition++] = toInt(mSlotPosition);
    writeShapeBlock(shape);

    // The state's address is the key: shapes that share a state share the block, and a state is
    // not compared by content.
    auto state = mAttributeBlocks.find(shape.attrIndexSet.get());
    if (state == mAttributeBlocks.end()) {
        state = mAttributeBlocks.emplace(shape.attrIndexSet.get(), toInt(mSlotPosition)).first;
        writeAttributeBlock(shape.attrIndexSet);
    }
    records[mRecordPosition++] = state->second;

    if (mTracked) {
        records[mRecordPosition++] = toInt(mSlotPosition);
        writeUsageBlock(frame);
    } else {
        // The first record writes the common block, three derived slots and three empty texts, in
        // the same layout as writeUsageBlock.
        if (mUntrackedBlock < 0) {
            mUntrackedBlock = toInt(mSlotPosition);
            writeDerived();
            writeDerived();
            writeDerived();
            writeString({});
            writeString({});
            writeString({});
        }
        records[mRecordPosition++] = mUntrackedBlock;
    }
    for (const std::int32_t child : frame.children)
        records[mRecordPosition++] = child;
}

// The symbol is rule name, arguments and signature in one string. Name with signature and the
// parameter kinds are cached per rule index, the finished text per rule index and argument text,
// so shapes with equal calls share one slot value. Without a rule file the name and signature are
// empty and the arguments stand alone.
void ShapeTreeExtractor::writeSymbol(const Shape& shape) {
    const srb::SRB* srb = mContext->ruleFile.get();
    auto texts = mRuleTexts.find(shape.ruleIndex);
    if (texts == mRuleTexts.end()) {
        std::pair<std::wstring, std::wstring> made;
        if (srb != nullptr) {
            made.first = getRuleNameWithStyle(*srb, shape);
            made.second = getRuleSignature(*srb, shape);
        }
        texts = mRuleTexts.emplace(shape.ruleIndex, std::move(made)).first;
    }
    auto kinds = mParameterKinds.find(shape.ruleIndex);
    if (kinds == mParameterKinds.end())
        kinds = mParameterKinds.emplace(shape.ruleIndex, ruleParameterKinds(srb, shape.ruleIndex)).first;
    std::wstring arguments = formatRuleArguments(shape.pendingArgs.entries(), kinds->second);
    auto key = std::make_pair(shape.ruleIndex, std::move(arguments));
    auto symbol = mSymbols.find(key);
    if (symbol == mSymbols.end()) {
        // The argument text is read from the key because it was moved there.
        const std::wstring text = texts->second.first + key.second + texts->second.second;
        std::size_t units = 0;
        util::forEachUTF16Unit(text, [&units](char16_t) { ++units; });
        symbol = mSymbols.emplace(std::move(key), std::make_pair(toInt(units), poolString(text))).first;
    }
    mTarget.indices[mSlotPosition] = symbol->second.first;
    mTarget.indices[mSlotPosition + 1] = symbol->second.second;
    mSlotPosition += 2;
}

// Bounds the geometry's transformed vertices, not the scope. A shape without vertices keeps the
// inverted start values, so its minimum exceeds its maximum.
void ShapeTreeExtractor::writeBoundingBox(const Shape& shape) {
    constexpr double largest = std::numeric_limits<double>::max();
    double box[6] = {largest, largest, largest, -largest, -largest, -largest};
    const util::GeometryPtr geometry = shape.geometry;
    const util::Matrixd m = geometryToWorldTrafo(*mContext, shape, geometry.get());
    if (geometry) {
        for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
            for (const util::Vector3f& v : geometry->getMesh(i).vertices) {
                const double x = v.x, y = v.y, z = v.z;
                for (int a = 0; a < 3; ++a) {
                    // The matrix is stored column by column, with the translation in elements 12
                    // to 14.
                    const double w = m.m[a] * x + m.m[4 + a] * y + m.m[8 + a] * z + m.m[12 + a];
                    box[a] = std::min(box[a], w);
                    box[3 + a] = std::max(box[3 + a], w);
                }
            }
        }
    }
    const double* origin = mTarget.origin;
    std::vector<double>& pool = mTarget.doubleAttributes;
    // The six numbers, minimum x, y, z and then maximum x, y, z, go straight into the pool.
    // poolNumber would share single values, and the run would no longer be contiguous.
    mTarget.indices[mSlotPosition] = 6;
    mTarget.indices[mSlotPosition + 1] = toInt(pool.size());
    mSlotPosition += 2;
    // a % 3 takes the same origin axis for minimum and maximum: entries 1 and 4 both use
    // origin[1].
    for (int a = 0; a < 6; ++a)
        pool.push_back(box[a] - origin[a % 3]);
}

void ShapeTreeExtractor::writeInitialShapeBlock() {
    const DerivationContext& context = *mContext;
    writeFloat(context.worldOrientation.x);
    writeFloat(context.worldOrientation.y);
    writeFloat(context.worldOrientation.z);
    writeFloat(context.worldOrigin[0]);
    writeFloat(context.worldOrigin[1]);
    writeFloat(context.worldOrigin[2]);
    writeString(context.initialShapeName);
    writeString(initialShapeStartRule(context));
}

// Runs over the attribute table twice, numbers first and texts second, so the slots follow that
// order and not the order of the table's rows. Together both passes must yield the 83 slots
// reserved per material.
void ShapeTreeExtractor::writeMaterialBlock(const util::Material& material) {
    const MaterialImpl view(material);
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, writeFloat(view.ident());)
#include "util/MaterialAttributes.def"
// The text rows in their order; the one derived row is the colour text.
#define CORE_MATERIAL_TEXT_TEXTURE(ident) writeString(view.ident());
#define CORE_MATERIAL_TEXT_STRING(ident) writeString(view.ident());
#define CORE_MATERIAL_TEXT_SHADER(ident) writeString(view.ident());
#define CORE_MATERIAL_TEXT_DERIVED(ident) writeString(colorText(material));
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_SHAPE_TEXT(kind, CORE_MATERIAL_TEXT_##kind(ident))
#include "util/MaterialAttributes.def"
#undef CORE_MATERIAL_TEXT_TEXTURE
#undef CORE_MATERIAL_TEXT_STRING
#undef CORE_MATERIAL_TEXT_SHADER
#undef CORE_MATERIAL_TEXT_DERIVED
}

// The order of the writes is the layout of the block; the schema gives a key's slot by its row in
// the shape table. Two flags, twenty numbers and the selector text make the 23 slots.
void ShapeTreeExtractor::writeShapeBlock(const Shape& shape) {
    writeBool(shape.trimHorizontal);
    writeBool(shape.trimVertical);
    writeFloat(shape.compIndex);
    writeFloat(shape.compTotal);
    writeFloat(shape.pivotRotation.x);
    writeFloat(shape.pivotRotation.y);
    writeFloat(shape.pivotRotation.z);
    writeFloat(shape.pivotPosition.x);
    writeFloat(shape.pivotPosition.y);
    writeFloat(shape.pivotPosition.z);
    writeFloat(shape.scopeRotation.x);
    writeFloat(shape.scopeRotation.y);
    writeFloat(shape.scopeRotation.z);
    writeFloat(shape.scopeSize.x);
    writeFloat(shape.scopeSize.y);
    writeFloat(shape.scopeSize.z);
    writeFloat(shape.scopeTranslation.x);
    writeFloat(shape.scopeTranslation.y);
    writeFloat(shape.scopeTranslation.z);
    writeFloat(shape.random.seed);
    writeFloat(shape.splitIndex);
    writeFloat(shape.splitTotal);
    // Length and position of the name are kept per selector, so the name is made and counted once.
    auto selector = mSelectors.find(shape.compSelector);
    if (selector == mSelectors.end()) {
        const std::wstring name = compSelectorName(shape.compSelector);
        std::size_t units = 0;
        util::forEachUTF16Unit(name, [&units](char16_t) { ++units; });
        selector = mSelectors.emplace(shape.compSelector, std::make_pair(toInt(units), poolString(name))).first;
    }
    mTarget.indices[mSlotPosition] = selector->second.first;
    mTarget.indices[mSlotPosition + 1] = selector->second.second;
    mSlotPosition += 2;
}

// Writes one slot per rule attribute in the order of mRuleAttributes. The value starts as false,
// 0.0 or null before the store is asked, and a text or array the state lacks becomes the pair 0,
// 0.
void ShapeTreeExtractor::writeAttributeBlock(const AttributeStore::SetPtr& state) {
    const AttributeStore& store = mContext->attributeStore;
    const util::Version version = mContext->ruleFile ? mContext->ruleFile->compilerVersion() : util::Version{};
    for (const RuleAttribute& attribute : mRuleAttributes) {
        switch (attribute.type) {
        case AttributeStore::BOOL: {
            bool value = false;
            store.getBool(state, attribute.index, attribute.name, version, value);
            writeBool(value);
            break;
        }
        case AttributeStore::FLOAT: {
            double value = 0.0;
            store.getFloat(state, attribute.index, attribute.name, version, value);
            writeFloat(value);
            break;
        }
        case AttributeStore::STRING: {
            AttributeStore::StringPtr value;
            // A value the state lacks is written as the empty pair, never read.
            if (store.getString(state, attribute.index, attribute.name, version, value) && value)
                writeString(*value);
            else
                writeString({});
            break;
        }
        case AttributeStore::BOOLARRAY: {
            AttributeStore::BoolArrayPtr value;
            std::vector<std::uint8_t>& pool = mTarget.boolAttributes;
            // Taken before the elements are appended, so it is the start of the run.
            mTarget.indices[mSlotPosition + 1] = toInt(pool.size());
            if (store.getBoolArray(state, attribute.index, attribute.name, version, value) && value) {
                for (const auto element : value->elements())
                    pool.push_back(element ? 1 : 0);
                mTarget.indices[mSlotPosition] = toInt(value->elements().size());
            } else {
                mTarget.indices[mSlotPosition] = 0;
                mTarget.indices[mSlotPosition + 1] = 0;
            }
            mSlotPosition += 2;
            break;
        }
        case AttributeStore::FLOATARRAY: {
            AttributeStore::FloatArrayPtr value;
            std::vector<double>& pool = mTarget.doubleAttributes;
            if (store.getFloatArray(state, attribute.index, attribute.name, version, value) && value) {
                // The elements bypass poolNumber, which keeps them contiguous even when a value is
                // already in the pool.
                mTarget.indices[mSlotPosition] = toInt(value->elements().size());
                mTarget.indices[mSlotPosition + 1] = toInt(pool.size());
                pool.insert(pool.end(), value->elements().begin(), value->elements().end());
            } else {
                mTarget.indices[mSlotPosition] = 0;
                mTarget.indices[mSlotPosition + 1] = 0;
            }
            mSlotPosition += 2;
            break;
        }
        case AttributeStore::STRINGARRAY: {
            AttributeStore::StringArrayPtr value;
            std::vector<std::int32_t>& elements = mTarget.stringArrays;
            if (store.getStringArray(state, attribute.index, attribute.name, version, value) && value) {
                mTarget.indices[mSlotPosition] = toInt(value->elements().size());
                // The length counts strings while the position counts integers, two per string.
                // With 4 integers already stored, an array of 3 strings gets the slot (3, 4) and
                // adds 6 integers.
                mTarget.indices[mSlotPosition + 1] = toInt(elements.size());
                for (const GC::RuleString& element : value->elements()) {
                    // A null element is written as an empty string, so the array keeps its length
                    // and order.
                    const std::wstring& text = element ? *element : util::emptyWideString();
                    std::size_t units = 0;
                    util::forEachUTF16Unit(text, [&units](char16_t) { ++units; });
                    elements.push_back(toInt(units));
                    elements.push_back(poolString(text));
                }
            } else {
                mTarget.indices[mSlotPosition] = 0;
                mTarget.indices[mSlotPosition + 1] = 0;
            }
            mSlotPosition += 2;
            break;
        }
        default:
            throw util::RuntimeErrorST("extracting shapetree attributes: unexpected type!");
        }
    }
}

// The first two texts describe the shape's own access record and are empty without one; the third
// sums up its whole subtree and is written in either case.
void ShapeTreeExtractor::writeUsageBlock(const Frame& frame) {
    writeDerived();
    writeDerived();
    writeDerived();
    std::wstring tree;
    std::wstring paths;
    const ShapeRecord* record = mTree->record(frame.shape->id);
    const SRData* data = record != nullptr ? record->accessRecord.get() : nullptr;
    if (data != nullptr) {
        for (const SRData::NodeAccesses& accesses : data->nodes) {
            // A node at path {0, 2} that reads "a" and sets "b" becomes "0.2:a;!b;|". A missing
            // name leaves its ";" in place, so the number of accesses is still visible.
            appendPath(tree, accesses.path, L':');
            for (const SRData::Name& name : accesses.readNames) {
                if (name)
                    tree += *name;
                tree += L';';
            }
            for (const SRData::Name& name : accesses.setNames) {
                tree += L'!';
                if (name)
                    tree += *name;
                tree += L';';
            }
            tree += L'|';
        }
        for (const std::vector<std::int32_t>& path : data->successorPaths)
            appendPath(paths, path, L'|');
    }
    // The leaf count comes first, then the reads and, marked by "!", the writes, both sorted by
    // name. 3 leaves with "height" read 4 times and set once give "3|height:4|!height:1|".
    std::wstring coverage = std::to_wstring(frame.leaves) + L'|';
    for (const auto& [name, n] : frame.reads) {
        if (n != 0)
            coverage += name + L':' + std::to_wstring(n) + L'|';
    }
    for (const auto& [name, n] : frame.writes) {
        if (n != 0)
            coverage += L'!' + name + L':' + std::to_wstring(n) + L'|';
    }
    writeString(tree);
    writeString(paths);
    writeString(coverage);
}

} // namespace core
