#pragma once

#include "shapeattributes/AttributeStore.h"

#include "qn/QNCodecs.h"
#include "util/Material.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

class DerivationContext;
class Shape;
class ShapeTree;

// Flattens a finalized shape tree into the eight arrays of the application's record: the
// attribute schema, one record per shape (children before their parent), the value slots and
// the number, character, string-array and byte pools. One extractor per record: construct,
// prepare, writeRecords. Strings and single floats are pooled once; the initial-shape block,
// each material's block and each attribute state's block are written once and shared.
class ShapeTreeExtractor {
public:
    // Appends 0.0 and 1.0 to the target's number pool.
    explicit ShapeTreeExtractor(QNShapeTreeData& target);
    ShapeTreeExtractor(const ShapeTreeExtractor&) = delete;
    ShapeTreeExtractor& operator=(const ShapeTreeExtractor&) = delete;
    ~ShapeTreeExtractor();

    // Counts shapes, materials and attribute states, sizes the record index, the records and
    // the value slots exactly and writes the schema. util::RuntimeErrorST "extracting
    // shapetree attributes: unexpected type!" for a rule attribute of no supported type.
    void prepare(const ShapeTree& tree);
    // Writes every record and block and the record index; needs prepare on the same tree.
    void writeRecords(const ShapeTree& tree);

    // The character-pool position of the text as UTF-16 (0 for the empty text).
    std::int32_t poolString(const std::wstring& text);
    // The number-pool index of the value: 0 for 0.0 and -0.0, 1 for 1.0, else de-duplicated
    // (every NaN is a new entry).
    std::int32_t poolNumber(double value);

private:
    struct Frame;
    struct RuleAttribute {
        std::wstring name;
        std::int32_t index;
        std::int32_t type; // AttributeStore type
    };
    struct U16Hash {
        std::size_t operator()(const std::u16string& text) const;
    };

    void writeRecord(const Frame& frame);
    void writeFloat(double value);
    void writeBool(bool value);
    void writeString(const std::wstring& text);
    void writeDerived();
    void writeSymbol(const Shape& shape);
    void writeBoundingBox(const Shape& shape);
    void writeInitialShapeBlock();
    void writeMaterialBlock(const util::Material& material);
    void writeShapeBlock(const Shape& shape);
    void writeAttributeBlock(const AttributeStore::SetPtr& state);
    void writeUsageBlock(const Frame& frame);

    QNShapeTreeData& mTarget;
    const ShapeTree* mTree = nullptr;
    const DerivationContext* mContext = nullptr;
    std::int32_t mNextNode = 0;
    std::size_t mRecordPosition = 0;
    std::size_t mSlotPosition = 0;
    bool mTracked = false;

    std::unordered_map<std::u16string, std::int32_t, U16Hash> mStrings;
    std::unordered_map<double, std::int32_t> mNumbers;
    std::u16string mScratch;
    std::vector<RuleAttribute> mRuleAttributes;

    std::int32_t mInitialShapeBlock = -1;
    std::int32_t mUntrackedBlock = -1;
    // Display name and signature per rule index; the pooled symbol per rule index and argument
    // text; the pooled selector name per selector value.
    std::unordered_map<std::int32_t, std::pair<std::wstring, std::wstring>> mRuleTexts;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> mParameterKinds;
    std::map<std::pair<std::int32_t, std::wstring>, std::pair<std::int32_t, std::int32_t>> mSymbols;
    std::unordered_map<std::int32_t, std::pair<std::int32_t, std::int32_t>> mSelectors;
    std::map<util::Material, std::int32_t> mMaterialBlocks;
    std::unordered_map<const AttributeStore::AttrIndexSet*, std::int32_t> mAttributeBlocks;
};

} // namespace core
