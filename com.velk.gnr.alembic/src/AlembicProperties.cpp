/*
 * Writes attribute maps, initial shapes and reports as named, typed properties of archive
 * compounds. A value's type picks the property type, and names pass through legalizePropertyName
 * first, apart from the fixed ones. Attributes can go straight from map to compound, or be read
 * once into PreparedProperties and written from there as often as needed. Reports are written
 * either for one object, in a compound of their own, or merged over many objects into arrays with
 * one element per object. Individual writes are wrapped in writeProperty, by property name.
 */
#include "AlembicProperties.h"

#include "AlembicNamePreparator.h"

#include "gnrx/LogFormatter.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <span>
#include <unordered_map>

namespace alembic {

namespace {

// The final slash belongs to the prefix, so removing it leaves the bare name:
// "/enc/metaData/owner" becomes "owner".
const std::wstring META_DATA_PREFIX = L"/enc/metaData/";
const std::wstring OBJECT_ID_KEY = L"/enc/objectID";

std::string utf8(const std::wstring& text) {
    return util::toUTF8FromUTF16(text);
}
// A null pointer gives an empty string, so null items of a string array keep their place instead
// of shifting the later ones.
std::string utf8(const wchar_t* text) {
    return text != nullptr ? util::toUTF8FromUTF16(text) : std::string();
}

// Reads the value and adds it in one step, so an exception from either the map or the compound
// leaves through this call. PreparedProperties splits the same type dispatch into a reading and a
// writing half; a type added here needs a case in both halves too.
void writeValue(abcw::Compound& compound, const gnr::AttributeMap& map, const wchar_t* key, const std::string& name) {
    std::size_t n = 0;
    switch (map.getType(key)) {
    case gnr::Attributable::PT_STRING:
        compound.addString(name, utf8(map.getString(key)));
        break;
    case gnr::Attributable::PT_FLOAT:
        compound.addDouble(name, map.getFloat(key));
        break;
    case gnr::Attributable::PT_BOOL:
        compound.addBool(name, map.getBool(key));
        break;
    case gnr::Attributable::PT_INT:
        compound.addInt32(name, map.getInt(key));
        break;
    case gnr::Attributable::PT_STRING_ARRAY: {
        const wchar_t* const* items = map.getStringArray(key, &n);
        std::vector<std::string> values;
        values.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            values.push_back(utf8(items[i]));
        compound.addStringArray(name, values);
        break;
    }
    case gnr::Attributable::PT_FLOAT_ARRAY: {
        const double* items = map.getFloatArray(key, &n);
        compound.addDoubleArray(name, std::span<const double>(items, n));
        break;
    }
    case gnr::Attributable::PT_BOOL_ARRAY: {
        const bool* items = map.getBoolArray(key, &n);
        compound.addBoolArray(name, std::span<const bool>(items, n));
        break;
    }
    case gnr::Attributable::PT_INT_ARRAY: {
        const std::int32_t* items = map.getIntArray(key, &n);
        compound.addInt32Array(name, std::span<const std::int32_t>(items, n));
        break;
    }
    // A value of another type, such as undefined, adds no property.
    default:
        break;
    }
}

// The elements of a ";"-list value, or false when the value is no list.
bool splitList(const std::wstring& value, std::vector<std::wstring>& elements) {
    // A lone ";" is too short to be a list and stays plain text.
    if (value.size() < 2 || value.back() != L';')
        return false;
    // The final ";" ends the last element rather than starting another: "a;b;" gives "a" and "b",
    // while ";;" gives two empty elements. On success there is thus at least one element.
    const std::wstring body = value.substr(0, value.size() - 1);
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = body.find(L';', from);
        elements.push_back(body.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
        if (at == std::wstring::npos)
            return true;
        from = at + 1;
    }
}

// The conversion of a leading number, locale-independent: leading white space and a "+" are
// skipped, the rest after the number is ignored; false without a number or out of range.
bool toDouble(const std::wstring& text, double& value) {
    const std::string narrow = utf8(text);
    const char* begin = narrow.data();
    const char* const end = begin + narrow.size();
    // std::from_chars skips no white space itself; the range from tab to carriage return covers
    // the other ASCII white space.
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    // std::from_chars accepts no "+" either. The sign is kept when "-" follows, so "+-5" fails
    // instead of being read as -5.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    // Reading stops at the first character that does not fit, so "3.5m" gives 3.5. The "inf" and
    // "nan" spellings count as numbers as well.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr != begin;
}

// Tries the narrowest type first: bools, then numbers, then strings, and one element that does not
// fit moves the whole list on. "true;false;" becomes a bool array, "1;2.5;" a double array, and
// "1;x;" the strings "1" and "x". Text that is no list is written as a single string.
void writeStringReport(abcw::Compound& compound, const std::string& name, const std::wstring& value) {
    std::vector<std::wstring> elements;
    if (!splitList(value, elements)) {
        compound.addString(name, utf8(value));
        return;
    }
    // The list has at least one element here, so an empty list cannot pass as bools.
    bool bools = true;
    for (const std::wstring& e : elements)
        bools = bools && (e == L"true" || e == L"false");
    if (bools) {
        // A plain array, because std::vector<bool> packs its values and cannot back a span of
        // bool.
        std::unique_ptr<bool[]> values(new bool[elements.size()]);
        for (std::size_t i = 0; i < elements.size(); ++i)
            values[i] = elements[i] == L"true";
        compound.addBoolArray(name, std::span<const bool>(values.get(), elements.size()));
        return;
    }
    std::vector<double> doubles(elements.size());
    bool numbers = true;
    // Stops at the first element that is no number; the values converted so far are then dropped
    // and the strings are built from the original elements.
    for (std::size_t i = 0; i < elements.size() && numbers; ++i)
        numbers = toDouble(elements[i], doubles[i]);
    if (numbers) {
        compound.addDoubleArray(name, doubles);
        return;
    }
    std::vector<std::string> strings;
    strings.reserve(elements.size());
    for (const std::wstring& e : elements)
        strings.push_back(utf8(e));
    compound.addStringArray(name, strings);
}

const std::wstring& keyText(const gnrx::Reports::Key& key) {
    // Static, so the reference returned for a null key stays valid after the call.
    static const std::wstring empty;
    return key ? *key : empty;
}

// The names of one kind of report over all report objects, in the order they first appear.
template <class Report>
std::vector<std::wstring> namesOf(const std::vector<std::shared_ptr<gnrx::Reports>>& reports,
                                  std::vector<Report> gnrx::Reports::*list) {
    std::vector<std::wstring> names;
    // Serves only as a membership test: emplace reports true on the first sight of a name, and the
    // vector alone keeps the order.
    std::unordered_map<std::wstring, bool> seen;
    for (const auto& r : reports) {
        if (!r)
            continue;
        for (const Report& report : (*r).*list)
            if (seen.emplace(keyText(report.first), true).second)
                names.push_back(keyText(report.first));
    }
    return names;
}

// The first report of the name in the object, or null.
template <class Report>
const Report* findReport(const std::shared_ptr<gnrx::Reports>& reports, std::vector<Report> gnrx::Reports::*list,
                         const std::wstring& name) {
    if (!reports)
        return nullptr;
    // A linear search in which the first match wins when a name occurs twice. The pointer refers
    // into the report object and holds only while that list is unchanged.
    for (const Report& report : (*reports).*list)
        if (keyText(report.first) == name)
            return &report;
    return nullptr;
}

} // namespace

std::string legalizePropertyName(std::wstring_view name) {
    // Every kept character is ASCII: the UTF-8 text is the characters themselves.
    std::string legal(name.size(), '_');
    for (std::size_t i = 0; i < name.size(); ++i)
        if (isNameCharacter(name[i]))
            legal[i] = static_cast<char>(name[i]);
    return legal;
}

void logSkippedProperty(const std::string& name, const char* what) {
    gnrx::LogFormatter(gnr::LOG_WARNING, "catched exception while writing property %s: %s (prop will be ignored)") %
        name % what;
}

// One attribute, detached from its map. The type tells which of the value fields is meaningful;
// the others keep their defaults. When failed is set, only the name and the error count.
struct PreparedProperties::Entry {
    std::string name;
    gnr::Attributable::PrimitiveType type = gnr::Attributable::PT_UNDEFINED;
    std::string error; // what reading the value threw, logged at every write
    bool failed = false;
    bool flag = false;
    std::int32_t integer = 0;
    double number = 0;
    std::string text;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::vector<std::int32_t> integers;
    std::unique_ptr<bool[]> flags;
    std::size_t flagCount = 0;
};

// These members are defaulted here, after Entry is complete, because moving or destroying the
// entries needs its full definition.
PreparedProperties::PreparedProperties() = default;
PreparedProperties::PreparedProperties(PreparedProperties&&) noexcept = default;
PreparedProperties& PreparedProperties::operator=(PreparedProperties&&) noexcept = default;
PreparedProperties::~PreparedProperties() = default;

// Copies the selected values out of the map, so writing needs the map no more. With an empty
// prefix all keys are taken under their full names. Otherwise mode 1 takes the keys without the
// prefix, and any other mode takes those with it and strips it. For "/enc/metaData/" and mode 0,
// "/enc/metaData/my name" is stored as "my_name" and "/color" is passed over.
PreparedProperties::PreparedProperties(const gnr::AttributeMap& map, const std::wstring& prefix, int mode) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    entries_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const wchar_t* const key = keys[i];
        std::wstring_view shortened = key;
        if (!prefix.empty()) {
            const bool prefixed = shortened.starts_with(prefix);
            if (prefixed == (mode == 1))
                continue;
            if (prefixed)
                shortened.remove_prefix(prefix.size());
        }
        // Appended before the value is read, so an attribute whose reading throws still has an
        // entry to carry its name and error.
        Entry& e = entries_.emplace_back();
        e.name = legalizePropertyName(shortened);
        // Caught per key, so one unreadable value does not cost the others. Exceptions not derived
        // from std::exception leave the constructor.
        try {
            std::size_t n = 0;
            e.type = map.getType(key);
            switch (e.type) {
            case gnr::Attributable::PT_STRING:
                e.text = utf8(map.getString(key));
                break;
            case gnr::Attributable::PT_FLOAT:
                e.number = map.getFloat(key);
                break;
            case gnr::Attributable::PT_BOOL:
                e.flag = map.getBool(key);
                break;
            case gnr::Attributable::PT_INT:
                e.integer = map.getInt(key);
                break;
            case gnr::Attributable::PT_STRING_ARRAY: {
                const wchar_t* const* items = map.getStringArray(key, &n);
                e.texts.reserve(n);
                for (std::size_t k = 0; k < n; ++k)
                    e.texts.push_back(utf8(items[k]));
                break;
            }
            case gnr::Attributable::PT_FLOAT_ARRAY: {
                const double* items = map.getFloatArray(key, &n);
                e.numbers.assign(items, items + n);
                break;
            }
            case gnr::Attributable::PT_BOOL_ARRAY: {
                const bool* items = map.getBoolArray(key, &n);
                e.flags.reset(new bool[n + 1]);
                std::copy(items, items + n, e.flags.get());
                // The true length; the allocation has one element more, which is not written out.
                e.flagCount = n;
                break;
            }
            case gnr::Attributable::PT_INT_ARRAY: {
                const std::int32_t* items = map.getIntArray(key, &n);
                e.integers.assign(items, items + n);
                break;
            }
            default:
                break;
            }
        } catch (const std::exception& x) {
            e.failed = true;
            e.error = x.what();
        }
    }
}

