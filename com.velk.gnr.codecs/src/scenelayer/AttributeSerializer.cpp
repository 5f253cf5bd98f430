/*
 * Encodes attribute values by type and describes the encoding in JSON. AttributeManager picks a
 * serializer by type, calls serialize for a node's buffer and the write methods for the layer and
 * statistics documents. Bytes and description must agree, so a layout change in serialize needs
 * the matching change in writeStorageInfo. Row i of a buffer stands for report i, which is why a
 * missing value is written as a placeholder rather than left out. writeStorageInfo and writeDomain
 * add members to an object the caller has open, while writeStatistics writes a complete object.
 */
#include "scenelayer/AttributeSerializer.h"

#include "scenelayer/FloatAnalyzer.h"

#include "common/JsonWriter.h"
#include "gnrx/Reports.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace i3s {

namespace {

static_assert(std::endian::native == std::endian::little, "attribute buffers are written in memory order");

// Copying bytes allows any target offset. The width written is that of T, so callers cast their
// counts to uint32_t first.
template <class T> void put(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// The first report of the list named `name`, or null.
template <class List> const typename List::value_type* find(const List& list, const std::wstring& name) {
    for (const auto& r : list)
        if (r.first != nullptr && *r.first == name)
            return &r;
    return nullptr;
}

// Leaves the header array open so that the caller can add further properties; the caller must
// close it.
void writeCountHeader(JsonWriter& json) {
    json.String("header").StartArray();
    json.StartObject().String("property").String("count").String("valueType").String("UInt32").EndObject();
}

void writeValues(JsonWriter& json, const char* key, const char* valueType) {
    json.String(key).StartObject().String("valueType").String(valueType).String("valuesPerElement").Uint(1).EndObject();
}

void writeSingleValueInfo(JsonWriter& json, const char* valueType) {
    writeCountHeader(json);
    json.EndArray();
    json.String("ordering").StartArray().String("attributeValues").EndArray();
    writeValues(json, "attributeValues", valueType);
}

} // namespace

AttributeSerializer::~AttributeSerializer() = default;

// Two reports give 12 bytes: the count 2, then one Int32 per report. A null report and one that
// lacks the name both get code 0.
std::vector<std::uint8_t> BoolToDomainSerializer::serialize(const std::wstring& name,
                                                            const std::vector<const gnrx::Reports*>& reports) const {
    std::vector<std::uint8_t> out(4 + 4 * reports.size());
    put(out.data(), static_cast<std::uint32_t>(reports.size()));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        std::int32_t code = 0;
        if (reports[i] != nullptr)
            if (const auto* r = find(reports[i]->bools, name))
                code = r->second ? 1 : -1;
        put(out.data() + 4 + 4 * i, code);
    }
    return out;
}

void BoolToDomainSerializer::writeStorageInfo(JsonWriter& json) const {
    writeSingleValueInfo(json, "Int32");
}

void BoolToDomainSerializer::writeStatistics(JsonWriter& json, const Statistics& s) const {
    // What the total holds beyond true and false counts as unknown: total 5 with 2 true and 1
    // false leaves 2. The sorted pairs are then (2, 1), (2, 0), (1, -1), the higher code winning
    // the tie.
    const std::int32_t unknown = s.total - s.trueCount - s.falseCount;
    // (count, code), listed by count, then code, both descending.
    std::pair<std::int32_t, std::int32_t> values[] = {{s.trueCount, 1}, {s.falseCount, -1}, {unknown, 0}};
    std::sort(std::begin(values), std::end(values), [](const auto& a, const auto& b) { return a > b; });
    json.StartObject().String("stats").StartObject();
    json.String("totalValuesCount").Int(s.total);
    json.String("mostFrequentValues").StartArray();
    for (const auto& [count, code] : values)
        json.StartObject().String("value").Int(code).String("count").Int(count).EndObject();
    json.EndArray();
    json.String("histogram").StartObject();
    json.String("minimum").Int(-1).String("maximum").Int(1);
    // The counts follow the codes from minimum to maximum: -1, 0, 1.
    json.String("counts").StartArray().Int(s.falseCount).Int(unknown).Int(s.trueCount).EndArray();
    json.EndObject();
    json.EndObject().EndObject();
}

void BoolToDomainSerializer::writeDomain(JsonWriter& json, const std::string& fieldName) const {
    json.String("domain").StartObject();
    json.String("type").String("codedValue");
    json.String("name").String(fieldName.data(), static_cast<std::uint32_t>(fieldName.size()));
    json.String("fieldType").String(getFieldType());
    json.String("codedValues").StartArray();
    // These codes have to stay in step with the ones serialize writes.
    static constexpr std::pair<const char*, std::int32_t> CODES[] = {{"Disabled", -1}, {"Unknown", 0}, {"Enabled", 1}};
    for (const auto& [label, code] : CODES)
        json.StartObject().String("name").String(label).String("code").Int(code).EndObject();
    json.EndArray().EndObject();
}

