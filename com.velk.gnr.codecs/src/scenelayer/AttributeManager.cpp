/*
 * Turns report names and values into layer attributes: numbered definitions, value statistics,
 * JSON descriptions and binary buffers per node. addAttributes has to run before
 * createAttributeStorage, because values whose name has no definition yet are left out of the
 * statistics. The resulting storages can be merged, trimmed or cloned before they go to the node
 * and feature writers, while the layer writers read the shared definition map. A definition's type
 * selects the serializer that supplies field type, buffer layout and statistics. Object ids stand
 * outside that map and have a serializer of their own.
 */
#include "scenelayer/AttributeManager.h"

#include "scenelayer/AttributeSerializer.h"
#include "scenelayer/Writer.h"

#include "common/JsonWriter.h"
#include "gnrx/Reports.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace i3s {

namespace {

void writeText(JsonWriter& json, const std::string& text) {
    json.String(text.data(), static_cast<std::uint32_t>(text.size()));
}

void writeWide(JsonWriter& json, const std::wstring& text) {
    writeText(json, util::toUTF8FromUTF16(text));
}

// Builds the key that ties a definition to its files: id 3 gives f_3, and f_0 stands for the
// object ids. Storage info, statistics and node buffers must use the same key for one attribute,
// or they can't be matched.
std::string keyOf(std::int32_t id) {
    return "f_" + std::to_string(id);
}

// Writes one buffer to its file and appends the object that refers to it. For key f_3 the file is
// attributes/f_3/0.bin below the node folder, while the reference reads ./attributes/f_3/0,
// without the extension.
void writeBuffer(JsonWriter& json, Writer& writer, const std::wstring& nodeFolder, const std::string& key,
                 const std::vector<std::uint8_t>& buffer) {
    const std::wstring wideKey(key.begin(), key.end());
    writer.writeBinaryPlain(nodeFolder + L"attributes/" + wideKey + L"/0.bin", buffer.data(), buffer.size(), true);
    const std::string href = "./attributes/" + key + "/0";
    json.StartObject().String("href");
    writeText(json, href);
    json.EndObject();
}

} // namespace

AttributeManager::AttributeStorage::~AttributeStorage() = default;

std::set<std::uint64_t> AttributeManager::AttributeStorage::getFeatureIds() const {
    std::set<std::uint64_t> ids;
    for (const Entry& e : getEntries())
        ids.insert(e.featureId);
    return ids;
}

// The result of insert serves as both test and update, so an id that occurs twice in the other
// storage is appended once, with its first entry. Merging a storage with itself appends nothing,
// so the vector doesn't change while it is being read.
void AttributeStorageImpl::merge(const AttributeStorage& other) {
    std::unordered_set<std::uint64_t> present;
    present.reserve(mEntries.size());
    for (const Entry& e : mEntries)
        present.insert(e.featureId);
    for (const Entry& e : other.getEntries())
        if (present.insert(e.featureId).second)
            mEntries.push_back(e);
}

void AttributeStorageImpl::remove(std::uint64_t featureId) {
    const auto it = std::find_if(mEntries.begin(), mEntries.end(),
                                 [featureId](const Entry& e) { return e.featureId == featureId; });
    if (it != mEntries.end())
        mEntries.erase(it);
}

void AttributeManager::AttributeStorage::removeAll(const std::unordered_set<std::uint64_t>& featureIds) {
    for (const std::uint64_t id : featureIds)
        remove(id);
}

// Filters the vector in one pass with a hash lookup per entry, where the base version searches and
// shifts once per id.
void AttributeStorageImpl::removeAll(const std::unordered_set<std::uint64_t>& featureIds) {
    std::erase_if(mEntries, [&featureIds](const Entry& e) { return featureIds.count(e.featureId) != 0; });
}

// Copies the entry list but shares the reports behind it. Merging into the clone or removing from
// it leaves this storage as it was, whereas a change to a report object shows in both.
std::shared_ptr<AttributeManager::AttributeStorage> AttributeStorageImpl::clone() const {
    return std::make_shared<AttributeStorageImpl>(mEntries);
}

// The three serializers accept different types, so their order doesn't affect serializerFor. The
// object-id serializer accepts no type and is kept out of that search.
AttributeManager::AttributeManager() {
    mSerializers.push_back(std::make_unique<BoolToDomainSerializer>());
    mSerializers.push_back(std::make_unique<DoubleSerializer>());
    mSerializers.push_back(std::make_unique<StringSerializer>());
    mOidSerializer = std::make_unique<UInt32Serializer>();
}

// Defined here because the header only forward-declares AttributeSerializer, and destroying the
// unique_ptr members needs the complete type.
AttributeManager::~AttributeManager() = default;