// Changes nothing in the entries, so the same properties can be written to many compounds, in the
// order of the map's keys.
void PreparedProperties::write(abcw::Compound& compound) const {
    for (const Entry& e : entries_) {
        if (e.failed) {
            logSkippedProperty(e.name, e.error.c_str());
            continue;
        }
        // The lambda refers to the entry and the compound instead of copying them, so it must run
        // before this iteration ends.
        writeProperty(e.name, [&] {
            switch (e.type) {
            case gnr::Attributable::PT_STRING:
                compound.addString(e.name, e.text);
                break;
            case gnr::Attributable::PT_FLOAT:
                compound.addDouble(e.name, e.number);
                break;
            case gnr::Attributable::PT_BOOL:
                compound.addBool(e.name, e.flag);
                break;
            case gnr::Attributable::PT_INT:
                compound.addInt32(e.name, e.integer);
                break;
            case gnr::Attributable::PT_STRING_ARRAY:
                compound.addStringArray(e.name, e.texts);
                break;
            case gnr::Attributable::PT_FLOAT_ARRAY:
                compound.addDoubleArray(e.name, e.numbers);
                break;
            case gnr::Attributable::PT_BOOL_ARRAY:
                compound.addBoolArray(e.name, std::span<const bool>(e.flags.get(), e.flagCount));
                break;
            case gnr::Attributable::PT_INT_ARRAY:
                compound.addInt32Array(e.name, e.integers);
                break;
            default:
                break;
            }
        });
    }
}

