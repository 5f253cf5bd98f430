#include "common/OptionTable.h"

#include "gnrx/GNRUtils.h"
#include "gnrx/LogFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <type_traits>

namespace common {

namespace {

struct SharedRow {
    std::wstring_view key;
    SharedOptionTexts texts;
};

constexpr SharedRow SHARED_ROWS[] = {
#define GNR_SHARED_OPTION(Name, key, label, description, fixedDefault)                                                 \
    {GNR_OPTION_KEY_TEXT(key), {GNR_OPTION_TEXT_OR_NULL(label), GNR_OPTION_TEXT_OR_NULL(description)}},
#include "common/SharedOptions.def"
#undef GNR_SHARED_OPTION
};

template <class T> const T& defaultOf(const OptionRow& row) {
    return std::get<T>(row.defaultValue);
}

double clamped(const OptionRange& range, double value) {
    return range.bounded ? std::clamp(value, range.minimum, range.maximum) : value;
}

} // namespace

SharedOptionTexts findSharedOptionTexts(const std::wstring& key) {
    const auto found = std::find_if(std::begin(SHARED_ROWS), std::end(SHARED_ROWS),
                                    [&](const SharedRow& row) { return row.key == key; });
    return found == std::end(SHARED_ROWS) ? SharedOptionTexts{} : found->texts;
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, bool& value) {
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_BOOL)
        value = defaultOf<bool>(row);
    else
        value = options->getBool(row.key.c_str());
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, int& value) {
    if (row.type == OptionType::ENUM) {
        const gnrx::StringEnum& enumeration = row.enumeration();
        const int fallback = enumeration.getIdByValue(defaultOf<std::wstring>(row));
        value = fallback;
        if (options == nullptr)
            return;
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const wchar_t* text = options->getString(row.key.c_str(), &status);
        if (status != gnr::STATUS_OK || text == nullptr)
            return;
        const int id = enumeration.getIdByValue(text);
        value = id < 0 ? fallback : id;
        return;
    }
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_INT) {
        value = defaultOf<int>(row);
        return;
    }
    value = options->getInt(row.key.c_str());
    if (row.range.bounded)
        value = std::clamp(value, static_cast<int>(row.range.minimum), static_cast<int>(row.range.maximum));
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, double& value) {
    value = defaultOf<double>(row);
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_FLOAT)
        return;
    const double given = options->getFloat(row.key.c_str());
    // A NaN would pass std::clamp unchanged: a bounded row reads it as absent.
    if (!row.range.bounded || std::isfinite(given))
        value = clamped(row.range, given);
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::wstring& value) {
    const wchar_t* text = nullptr;
    if (options != nullptr && options->getType(row.key.c_str()) == gnr::Attributable::PT_STRING)
        text = options->getString(row.key.c_str());
    if (text != nullptr)
        value = text;
    else
        value = defaultOf<std::wstring>(row);
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, Point3& value) {
    value = defaultOf<Point3>(row);
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_FLOAT_ARRAY)
        return;
    std::size_t count = 0;
    const double* values = options->getFloatArray(row.key.c_str(), &count);
    if (count == value.size() && values != nullptr)
        std::copy(values, values + count, value.begin());
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, Size2& value) {
    value = defaultOf<Size2>(row);
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_INT_ARRAY)
        return;
    std::size_t count = 0;
    const std::int32_t* values = options->getIntArray(row.key.c_str(), &count);
    if (count == value.size() && values != nullptr)
        std::copy(values, values + count, value.begin());
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::vector<bool>& value) {
    value = defaultOf<std::vector<bool>>(row);
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_BOOL_ARRAY)
        return;
    std::size_t count = 0;
    const bool* values = options->getBoolArray(row.key.c_str(), &count);
    if (values != nullptr)
        value.assign(values, values + count);
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::vector<int>& value) {
    value = defaultOf<std::vector<int>>(row);
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_INT_ARRAY)
        return;
    std::size_t count = 0;
    const std::int32_t* values = options->getIntArray(row.key.c_str(), &count);
    if (values != nullptr)
        value.assign(values, values + count);
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::vector<double>& value) {
    value = defaultOf<std::vector<double>>(row);
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_FLOAT_ARRAY)
        return;
    std::size_t count = 0;
    const double* values = options->getFloatArray(row.key.c_str(), &count);
    if (values != nullptr)
        value.assign(values, values + count);
}

void readOption(const gnr::AttributeMap* options, const OptionRow& row, std::vector<std::wstring>& value) {
    value = defaultOf<std::vector<std::wstring>>(row);
    if (options == nullptr || options->getType(row.key.c_str()) != gnr::Attributable::PT_STRING_ARRAY)
        return;
    std::size_t count = 0;
    const wchar_t* const* values = options->getStringArray(row.key.c_str(), &count);
    if (values == nullptr)
        return;
    value.clear();
    for (std::size_t i = 0; i < count; ++i)
        value.emplace_back(values[i] != nullptr ? values[i] : L"");
}

