#include "common/OptionTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string_view>

namespace common {

namespace {

struct SharedRow {
    std::wstring_view key;
    SharedOptionTexts texts;
};

constexpr SharedRow SHARED_ROWS[] = {
#define GNR_SHARED_OPTION(Name, key, label, description, fixedDefault)                                              \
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

void setDefaultOptions(gnr::AttributeMapBuilder& options, std::span<const OptionRow> rows) {
    for (const OptionRow& row : rows) {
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
