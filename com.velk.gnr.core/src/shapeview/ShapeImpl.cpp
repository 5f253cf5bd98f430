#include "shapeview/ShapeImpl.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

constexpr std::wstring_view ARRAY_DIM_ROWS = L"/arrayDimRows/";
constexpr std::wstring_view ID_KEY = L".ID";
constexpr std::wstring_view PARENT_ID_KEY = L".parentID";
constexpr std::wstring_view SHAPE_SYMBOL_KEY = L".shapeSymbol";

[[noreturn]] void refuse(const char* typeName, const std::wstring& key) {
    throw std::domain_error(std::string("unknown ") + typeName + " key '" + util::toASCIINarrow(key) + "'");
}

bool isSyntheticKey(const std::wstring& key) {
    return key == ID_KEY || key == PARENT_ID_KEY || key == SHAPE_SYMBOL_KEY;
}

bool isRowKey(const std::wstring& key) {
    return key.size() > ARRAY_DIM_ROWS.size() && key.compare(0, ARRAY_DIM_ROWS.size(), ARRAY_DIM_ROWS) == 0;
}

gnr::Attributable::PrimitiveType primitiveOfDeclared(std::int32_t declared) {
    switch (declared) {
    case AttributeStore::BOOL:
        return gnr::Attributable::PT_BOOL;
    case AttributeStore::FLOAT:
        return gnr::Attributable::PT_FLOAT;
    case AttributeStore::STRING:
        return gnr::Attributable::PT_STRING;
    case AttributeStore::BOOLARRAY:
        return gnr::Attributable::PT_BOOL_ARRAY;
    case AttributeStore::FLOATARRAY:
        return gnr::Attributable::PT_FLOAT_ARRAY;
    case AttributeStore::STRINGARRAY:
        return gnr::Attributable::PT_STRING_ARRAY;
    default:
        return gnr::Attributable::PT_UNDEFINED;
    }
}

// The field of the shape's record in the tree, else the shared empty one.
template <class Field>
const Field& recordOf(const ShapeTree& tree, const Shape& shape, Field ShapeRecord::*field, const Field& empty) {
    const ShapeRecord* record = tree.record(shape.id);
    return record != nullptr ? record->*field : empty;
}

const gnrx::Shape::SRLErrors& emptyErrors() {
    static const gnrx::Shape::SRLErrors empty;
    return empty;
}

const std::wstring& emptyText() {
    static const std::wstring empty;
    return empty;
}

} // namespace

ShapeImpl::ShapeImpl(const core::Shape& shape, std::shared_ptr<DerivationContext> context,
                     std::shared_ptr<ShapeTree> tree)
    : mContext(std::move(context)), mTree(std::move(tree)), mShape(&shape) {
    if (!mContext)
        throw std::invalid_argument("ShapeImpl: no derivation context");
    mStartRule = initialShapeStartRule(*mContext);
}

ShapeImpl::~ShapeImpl() = default;

std::wstring initialShapeStartRule(const DerivationContext& context) {
    if (!context.ruleFile || !context.initialShape || context.initialShape->ruleIndex <= 0)
        return {};
    const srb::SRB::CPEntry* entry = context.ruleFile->entry(context.initialShape->ruleIndex);
    const srb::SRB::MethodRecord* method = entry != nullptr ? entry->method() : nullptr;
    if (method == nullptr)
        return {};
    std::wstring name = method->name;
    std::replace(name.begin(), name.end(), L'$', L'.');
    return name;
}

std::int32_t ShapeImpl::declaredType(const std::wstring& name) const {
    return mContext->ruleFile ? mContext->ruleFile->getDeclaredType(name) : 0;
}

std::uint64_t ShapeImpl::arrayRows(const std::wstring& name, std::int32_t type) const {
    const AttributeStore& store = mContext->attributeStore;
    const util::Version version = mContext->ruleFile ? mContext->ruleFile->compilerVersion() : util::Version{};
    const AttributeStore::SetPtr& set = mShape->attrIndexSet;
    switch (type) {
    case AttributeStore::BOOLARRAY: {
        AttributeStore::BoolArrayPtr value;
        return store.getBoolArrayByName(set, name, version, value) && value ? value->getRows() : 0;
    }
    case AttributeStore::FLOATARRAY: {
        AttributeStore::FloatArrayPtr value;
        return store.getFloatArrayByName(set, name, version, value) && value ? value->getRows() : 0;
    }
    case AttributeStore::STRINGARRAY: {
        AttributeStore::StringArrayPtr value;
        return store.getStringArrayByName(set, name, version, value) && value ? value->getRows() : 0;
    }
    default:
        return 0;
    }
}