namespace {

void setDefaultOption(gnr::AttributeMapBuilder& options, const OptionRow& row) {
    {
        const wchar_t* key = row.key.c_str();
        switch (row.type) {
        case OptionType::BOOL:
            options.setBool(key, defaultOf<bool>(row));
            break;
        case OptionType::INT:
            options.setInt(key, defaultOf<int>(row));
            break;
        case OptionType::FLOAT:
            options.setFloat(key, defaultOf<double>(row));
            break;
        case OptionType::STRING:
        case OptionType::ENUM:
            options.setString(key, defaultOf<std::wstring>(row).c_str());
            break;
        case OptionType::POINT3: {
            const Point3& point = defaultOf<Point3>(row);
            options.setFloatArray(key, point.data(), point.size());
            break;
        }
        case OptionType::SIZE2: {
            const Size2& size = defaultOf<Size2>(row);
            options.setIntArray(key, size.data(), size.size());
            break;
        }
        case OptionType::BOOL_ARRAY: {
            const std::vector<bool>& flags = defaultOf<std::vector<bool>>(row);
            const std::unique_ptr<bool[]> values(new bool[flags.size() + 1]);
            std::copy(flags.begin(), flags.end(), values.get());
            options.setBoolArray(key, flags.empty() ? nullptr : values.get(), flags.size());
            break;
        }
        case OptionType::INT_ARRAY: {
            const std::vector<int>& numbers = defaultOf<std::vector<int>>(row);
            options.setIntArray(key, numbers.empty() ? nullptr : numbers.data(), numbers.size());
            break;
        }
        case OptionType::FLOAT_ARRAY: {
            const std::vector<double>& numbers = defaultOf<std::vector<double>>(row);
            options.setFloatArray(key, numbers.empty() ? nullptr : numbers.data(), numbers.size());
            break;
        }
        case OptionType::STRING_ARRAY: {
            const std::vector<std::wstring>& texts = defaultOf<std::vector<std::wstring>>(row);
            std::vector<const wchar_t*> values;
            for (const std::wstring& text : texts)
                values.push_back(text.c_str());
            options.setStringArray(key, values.empty() ? nullptr : values.data(), values.size());
            break;
        }
        }
    }
}

gnr::Attributable::PrimitiveType primitiveTypeOf(OptionType type) {
    switch (type) {
    case OptionType::BOOL:
        return gnr::Attributable::PT_BOOL;
    case OptionType::INT:
        return gnr::Attributable::PT_INT;
    case OptionType::FLOAT:
        return gnr::Attributable::PT_FLOAT;
    case OptionType::STRING:
    case OptionType::ENUM:
        return gnr::Attributable::PT_STRING;
    case OptionType::POINT3:
    case OptionType::FLOAT_ARRAY:
        return gnr::Attributable::PT_FLOAT_ARRAY;
    case OptionType::SIZE2:
    case OptionType::INT_ARRAY:
        return gnr::Attributable::PT_INT_ARRAY;
    case OptionType::BOOL_ARRAY:
        return gnr::Attributable::PT_BOOL_ARRAY;
    case OptionType::STRING_ARRAY:
        return gnr::Attributable::PT_STRING_ARRAY;
    }
    return gnr::Attributable::PT_UNDEFINED;
}

const char* typeName(gnr::Attributable::PrimitiveType type) {
    switch (type) {
    case gnr::Attributable::PT_STRING:
        return "string";
    case gnr::Attributable::PT_FLOAT:
        return "float";
    case gnr::Attributable::PT_BOOL:
        return "bool";
    case gnr::Attributable::PT_INT:
        return "int";
    case gnr::Attributable::PT_STRING_ARRAY:
        return "string array";
    case gnr::Attributable::PT_FLOAT_ARRAY:
        return "float array";
    case gnr::Attributable::PT_BOOL_ARRAY:
        return "bool array";
    case gnr::Attributable::PT_INT_ARRAY:
        return "int array";
    default:
        return "unknown";
    }
}

template <class T> void appendList(std::wostringstream& text, const T* values, std::size_t count) {
    text << L'[';
    for (std::size_t i = 0; values != nullptr && i < count; ++i) {
        if (i > 0)
            text << L", ";
        if constexpr (std::is_same_v<T, const wchar_t*>)
            text << (values[i] != nullptr ? values[i] : L"");
        else if constexpr (std::is_same_v<T, bool>)
            text << (values[i] ? L"true" : L"false");
        else
            text << values[i];
    }
    text << L']';
}

// The value under the key as text, for a log line.
std::wstring describeValue(const gnr::AttributeMap& options, const wchar_t* key) {
    std::wostringstream text;
    text.precision(17);
    std::size_t count = 0;
    switch (options.getType(key)) {
    case gnr::Attributable::PT_STRING: {
        const wchar_t* value = options.getString(key);
        text << (value != nullptr ? value : L"");
        break;
    }
    case gnr::Attributable::PT_FLOAT:
        text << options.getFloat(key);
        break;
    case gnr::Attributable::PT_BOOL:
        text << (options.getBool(key) ? L"true" : L"false");
        break;
    case gnr::Attributable::PT_INT:
        text << options.getInt(key);
        break;
    case gnr::Attributable::PT_STRING_ARRAY: {
        const wchar_t* const* values = options.getStringArray(key, &count);
        appendList(text, values, count);
        break;
    }
    case gnr::Attributable::PT_FLOAT_ARRAY: {
        const double* values = options.getFloatArray(key, &count);
        appendList(text, values, count);
        break;
    }
    case gnr::Attributable::PT_BOOL_ARRAY: {
        const bool* values = options.getBoolArray(key, &count);
        appendList(text, values, count);
        break;
    }
    case gnr::Attributable::PT_INT_ARRAY: {
        const std::int32_t* values = options.getIntArray(key, &count);
        appendList(text, values, count);
        break;
    }
    default:
        break;
    }
    return text.str();
}

struct OptionTables {
    std::mutex mutex;
    std::map<std::wstring, std::span<const OptionRow>> tables;
};

OptionTables& optionTables() {
    static OptionTables tables;
    return tables;
}

} // namespace