// Selects and shortens keys by the same rules as the PreparedProperties constructor, and the two
// must stay in step to give the same properties. Here the map is read again at each call.
void writeAttributeMapProperties(abcw::Compound& compound, const gnr::AttributeMap& map, const std::wstring& prefix,
                                 int mode) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    for (std::size_t i = 0; i < count; ++i) {
        std::wstring_view shortened = keys[i];
        if (!prefix.empty()) {
            const bool prefixed = shortened.starts_with(prefix);
            if (prefixed == (mode == 1))
                continue;
            if (prefixed)
                shortened.remove_prefix(prefix.size());
        }
        const std::string name = legalizePropertyName(shortened);
        // The map is read inside the lambda as well, so a throwing getter and a failing write take
        // the same path.
        writeProperty(name, [&] { writeValue(compound, map, keys[i], name); });
    }
}

void writeInitialShapeProperties(abcw::Compound& compound, const gnr::InitialShape& initialShape) {
    const gnr::AttributeMap* attributes = initialShape.getAttributeMap();
    // Created even when the shape has no attribute map, so the compound is present but empty in
    // that case.
    abcw::Compound& object = compound.addCompound("qnObjectAttributes");
    if (attributes != nullptr) {
        writeAttributeMapProperties(object, *attributes, META_DATA_PREFIX, 0);
        // Written only for a string; a missing ID or one of another type leaves the property out.
        if (attributes->getType(OBJECT_ID_KEY.c_str()) == gnr::Attributable::PT_STRING)
            writeProperty("qnOID",
                          [&] { object.addString("qnOID", utf8(attributes->getString(OBJECT_ID_KEY.c_str()))); });
    }
    abcw::Compound& rule = compound.addCompound("qnRuleAttributes");
    writeProperty("qnRandomSeed", [&] { rule.addInt32("qnRandomSeed", initialShape.getRandomSeed()); });
    writeProperty("qnRuleFile", [&] { rule.addString("qnRuleFile", utf8(initialShape.getRuleFile())); });
    writeProperty("qnStartRule", [&] { rule.addString("qnStartRule", utf8(initialShape.getStartRule())); });
    if (attributes != nullptr)
        writeAttributeMapProperties(rule, *attributes, L"/", 1);
}

