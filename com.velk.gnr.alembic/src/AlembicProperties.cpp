#include "AlembicProperties.h"

#include "AlembicNamePreparator.h"

#include "gnrx/LogFormatter.h"
#include "util/base/StringConversion.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <span>
#include <unordered_map>

namespace alembic {

namespace {

const std::wstring META_DATA_PREFIX = L"/enc/metaData/";
const std::wstring OBJECT_ID_KEY = L"/enc/objectID";

std::string utf8(const std::wstring& text) {
    return util::toUTF8FromUTF16(text);
}
std::string utf8(const wchar_t* text) {
    return text != nullptr ? util::toUTF8FromUTF16(text) : std::string();
}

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
    default:
        break;
    }
}

// The elements of a ";"-list value, or false when the value is no list.
bool splitList(const std::wstring& value, std::vector<std::wstring>& elements) {
    if (value.size() < 2 || value.back() != L';')
        return false;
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
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr != begin;
}

void writeStringReport(abcw::Compound& compound, const std::string& name, const std::wstring& value) {
    std::vector<std::wstring> elements;
    if (!splitList(value, elements)) {
        compound.addString(name, utf8(value));
        return;
    }
    bool bools = true;
    for (const std::wstring& e : elements)
        bools = bools && (e == L"true" || e == L"false");
    if (bools) {
        std::unique_ptr<bool[]> values(new bool[elements.size()]);
        for (std::size_t i = 0; i < elements.size(); ++i)
            values[i] = elements[i] == L"true";
        compound.addBoolArray(name, std::span<const bool>(values.get(), elements.size()));
        return;
    }
    std::vector<double> doubles(elements.size());
    bool numbers = true;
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
    static const std::wstring empty;
    return key ? *key : empty;
}

// The names of one kind of report over all report objects, in the order they first appear.
template <class Report>
std::vector<std::wstring> namesOf(const std::vector<std::shared_ptr<gnrx::Reports>>& reports,
                                  std::vector<Report> gnrx::Reports::*list) {
    std::vector<std::wstring> names;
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
    for (const Report& report : (*reports).*list)
        if (keyText(report.first) == name)
            return &report;
    return nullptr;
}

} // namespace

std::string legalizePropertyName(const std::wstring& name) {
    std::wstring legal = name;
    for (wchar_t& c : legal)
        if (!isNameCharacter(c))
            c = L'_';
    return utf8(legal);
}

void writeProperty(const std::string& name, const std::function<void()>& write) {
    try {
        write();
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "catched exception while writing property %s: %s (prop will be ignored)") %
            name % e.what();
    }
}

void writeAttributeMapProperties(abcw::Compound& compound, const gnr::AttributeMap& map, const std::wstring& prefix,
                                 int mode) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring key = keys[i];
        std::wstring shortened = key;
        if (!prefix.empty()) {
            const bool prefixed = key.compare(0, prefix.size(), prefix) == 0;
            if (prefixed == (mode == 1))
                continue;
            if (prefixed)
                shortened = key.substr(prefix.size());
        }
        const std::string name = legalizePropertyName(shortened);
        writeProperty(name, [&] { writeValue(compound, map, keys[i], name); });
    }
}

void writeInitialShapeProperties(abcw::Compound& compound, const gnr::InitialShape& initialShape) {
    const gnr::AttributeMap* attributes = initialShape.getAttributeMap();
    abcw::Compound& object = compound.addCompound("qnObjectAttributes");
    if (attributes != nullptr) {
        writeAttributeMapProperties(object, *attributes, META_DATA_PREFIX, 0);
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

void writeReportProperties(abcw::Compound& compound, const std::shared_ptr<gnrx::Reports>& reports) {
    if (!reports)
        return;
    abcw::Compound& out = compound.addCompound("reports");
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
        std::unique_ptr<bool[]> values(new bool[n]());
        for (std::size_t i = 0; i < n; ++i)
            if (const auto* r = findReport(reports[i], &gnrx::Reports::bools, key))
                values[i] = r->second;
        const std::string name = legalizePropertyName(key);
        writeProperty(name, [&] { compound.addBoolArray(name, std::span<const bool>(values.get(), n)); });
    }
    for (const std::wstring& key : namesOf(reports, &gnrx::Reports::strings)) {
        std::vector<std::string> values(n);
        for (std::size_t i = 0; i < n; ++i)
            if (const auto* r = findReport(reports[i], &gnrx::Reports::strings, key); r != nullptr && r->second)
                values[i] = utf8(*r->second);
        const std::string name = legalizePropertyName(key);
        writeProperty(name, [&] { compound.addStringArray(name, values); });
    }
}

} // namespace alembic
