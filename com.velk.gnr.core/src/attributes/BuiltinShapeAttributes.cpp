/*
 * Answers reads of built-in shape attributes by name, by mapping each key to a pointer to the
 * member function that supplies its value. Constant arrays list the keys per type; on first use
 * they are turned into hash tables, one each for bool, float and string, and these serve type
 * queries, value lookups and the key list. The tables hold no values, so one set serves all shape
 * objects and a read asks the object itself at the time of the call.
 */
#include "gnrx/BuiltinShapeAttributes.h"

#include "util/MaterialAttributeKinds.h"

#include <array>
#include <unordered_map>

namespace gnrx {

namespace {

// One row of a key table: the name and the member function to call for it. It is an aggregate, so
// the lists below can be written as plain brace pairs.
template <typename Getter> struct KeyGetter {
    const wchar_t* key;
    Getter getter;
};

using BoolGetter = bool (BuiltinShapeAttributes::*)() const;
using FloatGetter = double (BuiltinShapeAttributes::*)() const;
using StringGetter = const std::wstring& (BuiltinShapeAttributes::*)() const;

// The built-in keys, per type in the slot order of their getters; the material keys are the rows
// of util/MaterialAttributes.def.
const std::array<KeyGetter<BoolGetter>, 2> kBoolKeys = {{
    {L"trim.horizontal", &BuiltinShapeAttributes::getTrimHorizontal},
    {L"trim.vertical", &BuiltinShapeAttributes::getTrimVertical},
}};

// std::to_array takes the length from the list, because the number of material rows depends on the
// included definitions. The kind test selects the float rows, and the adjacent literals join at
// compile time into one key with the material prefix.
const auto kFloatKeys = std::to_array<KeyGetter<FloatGetter>>({
    {L"comp.index", &BuiltinShapeAttributes::getCompIndex},
    {L"comp.total", &BuiltinShapeAttributes::getCompTotal},
    {L"initialShape.origin.ox", &BuiltinShapeAttributes::getInitialShapeOriginOx},
    {L"initialShape.origin.oy", &BuiltinShapeAttributes::getInitialShapeOriginOy},
    {L"initialShape.origin.oz", &BuiltinShapeAttributes::getInitialShapeOriginOz},
    {L"initialShape.origin.px", &BuiltinShapeAttributes::getInitialShapeOriginPx},
    {L"initialShape.origin.py", &BuiltinShapeAttributes::getInitialShapeOriginPy},
    {L"initialShape.origin.pz", &BuiltinShapeAttributes::getInitialShapeOriginPz},
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind,                                                                                        \
                          KeyGetter<FloatGetter>{L"material." name, &BuiltinShapeAttributes::getMaterial##Camel}, )
#include "util/MaterialAttributes.def"
    {L"pivot.ox", &BuiltinShapeAttributes::getPivotOx},
    {L"pivot.oy", &BuiltinShapeAttributes::getPivotOy},
    {L"pivot.oz", &BuiltinShapeAttributes::getPivotOz},
    {L"pivot.px", &BuiltinShapeAttributes::getPivotPx},
    {L"pivot.py", &BuiltinShapeAttributes::getPivotPy},
    {L"pivot.pz", &BuiltinShapeAttributes::getPivotPz},
    {L"scope.rx", &BuiltinShapeAttributes::getScopeRx},
    {L"scope.ry", &BuiltinShapeAttributes::getScopeRy},
    {L"scope.rz", &BuiltinShapeAttributes::getScopeRz},
    {L"scope.sx", &BuiltinShapeAttributes::getScopeSx},
    {L"scope.sy", &BuiltinShapeAttributes::getScopeSy},
    {L"scope.sz", &BuiltinShapeAttributes::getScopeSz},
    {L"scope.tx", &BuiltinShapeAttributes::getScopeTx},
    {L"scope.ty", &BuiltinShapeAttributes::getScopeTy},
    {L"scope.tz", &BuiltinShapeAttributes::getScopeTz},
    {L"seedian", &BuiltinShapeAttributes::getSeedian},
    {L"split.index", &BuiltinShapeAttributes::getSplitIndex},
    {L"split.total", &BuiltinShapeAttributes::getSplitTotal},
});

const auto kStringKeys = std::to_array<KeyGetter<StringGetter>>({
    {L"comp.sel", &BuiltinShapeAttributes::getCompSel},
    {L"initialShape.name", &BuiltinShapeAttributes::getInitialShapeName},
    {L"initialShape.startRule", &BuiltinShapeAttributes::getInitialShapeStartRule},
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_SHAPE_TEXT(                                                                                        \
        kind, KeyGetter<StringGetter>{L"material." name, &BuiltinShapeAttributes::getMaterial##Camel}, )
#include "util/MaterialAttributes.def"
});

template <typename Getter> using Table = std::unordered_map<std::wstring, Getter>;

template <typename Getter, std::size_t N> Table<Getter> makeTable(const std::array<KeyGetter<Getter>, N>& entries) {
    // N is only an initial bucket count. On a duplicate key emplace would keep the first entry and
    // ignore the later one.
    Table<Getter> table(N);
    for (const auto& entry : entries)
        table.emplace(entry.key, entry.getter);
    return table;
}

// Function-local statics: each is built exactly once, and a thread arriving while another builds
// it waits until it is complete.
const Table<BoolGetter>& boolTable() {
    static const Table<BoolGetter> table = makeTable(kBoolKeys);
    return table;
}

const Table<FloatGetter>& floatTable() {
    static const Table<FloatGetter> table = makeTable(kFloatKeys);
    return table;
}

const Table<StringGetter>& stringTable() {
    static const Table<StringGetter> table = makeTable(kStringKeys);
    return table;
}

const std::vector<std::wstring>& allKeys() {
    // Joins the three tables once, in the order bool, float, string. Within a group the order is
    // that of the hash table, not of the lists above, so callers must not rely on it.
    static const std::vector<std::wstring> keys = [] {
        std::vector<std::wstring> all;
        all.reserve(kBoolKeys.size() + kFloatKeys.size() + kStringKeys.size());
        for (const auto& entry : boolTable())
            all.push_back(entry.first);
        for (const auto& entry : floatTable())
            all.push_back(entry.first);
        for (const auto& entry : stringTable())
            all.push_back(entry.first);
        return all;
    }();
    return keys;
}

const std::wstring& emptyString() {
    // A static, because getBuiltinString returns a reference that must stay valid after the call.
    static const std::wstring empty;
    return empty;
}

// Sets found on both paths and returns either the getter's result on self or neutral. Callers name
// R explicitly: for strings it is a const reference, so neutral must refer to an object that
// outlives the call.
template <typename R, typename Getter>
R lookup(const BuiltinShapeAttributes& self, const Table<Getter>& table, const std::wstring& key, bool& found,
         R neutral) {
    const auto it = table.find(key);
    found = it != table.end();
    if (!found)
        return neutral;
    return (self.*(it->second))();
}

} // namespace

void BuiltinShapeAttributes::fillBuiltinKeys(std::vector<std::wstring>& keys) const {
    const auto& all = allKeys();
    keys.insert(keys.end(), all.begin(), all.end());
}

// No built-in key has an integer type: counters such as split.index report as PT_FLOAT.
// PT_UNDEFINED tells the caller that the key is not built in.
gnr::Attributable::PrimitiveType BuiltinShapeAttributes::getBuiltinType(const std::wstring& key) const {
    if (boolTable().count(key) != 0)
        return gnr::Attributable::PT_BOOL;
    if (floatTable().count(key) != 0)
        return gnr::Attributable::PT_FLOAT;
    if (stringTable().count(key) != 0)
        return gnr::Attributable::PT_STRING;
    return gnr::Attributable::PT_UNDEFINED;
}

// The returned false is ambiguous on its own, so found must be checked: for scope.sx this gives
// false with found false, while getBuiltinFloat calls getScopeSx and sets found to true.
bool BuiltinShapeAttributes::getBuiltinBool(const std::wstring& key, bool& found) const {
    return lookup<bool>(*this, boolTable(), key, found, false);
}

double BuiltinShapeAttributes::getBuiltinFloat(const std::wstring& key, bool& found) const {
    return lookup<double>(*this, floatTable(), key, found, 0.0);
}

const std::wstring& BuiltinShapeAttributes::getBuiltinString(const std::wstring& key, bool& found) const {
    return lookup<const std::wstring&>(*this, stringTable(), key, found, emptyString());
}

} // namespace gnrx