// A null pointer creates no compound at all, while an object without reports gives an empty
// "reports" compound.
void writeReportProperties(abcw::Compound& compound, const std::shared_ptr<gnrx::Reports>& reports) {
    if (!reports)
        return;
    abcw::Compound& out = compound.addCompound("reports");
    // A null value is written as an empty string, since empty text is no list.
    for (const auto& [key, value] : reports->strings) {
        const std::string name = legalizePropertyName(keyText(key));
        writeProperty(name, [&] { writeStringReport(out, name, value ? *value : std::wstring()); });
    }
    for (const auto& [key, value] : reports->floats) {
        const std::string name = legalizePropertyName(keyText(key));
        writeProperty(name, [&] { out.addDouble(name, value); });
    }
    for (const auto& [key, value] : reports->bools) {
        const std::string name = legalizePropertyName(keyText(key));
        writeProperty(name, [&] { out.addBool(name, value); });
    }
}

// Element i of each array belongs to reports[i], so null objects and objects lacking a name must
// still fill their place. With three objects where the second is null and "area" is 2 and 5 in the
// others, the array is 2, 0, 5. The arrays go directly into the given compound.
void writeMergedReportProperties(abcw::Compound& compound, const std::vector<std::shared_ptr<gnrx::Reports>>& reports) {
    const std::size_t n = reports.size();
    for (const std::wstring& key : namesOf(reports, &gnrx::Reports::floats)) {
        std::vector<double> values(n, 0.0);
        for (std::size_t i = 0; i < n; ++i)
            if (const auto* r = findReport(reports[i], &gnrx::Reports::floats, key))
                values[i] = r->second;
        const std::string name = legalizePropertyName(key);
        writeProperty(name, [&] { compound.addDoubleArray(name, values); });
    }
    for (const std::wstring& key : namesOf(reports, &gnrx::Reports::bools)) {
        // The trailing parentheses set the elements to false; without them, places with no report
        // would hold indeterminate values.
        std::unique_ptr<bool[]> values(new bool[n]());
        for (std::size_t i = 0; i < n; ++i)
            if (const auto* r = findReport(reports[i], &gnrx::Reports::bools, key))
                values[i] = r->second;
        const std::string name = legalizePropertyName(key);
        writeProperty(name, [&] { compound.addBoolArray(name, std::span<const bool>(values.get(), n)); });
    }
    for (const std::wstring& key : namesOf(reports, &gnrx::Reports::strings)) {
        // Missing reports and null values both stay empty strings. Text ending in ";" is not split
        // here, as an element is already one object's value.
        std::vector<std::string> values(n);
        for (std::size_t i = 0; i < n; ++i)
            if (const auto* r = findReport(reports[i], &gnrx::Reports::strings, key); r != nullptr && r->second)
                values[i] = utf8(*r->second);
        const std::string name = legalizePropertyName(key);
        writeProperty(name, [&] { compound.addStringArray(name, values); });
    }
}

} // namespace alembic