void registerOptionTable(const std::wstring& encoderId, std::span<const OptionRow> rows) {
    OptionTables& tables = optionTables();
    const std::lock_guard<std::mutex> lock(tables.mutex);
    tables.tables[encoderId] = rows;
}

std::span<const OptionRow> findOptionTable(const std::wstring& encoderId) {
    OptionTables& tables = optionTables();
    const std::lock_guard<std::mutex> lock(tables.mutex);
    const auto found = tables.tables.find(encoderId);
    return found == tables.tables.end() ? std::span<const OptionRow>() : found->second;
}

bool checkOptionValues(const std::wstring& encoderId, const gnr::AttributeMap* options, std::span<const OptionRow> rows,
                       gnr::AttributeMapBuilder* builder) {
    if (options == nullptr)
        return false;
    bool found = false;
    for (const OptionRow& row : rows) {
        const wchar_t* key = row.key.c_str();
        const gnr::Attributable::PrimitiveType given = options->getType(key);
        if (given == gnr::Attributable::PT_UNDEFINED)
            continue;
        const gnr::Attributable::PrimitiveType expected = primitiveTypeOf(row.type);
        if (given != expected) {
            gnrx::LogFormatter(gnr::LOG_WARNING,
                               L"%1%: option '%2%' has the %3% value '%4%', not of type %5%; its default is used.") %
                encoderId % row.key % typeName(given) % describeValue(*options, key) % typeName(expected);
        } else if (row.type == OptionType::ENUM) {
            const wchar_t* text = options->getString(key);
            const gnrx::StringEnum& enumeration = row.enumeration();
            if (text == nullptr || enumeration.getIdByValue(text) >= 0)
                continue;
            gnrx::LogFormatter(
                gnr::LOG_WARNING,
                L"%1%: option '%2%' has the value '%3%', which is none of its values; its default '%4%' is used.") %
                encoderId % row.key % text % defaultOf<std::wstring>(row);
        } else {
            continue;
        }
        found = true;
        if (builder != nullptr) {
            // The builder refuses a value of another type under a key: merged in, it replaces.
            const gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> replacement(gnr::AttributeMapBuilder::create());
            setDefaultOption(*replacement, row);
            const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> value(replacement->createAttributeMap());
            builder->updateFromAttributeMap(value.get(), true);
        }
    }
    return found;
}

void setDefaultOptions(gnr::AttributeMapBuilder& options, std::span<const OptionRow> rows) {
    for (const OptionRow& row : rows)
        setDefaultOption(options, row);
}

void annotateOptions(gnrx::EncodeOptionsAnnotator& annotator, std::span<const OptionRow> rows) {
    for (const OptionRow& row : rows) {
        const SharedOptionTexts shared = findSharedOptionTexts(row.key);
        const wchar_t* label = row.label != nullptr ? row.label : shared.label;
        const wchar_t* description = row.description != nullptr ? row.description : shared.description;
        gnrx::EncodeOptionsAnnotator::OptionAnnotator option = annotator.option(row.key);
        if (label != nullptr)
            option.setLabel(label);
        if (description != nullptr)
            option.setDescription(description);
        option.setOrder(row.order).setGroup(getGroupEnum().getValueById(row.group), static_cast<double>(row.group));
        if (row.enumeration != nullptr)
            option.setEnumerants(row.enumeration());
        if (row.range.bounded)
            option.setRange(row.range.minimum, row.range.maximum);
        if ((row.flags & opt::POINT2D) != 0)
            option.flagAsPoint2D();
        if ((row.flags & opt::POINT3D) != 0)
            option.flagAsPoint3D();
        if ((row.flags & opt::HIDDEN) != 0)
            option.flagAsHidden();
        if (const bool* flag = std::get_if<bool>(&row.layerDefault))
            annotator.flagAsPerLayer(row.key, *flag);
        else if (const int* number = std::get_if<int>(&row.layerDefault))
            annotator.flagAsPerLayer(row.key, *number);
        else if (const double* real = std::get_if<double>(&row.layerDefault))
            annotator.flagAsPerLayer(row.key, *real);
        else if (const std::wstring* text = std::get_if<std::wstring>(&row.layerDefault))
            annotator.flagAsPerLayer(row.key, text->c_str());
    }
}

} // namespace common