// Returns null for a type that no serializer accepts. addAttributes stores whatever type number it
// is given, so callers have to check the result.
const AttributeSerializer* AttributeManager::serializerFor(std::int32_t type) const {
    for (const auto& s : mSerializers)
        if (s->accepts(type))
            return s.get();
    return nullptr;
}

void AttributeManager::addAttributes(const ReportTypes& reportTypes) {
    for (const auto& [name, type] : reportTypes) {
        const auto it = mAttributes.find(name);
        if (it == mAttributes.end()) {
            AttributeInfo info;
            // With two definitions present the next one gets id 3. Nothing erases definitions, so
            // size plus one is an unused id.
            info.id = static_cast<std::int32_t>(mAttributes.size() + 1);
            info.type = type;
            info.statistics.type = type;
            mAttributes.emplace(name, std::move(info));
        } else if (it->second.type != type) {
            throw std::runtime_error("Cannot have two attributes of same name and different type.");
        }
    }
}

std::shared_ptr<AttributeManager::AttributeStorage>
AttributeManager::createAttributeStorage(const std::vector<std::shared_ptr<gnrx::Reports>>& reports,
                                         const std::vector<std::uint64_t>& ids) {
    // Surplus elements of the longer list are ignored: 5 reports with 3 ids give 3 entries.
    const std::size_t n = std::min(reports.size(), ids.size());
    std::vector<AttributeStorage::Entry> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Ids are remembered across calls, so a feature passed for several nodes has its values
        // counted once. An id counts as seen even if its report is null.
        const bool isNew = mSeenFeatureIds.insert(ids[i]).second;
        if (isNew && reports[i] != nullptr) {
            const gnrx::Reports& r = *reports[i];
            for (const auto& [name, value] : r.bools)
                if (name != nullptr)
                    if (auto it = mAttributes.find(*name); it != mAttributes.end())
                        ++(value ? it->second.statistics.trueCount : it->second.statistics.falseCount);
            for (const auto& [name, value] : r.floats)
                if (name != nullptr)
                    if (auto it = mAttributes.find(*name); it != mAttributes.end())
                        ++it->second.statistics.floatCounts[value];
            for (const auto& [name, value] : r.strings)
                if (name != nullptr && value != nullptr)
                    if (auto it = mAttributes.find(*name); it != mAttributes.end())
                        ++it->second.statistics.stringCounts[*value];
        }
        entries.push_back({ids[i], reports[i]});
    }
    // Raises the total of attributes that none of these features report, too. The bool statistics
    // depend on this, since they derive the number of unknown values from the total.
    for (auto& [name, info] : mAttributes)
        info.statistics.total += static_cast<std::int32_t>(n);
    return std::make_shared<AttributeStorageImpl>(std::move(entries));
}

// Writes the reports as stored: bools, then floats, then strings, with a null name or string as
// empty text. A feature without an entry or with null reports gets an empty array; without
// definitions the member is left out altogether.
void AttributeManager::writeFeatureAttributes(const AttributeStorage& storage, std::uint64_t featureId,
                                              JsonWriter& json) const {
    if (mAttributes.empty())
        return;
    json.String("attributes").StartArray();
    const auto& entries = storage.getEntries();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [featureId](const AttributeStorage::Entry& e) { return e.featureId == featureId; });
    if (it != entries.end() && it->reports != nullptr) {
        const gnrx::Reports& r = *it->reports;
        static const std::wstring EMPTY;
        for (const auto& [name, value] : r.bools) {
            json.StartObject().String("name");
            writeWide(json, name != nullptr ? *name : EMPTY);
            json.String("value").Bool(value).EndObject();
        }
        for (const auto& [name, value] : r.floats) {
            json.StartObject().String("name");
            writeWide(json, name != nullptr ? *name : EMPTY);
            json.String("value").Double(value).EndObject();
        }
        for (const auto& [name, value] : r.strings) {
            json.StartObject().String("name");
            writeWide(json, name != nullptr ? *name : EMPTY);
            json.String("value");
            writeWide(json, value != nullptr ? *value : EMPTY);
            json.EndObject();
        }
    }
    json.EndArray();
}

// The object-id field comes first, as it isn't in mAttributes. The rest follow in name order, not
// id order, because the map is sorted by name.
void AttributeManager::writeFields(JsonWriter& json) const {
    if (mAttributes.empty())
        return;
    json.StartObject();
    json.String("name").String("OID").String("type").String(mOidSerializer->getFieldType());
    json.String("alias").String("OBJECTID");
    json.EndObject();
    for (const auto& [name, info] : mAttributes) {
        const AttributeSerializer* s = serializerFor(info.type);
        if (s == nullptr)
            continue;
        const std::string utf8 = util::toUTF8FromUTF16(name);
        json.StartObject();
        json.String("name");
        writeText(json, utf8);
        json.String("type").String(s->getFieldType());
        json.String("alias");
        writeText(json, utf8);
        s->writeDomain(json, utf8);
        json.EndObject();
    }
}

