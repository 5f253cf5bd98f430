/*
 * Maps the names of the built-in material attributes to member functions, using lists generated
 * from util/MaterialAttributes.def. Reads look the name up in a hash map and call the matching
 * getter on the object; writes scan a constant list and call the matching builder setter. No value
 * is stored here. A read reports an unknown name through found and a write by returning false, so
 * the caller can go on to treat the name as one that is not built in.
 */
#include "gnrx/BuiltinMaterialAttributes.h"

#include "util/MaterialAttributeKinds.h"

#include <array>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace gnrx {

namespace {

using FloatGetter = double (BuiltinMaterialAttributes::*)() const;
using StringGetter = const std::wstring& (BuiltinMaterialAttributes::*)() const;
using FloatSetter = void (BuiltinMaterialAttributesBuilder::*)(double);
using StringSetter = void (BuiltinMaterialAttributesBuilder::*)(const std::wstring&);

// Pairs an attribute name with the member function behind it. The key views a string literal,
// which lives as long as the program, so copying an entry copies no text.
template <class G> struct Named {
    std::wstring_view key;
    G member;
};

// Per row of util/MaterialAttributes.def: the float getters and setters, the string getters and
// setters, and the texture names, which are written only with their texture.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, Named<FloatGetter>{L"" name, &BuiltinMaterialAttributes::ident}, )
// The empty wide literal in front of the row's name makes the joined literal wide: L"" "opacity"
// becomes L"opacity".
constexpr auto FLOAT_GETTERS = std::to_array<Named<FloatGetter>>({
#include "util/MaterialAttributes.def"
});

#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_TEXT(kind, Named<StringGetter>{L"" name, &BuiltinMaterialAttributes::ident}, )
constexpr auto STRING_GETTERS = std::to_array<Named<StringGetter>>({
#include "util/MaterialAttributes.def"
});

#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, Named<FloatSetter>{L"" name, &BuiltinMaterialAttributesBuilder::ident}, )
constexpr auto FLOAT_SETTERS = std::to_array<Named<FloatSetter>>({
#include "util/MaterialAttributes.def"
});

#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_WRITABLE_TEXT(kind, Named<StringSetter>{L"" name, &BuiltinMaterialAttributesBuilder::ident}, )
constexpr auto STRING_SETTERS = std::to_array<Named<StringSetter>>({
#include "util/MaterialAttributes.def"
});

#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_TEXTURE(kind, std::wstring_view(L"" name), )
constexpr auto RESERVED_KEYS = std::to_array<std::wstring_view>({
#include "util/MaterialAttributes.def"
});

template <class G> using Table = std::unordered_map<std::wstring_view, G>;

template <class G, std::size_t N> Table<G> tableOf(const std::array<Named<G>, N>& entries) {
    Table<G> table;
    for (const Named<G>& e : entries)
        table.emplace(e.key, e.member);
    return table;
}

// Built on the first call and kept from then on. C++ initialises a local static once even when
// several threads arrive together, so the lookups need no lock.
const Table<FloatGetter>& floatTable() {
    static const Table<FloatGetter> table = tableOf(FLOAT_GETTERS);
    return table;
}

const Table<StringGetter>& stringTable() {
    static const Table<StringGetter> table = tableOf(STRING_GETTERS);
    return table;
}

// The 82 names, floats first, in the order of the lists above.
const std::vector<std::wstring>& keyNames() {
    // Reads the arrays rather than the hash maps, whose iteration order is unspecified.
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> all;
        for (const auto& e : FLOAT_GETTERS)
            all.emplace_back(e.key);
        for (const auto& e : STRING_GETTERS)
            all.emplace_back(e.key);
        return all;
    }();
    return names;
}

const std::wstring& emptyString() {
    static const std::wstring empty;
    return empty;
}

} // namespace

BuiltinMaterialAttributes::BuiltinMaterialAttributes() = default;
BuiltinMaterialAttributes::~BuiltinMaterialAttributes() = default;

// Appends only: names already in keys stay in front.
void BuiltinMaterialAttributes::fillBuiltinKeys(std::vector<std::wstring>& keys) const {
    const std::vector<std::wstring>& names = keyNames();
    keys.insert(keys.end(), names.begin(), names.end());
}

gnr::Attributable::PrimitiveType BuiltinMaterialAttributes::getBuiltinType(const std::wstring& key) const {
    if (floatTable().count(key) != 0)
        return gnr::Attributable::PT_FLOAT;
    if (stringTable().count(key) != 0)
        return gnr::Attributable::PT_STRING;
    return gnr::Attributable::PT_UNDEFINED;
}

// No built-in attribute is a bool, so the returned value carries no meaning.
bool BuiltinMaterialAttributes::getBuiltinBool(const std::wstring& /*key*/, bool& found) const {
    found = false;
    return false;
}

// A miss returns 0.0, which a stored value may equal too, so callers must test found and not the
// result.
double BuiltinMaterialAttributes::getBuiltinFloat(const std::wstring& key, bool& found) const {
    const auto it = floatTable().find(key);
    found = it != floatTable().end();
    return found ? (this->*(it->second))() : 0.0;
}

const std::wstring& BuiltinMaterialAttributes::getBuiltinString(const std::wstring& key, bool& found) const {
    const auto it = stringTable().find(key);
    found = it != stringTable().end();
    // Both arms name existing strings, so the returned reference binds to one of them. A literal
    // L"" as the second arm would turn the expression into a temporary and leave the caller with a
    // dangling reference.
    return found ? (this->*(it->second))() : emptyString();
}

BuiltinMaterialAttributesBuilder::BuiltinMaterialAttributesBuilder() = default;
BuiltinMaterialAttributesBuilder::~BuiltinMaterialAttributesBuilder() = default;

bool BuiltinMaterialAttributesBuilder::setBuiltinBool(const std::wstring& /*key*/, bool /*value*/) {
    return false;
}

// True means the matching setter has run; false means nothing was written and the caller still has
// to handle the name.
bool BuiltinMaterialAttributesBuilder::setBuiltinFloat(const std::wstring& key, double value) {
    for (const auto& e : FLOAT_SETTERS) {
        if (e.key == key) {
            (this->*(e.member))(value);
            return true;
        }
    }
    return false;
}

bool BuiltinMaterialAttributesBuilder::setBuiltinString(const std::wstring& key, const std::wstring& value) {
    for (const auto& e : STRING_SETTERS) {
        if (e.key == key) {
            (this->*(e.member))(value);
            return true;
        }
    }
    // A texture name must not reach the final return: on false, MaterialBuilder::setString would
    // go on to write plain text under that key. The message narrows each wide character to a char,
    // which keeps ASCII names intact.
    for (const std::wstring_view reserved : RESERVED_KEYS) {
        if (reserved == key)
            throw std::domain_error("Key " + std::string(reserved.begin(), reserved.end()) + " reserved.");
    }
    return false;
}

} // namespace gnrx