const std::vector<std::wstring>& ShapeImpl::getKeys() const {
    const std::lock_guard<std::mutex> lock(mKeyLock);
    if (mKeysMade)
        return mKeys;
    std::vector<std::wstring> keys;
    fillBuiltinKeys(keys);
    for (const std::wstring& name : mContext->attributeStore.getNames()) {
        const std::int32_t declared = declaredType(name);
        if (declared == 0)
            continue;
        keys.push_back(name);
        if (arrayRows(name, declared) > 1)
            keys.push_back(std::wstring(ARRAY_DIM_ROWS) + name);
    }
    keys.emplace_back(ID_KEY);
    keys.emplace_back(PARENT_ID_KEY);
    keys.emplace_back(SHAPE_SYMBOL_KEY);
    mKeys = std::move(keys);
    mKeysMade = true;
    return mKeys;
}

bool ShapeImpl::listsKey(const std::wstring& key) const {
    const std::vector<std::wstring>& keys = getKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool ShapeImpl::hasKey(const std::wstring& key) const {
    return listsKey(key);
}

gnr::Attributable::PrimitiveType ShapeImpl::getType(const std::wstring& key) const {
    if (const auto builtin = getBuiltinType(key); builtin != gnr::Attributable::PT_UNDEFINED)
        return builtin;
    if (const auto declared = primitiveOfDeclared(declaredType(key)); declared != gnr::Attributable::PT_UNDEFINED)
        return declared;
    if ((isRowKey(key) && listsKey(key)) || isSyntheticKey(key))
        return gnr::Attributable::PT_INT;
    throw std::domain_error("Unknown key '" + util::toASCIINarrow(key) + "'");
}

bool ShapeImpl::getBool(const std::wstring& key) const {
    bool found = false;
    const bool builtin = getBuiltinBool(key, found);
    if (found)
        return builtin;
    bool value = false;
    if (declaredType(key) == AttributeStore::BOOL &&
        mContext->attributeStore.getBoolByName(mShape->attrIndexSet, key, mContext->ruleFile->compilerVersion(), value))
        return value;
    refuse("bool", key);
}

double ShapeImpl::getFloat(const std::wstring& key) const {
    bool found = false;
    const double builtin = getBuiltinFloat(key, found);
    if (found)
        return builtin;
    double value = 0.0;
    if (declaredType(key) == AttributeStore::FLOAT &&
        mContext->attributeStore.getFloatByName(mShape->attrIndexSet, key, mContext->ruleFile->compilerVersion(),
                                                value))
        return value;
    refuse("float", key);
}

const std::wstring& ShapeImpl::getString(const std::wstring& key) const {
    bool found = false;
    const std::wstring& builtin = getBuiltinString(key, found);
    if (found)
        return builtin;
    AttributeStore::StringPtr value;
    if (declaredType(key) == AttributeStore::STRING &&
        mContext->attributeStore.getStringByName(mShape->attrIndexSet, key, mContext->ruleFile->compilerVersion(),
                                                 value)) {
        // Values are immutable and shared: keeping the value itself keeps the reference valid.
        const std::lock_guard<std::mutex> lock(mValueLock);
        mStrings.push_back(value ? std::move(value) : std::make_shared<const std::wstring>());
        return *mStrings.back();
    }
    refuse("string", key);
}

std::int32_t ShapeImpl::getInt(const std::wstring& key) const {
    if (key == ID_KEY)
        return mShape->id;
    if (key == PARENT_ID_KEY)
        return mShape->parent != nullptr ? mShape->parent->id : 0;
    if (key == SHAPE_SYMBOL_KEY)
        return mShape->ruleIndex;
    if (isRowKey(key) && listsKey(key)) {
        const std::wstring name = key.substr(ARRAY_DIM_ROWS.size());
        return static_cast<std::int32_t>(arrayRows(name, mContext->attributeStore.getTableType(name)));
    }
    refuse("int", key);
}

const std::vector<std::uint8_t>& ShapeImpl::getBoolArray(const std::wstring& key) const {
    AttributeStore::BoolArrayPtr value;
    if (declaredType(key) != AttributeStore::BOOLARRAY ||
        !mContext->attributeStore.getBoolArrayByName(mShape->attrIndexSet, key, mContext->ruleFile->compilerVersion(),
                                                     value) ||
        !value)
        refuse("bool array", key);
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(value->elements().begin(), value->elements().end());
    const std::lock_guard<std::mutex> lock(mValueLock);
    mBoolArrays.push_back(std::move(copy));
    return *mBoolArrays.back();
}

const std::vector<std::int32_t>& ShapeImpl::getIntArray(const std::wstring& key) const {
    refuse("int array", key);
}

const std::vector<double>& ShapeImpl::getFloatArray(const std::wstring& key) const {
    AttributeStore::FloatArrayPtr value;
    if (declaredType(key) != AttributeStore::FLOATARRAY ||
        !mContext->attributeStore.getFloatArrayByName(mShape->attrIndexSet, key, mContext->ruleFile->compilerVersion(),
                                                      value) ||
        !value)
        refuse("float array", key);
    auto copy = std::make_shared<const std::vector<double>>(value->elements());
    const std::lock_guard<std::mutex> lock(mValueLock);
    mFloatArrays.push_back(std::move(copy));
    return *mFloatArrays.back();
}

const std::vector<std::wstring>& ShapeImpl::getStringArray(const std::wstring& key) const {
    AttributeStore::StringArrayPtr value;
    if (declaredType(key) != AttributeStore::STRINGARRAY ||
        !mContext->attributeStore.getStringArrayByName(mShape->attrIndexSet, key, mContext->ruleFile->compilerVersion(),
                                                       value) ||
        !value)
        refuse("string array", key);
    std::vector<std::wstring> strings;
    strings.reserve(value->elements().size());
    for (const GC::RuleString& s : value->elements())
        strings.push_back(s ? *s : std::wstring());
    auto copy = std::make_shared<const std::vector<std::wstring>>(std::move(strings));
    const std::lock_guard<std::mutex> lock(mValueLock);
    mStringArrays.push_back(std::move(copy));
    return *mStringArrays.back();
}

std::uint32_t ShapeImpl::getID() const {
    return static_cast<std::uint32_t>(mShape->id);
}

std::uint32_t ShapeImpl::getParentID() const {
    return mShape->parent != nullptr ? static_cast<std::uint32_t>(mShape->parent->id) : 0u;
}

std::int32_t ShapeImpl::getRuleIndex() const {
    return mShape->ruleIndex;
}

std::shared_ptr<gnrx::Geometry> ShapeImpl::getGeometry() const {
    if (!mShape->geometry)
        return nullptr;
    return mContext->geometryConverter.getGeometry(mShape->geometry);
}

MaterialImpl& ShapeImpl::material() const {
    const std::lock_guard<std::mutex> lock(mValueLock);
    if (!mMaterial)
        mMaterial = std::make_shared<MaterialImpl>(mShape->material);
    return *mMaterial;
}

std::shared_ptr<gnrx::Material> ShapeImpl::getMaterial() const {
    material();
    const std::lock_guard<std::mutex> lock(mValueLock);
    return mMaterial;
}

const std::wstring& ShapeImpl::keep(std::wstring text) const {
    auto kept = std::make_shared<const std::wstring>(std::move(text));
    const std::lock_guard<std::mutex> lock(mValueLock);
    mStrings.push_back(std::move(kept));
    return *mStrings.back();
}

const std::vector<std::shared_ptr<gnrx::TrimPlane>>& ShapeImpl::getTrimPlanes() const {
    const std::lock_guard<std::mutex> lock(mValueLock);
    for (std::size_t i = mTrimPlanes.size(); i < mShape->trimPlanes.size(); ++i)
        mTrimPlanes.push_back(mContext->geometryConverter.getTrimPlane(mShape->trimPlanes[i]));
    return mTrimPlanes;
}

const gnrx::Shape::SRLErrors& ShapeImpl::getSRLErrors() const {
    if (!mTree)
        return mContext->initErrors;
    return recordOf(*mTree, *mShape, &ShapeRecord::srlErrors, emptyErrors());
}

const std::wstring& ShapeImpl::getSRLPrints() const {
    if (!mTree)
        return mContext->initPrintOutput;
    return recordOf(*mTree, *mShape, &ShapeRecord::print, emptyText());
}

const gnrx::Shape::BoolReports& ShapeImpl::getBoolReports() const {
    static const BoolReports empty;
    return mTree ? recordOf(*mTree, *mShape, &ShapeRecord::boolReports, empty) : empty;
}

const gnrx::Shape::FloatReports& ShapeImpl::getFloatReports() const {
    static const FloatReports empty;
    return mTree ? recordOf(*mTree, *mShape, &ShapeRecord::floatReports, empty) : empty;
}

const gnrx::Shape::StringReports& ShapeImpl::getStringReports() const {
    static const StringReports empty;
    return mTree ? recordOf(*mTree, *mShape, &ShapeRecord::stringReports, empty) : empty;
}

} // namespace core

namespace gnrx {

Shape::~Shape() = default;

void ShapeUtils::transformPoint(const std::vector<double>& m, const std::vector<double>& in, std::vector<double>& out) {
    if (m.size() < 16)
        throw std::invalid_argument("ShapeUtils::transformPoint: the matrix has fewer than 16 values");
    if (in.size() < 3)
        throw std::invalid_argument("ShapeUtils::transformPoint: the point has fewer than 3 values");
    // Through temporaries, so that in and out may be one vector.
    const double x = in[0];
    const double y = in[1];
    const double z = in[2];
    double result[3];
    for (int i = 0; i < 3; ++i)
        result[i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
    if (out.size() < 3)
        out.resize(3);
    std::copy(result, result + 3, out.begin());
}

} // namespace gnrx