std::vector<std::uint8_t> DoubleSerializer::serialize(const std::wstring& name,
                                                      const std::vector<const gnrx::Reports*>& reports) const {
    // Four zero bytes after the count make the doubles start at a multiple of 8: 3 reports need 32
    // bytes, with values at offsets 8, 16 and 24.
    std::vector<std::uint8_t> out(8 + 8 * reports.size());
    put(out.data(), static_cast<std::uint32_t>(reports.size()));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        double value = std::numeric_limits<double>::quiet_NaN();
        if (reports[i] != nullptr)
            if (const auto* r = find(reports[i]->floats, name))
                value = r->second;
        put(out.data() + 8 + 8 * i, value);
    }
    return out;
}

void DoubleSerializer::writeStorageInfo(JsonWriter& json) const {
    writeSingleValueInfo(json, "Float64");
}

// The analyzer receives the value counts alone, so features without a value don't enter these
// statistics. It writes its members into the stats object opened here.
void DoubleSerializer::writeStatistics(JsonWriter& json, const Statistics& s) const {
    const FloatAnalyzer analyzer(s.floatCounts);
    json.StartObject().String("stats").StartObject();
    analyzer.write(json);
    json.EndObject().EndObject();
}

// Converts the texts in a first pass, since the buffer size and the second header field depend on
// their UTF-8 lengths, then fills the buffer. For "ab" and a missing value the byte counts are 3
// and 1 and the total is 4; the text starts at offset 16 and the buffer has 20 bytes.
std::vector<std::uint8_t> StringSerializer::serialize(const std::wstring& name,
                                                      const std::vector<const gnrx::Reports*>& reports) const {
    const std::size_t n = reports.size();
    std::vector<std::string> texts(n);
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (reports[i] != nullptr)
            if (const auto* r = find(reports[i]->strings, name); r != nullptr && r->second != nullptr)
                texts[i] = util::toUTF8FromUTF16(*r->second);
        // The terminating zero is counted, so a missing value still occupies one byte.
        total += texts[i].size() + 1;
    }
    std::vector<std::uint8_t> out(8 + 4 * n + total);
    put(out.data(), static_cast<std::uint32_t>(n));
    put(out.data() + 4, static_cast<std::uint32_t>(total));
    std::uint8_t* bytes = out.data() + 8 + 4 * n;
    for (std::size_t i = 0; i < n; ++i) {
        put(out.data() + 8 + 4 * i, static_cast<std::uint32_t>(texts[i].size() + 1));
        std::memcpy(bytes, texts[i].data(), texts[i].size());
        bytes += texts[i].size() + 1; // the zero is the vector's
    }
    return out;
}

// Unlike the other types, strings need a second header field and a list of byte counts ahead of
// the values, in the order serialize writes them.
void StringSerializer::writeStorageInfo(JsonWriter& json) const {
    writeCountHeader(json);
    json.StartObject()
        .String("property")
        .String("attributeValuesByteCount")
        .String("valueType")
        .String("UInt32")
        .EndObject();
    json.EndArray();
    json.String("ordering").StartArray().String("attributeByteCounts").String("attributeValues").EndArray();
    writeValues(json, "attributeByteCounts", "UInt32");
    json.String("attributeValues").StartObject();
    json.String("valueType").String("String").String("encoding").String("UTF-8").String("valuesPerElement").Uint(1);
    json.EndObject();
}

void StringSerializer::writeStatistics(JsonWriter& json, const Statistics& s) const {
    // Sums the counted strings instead of using s.total, so features without a value are left out.
    // The 64-bit sum has room for many 32-bit counts.
    std::int64_t total = 0;
    std::vector<std::pair<std::int32_t, const std::wstring*>> values;
    values.reserve(s.stringCounts.size());
    for (const auto& [text, count] : s.stringCounts) {
        total += count;
        values.emplace_back(count, &text);
    }
    // Count descending, then text descending in code-unit order.
    const util::UTF16Less less;
    // The pair's own comparison would settle ties by address, so the texts are compared
    // explicitly: a and b twice each and c five times come out as c, b, a.
    std::sort(values.begin(), values.end(), [&less](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return less(*b.second, *a.second);
    });
    json.StartObject().String("stats").StartObject();
    json.String("totalValuesCount").Int64(total);
    json.String("mostFrequentValues").StartArray();
    // The list is cut after sorting, so the least frequent values drop out, while the total above
    // still includes them.
    const std::size_t n = std::min(values.size(), FloatAnalyzer::MAX_FREQUENT_VALUES);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string text = util::toUTF8FromUTF16(*values[i].second);
        json.StartObject().String("value").String(text.data(), static_cast<std::uint32_t>(text.size()));
        json.String("count").Int(values[i].first).EndObject();
    }
    json.EndArray();
    json.EndObject().EndObject();
}

std::vector<std::uint8_t> UInt32Serializer::serialize(const std::wstring&,
                                                      const std::vector<const gnrx::Reports*>&) const {
    throw std::runtime_error(
        "UInt32Serializer is not intended for regular serialization use but only for OID serialization.");
}

// Describes the buffer that AttributeManager::writeNodeAttributes fills itself: a 4-byte count,
// then UInt32 ids without padding.
void UInt32Serializer::writeStorageInfo(JsonWriter& json) const {
    writeCountHeader(json);
    json.EndArray();
    json.String("ordering").StartArray().String("ObjectIds").EndArray();
    writeValues(json, "objectIds", "UInt32");
}

} // namespace i3s