// Has to describe the keys and layouts that writeNodeAttributes produces. Both take them from
// keyOf and the serializer of the type, which keeps them in step.
void AttributeManager::writeAttributeStorageInfo(JsonWriter& json) const {
    if (mAttributes.empty())
        return;
    json.StartObject().String("name").String("OID").String("key");
    writeText(json, keyOf(0));
    mOidSerializer->writeStorageInfo(json);
    json.EndObject();
    for (const auto& [name, info] : mAttributes) {
        const AttributeSerializer* s = serializerFor(info.type);
        if (s == nullptr)
            continue;
        json.StartObject().String("name");
        writeWide(json, name);
        json.String("key");
        writeText(json, keyOf(info.id));
        s->writeStorageInfo(json);
        json.EndObject();
    }
}

void AttributeManager::writeFieldInfos(JsonWriter& json) const {
    if (mAttributes.empty())
        return;
    json.StartObject().String("fieldName").String("OID").String("label").String("OBJECTID");
    json.String("visible").Bool(false).EndObject();
    for (const auto& [name, info] : mAttributes) {
        const std::string utf8 = util::toUTF8FromUTF16(name);
        json.StartObject().String("fieldName");
        writeText(json, utf8);
        json.String("label");
        writeText(json, utf8);
        json.String("visible").Bool(true).EndObject();
    }
}

// Finds a title that doesn't clash with a float or bool attribute. If "name" and "name_1" are both
// numeric, the result is "name_2". A string attribute called "name" is no obstacle, so "name"
// itself is returned.
std::string AttributeManager::getPopupTitleField() const {
    std::set<std::wstring, util::UTF16Less> numeric;
    for (const auto& [name, info] : mAttributes)
        if (info.type == TYPE_FLOAT || info.type == TYPE_BOOL)
            numeric.insert(name);
    const std::wstring base = L"name";
    std::wstring title = base;
    for (std::uint64_t i = 1; numeric.count(title) != 0; ++i)
        title = base + L"_" + std::to_wstring(i);
    return util::toUTF8FromUTF16(title);
}

void AttributeManager::writeStatisticsInfo(JsonWriter& json, Writer& writer, const std::wstring& layerFolder) const {
    for (const auto& [name, info] : mAttributes) {
        const AttributeSerializer* s = serializerFor(info.type);
        if (s == nullptr)
            continue;
        const std::string key = keyOf(info.id);
        json.StartObject().String("key");
        writeText(json, key);
        json.String("name");
        writeWide(json, name);
        json.String("href");
        writeText(json, "./statistics/" + key + "/0");
        json.EndObject();

        // The statistics go into a document of their own, while json receives just the reference.
        // Id 3 gives the file statistics/f_3/0.json and the reference ./statistics/f_3/0.
        JsonWriter document;
        s->writeStatistics(document, info.statistics);
        const std::wstring wideKey(key.begin(), key.end());
        writer.writeTextPlain(layerFolder + L"statistics/" + wideKey + L"/0.json",
                              std::string(document.getString(), document.getSize()));
    }
}

void AttributeManager::writeNodeAttributes(const AttributeStorage& storage, JsonWriter& json, Writer& writer,
                                           const std::wstring& nodeFolder) const {
    if (mAttributes.empty())
        return;
    const auto& entries = storage.getEntries();
    // A 4-byte count followed by 4 bytes per entry: 3 entries take 16 bytes, and the third id sits
    // at offset 12. Values here are 32 bits wide, so the low half of the feature id is written.
    std::vector<std::uint8_t> oids(4 + 4 * entries.size());
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::memcpy(oids.data(), &count, 4);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto low = static_cast<std::uint32_t>(entries[i].featureId);
        std::memcpy(oids.data() + 4 + 4 * i, &low, 4);
    }
    writeBuffer(json, writer, nodeFolder, keyOf(0), oids);
    oids = {};

    // Raw pointers are enough, because the storage keeps the reports alive during the call. Null
    // reports stay in the list; dropping them would shift later rows against the object-id buffer.
    std::vector<const gnrx::Reports*> reports;
    reports.reserve(entries.size());
    for (const auto& e : entries)
        reports.push_back(e.reports.get());
    for (const auto& [name, info] : mAttributes) {
        const AttributeSerializer* s = serializerFor(info.type);
        if (s == nullptr)
            continue;
        writeBuffer(json, writer, nodeFolder, keyOf(info.id), s->serialize(name, reports));
    }
}

} // namespace i3s
