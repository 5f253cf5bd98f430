#pragma once

#include "util/base/UTF16.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class JsonWriter;

namespace gnrx {
class Reports;
}

namespace i3s {

class AttributeSerializer;
class Writer;

// The feature attributes of one layer: attribute definitions from report names, per-node
// storages of the features' reports, value statistics, and the attribute parts of the layer,
// node and feature data documents with the per-node attribute buffers.
class AttributeManager {
public:
    // Primitive types of reports (gnr::Attributable::PrimitiveType).
    static constexpr std::int32_t TYPE_STRING = 1;
    static constexpr std::int32_t TYPE_FLOAT = 2;
    static constexpr std::int32_t TYPE_BOOL = 3;

    struct AttributeStatistics {
        std::int32_t type = 0;
        std::int32_t trueCount = 0;
        std::int32_t falseCount = 0;
        std::map<double, std::int32_t> floatCounts;
        std::map<std::wstring, std::int32_t, util::UTF16Less> stringCounts;
        std::int32_t total = 0; // features passed to createAttributeStorage, repeats included
    };

    struct AttributeInfo {
        std::int32_t id = 0; // 1-based; 0 is the object-id field
        std::int32_t type = 0;
        AttributeStatistics statistics;
    };

    // One node's features with their reports, in creation and merge order; ids are unique.
    class AttributeStorage {
    public:
        struct Entry {
            std::uint64_t featureId;
            std::shared_ptr<gnrx::Reports> reports; // may be null
        };

        virtual ~AttributeStorage();
        // Appends the other's entries whose ids this storage lacks, in the other's order.
        virtual void merge(const AttributeStorage& other) = 0;
        // Removes the entry of the id, if any, keeping the order of the others.
        virtual void remove(std::uint64_t featureId) = 0;
        // Removes the entries of the ids, keeping the order of the others.
        virtual void removeAll(const std::unordered_set<std::uint64_t>& featureIds);
        virtual std::shared_ptr<AttributeStorage> clone() const = 0;
        virtual const std::vector<Entry>& getEntries() const = 0;

        std::set<std::uint64_t> getFeatureIds() const;

    protected:
        AttributeStorage() = default;
        AttributeStorage(const AttributeStorage&) = default;
        AttributeStorage& operator=(const AttributeStorage&) = default;
    };

    using ReportTypes = std::map<std::wstring, std::int32_t, util::UTF16Less>;

    AttributeManager();
    AttributeManager(const AttributeManager&) = delete;
    AttributeManager& operator=(const AttributeManager&) = delete;
    virtual ~AttributeManager();

    // Defines the names not yet known, ids in order of first appearance. A name known with
    // another type raises "Cannot have two attributes of same name and different type."; the
    // names defined before it in the same call stay.
    void addAttributes(const ReportTypes& reportTypes);
    // reports[i] belongs to ids[i]. Counts the values of ids not seen before; every total grows
    // by the number of ids.
    std::shared_ptr<AttributeStorage> createAttributeStorage(const std::vector<std::shared_ptr<gnrx::Reports>>& reports,
                                                             const std::vector<std::uint64_t>& ids);

    // The "attributes" member of one feature object.
    void writeFeatureAttributes(const AttributeStorage& storage, std::uint64_t featureId, JsonWriter& json) const;
    // Entries of the layer document's arrays; nothing without attribute definitions.
    void writeFields(JsonWriter& json) const;
    void writeAttributeStorageInfo(JsonWriter& json) const;
    void writeFieldInfos(JsonWriter& json) const;
    std::string getPopupTitleField() const;
    // Also writes one statistics document per attribute under `layerFolder` (ends with "/").
    void writeStatisticsInfo(JsonWriter& json, Writer& writer, const std::wstring& layerFolder) const;
    // The node's attribute buffers under `nodeFolder` (ends with "/") and one reference object
    // per buffer into the open "attributeData" array.
    void writeNodeAttributes(const AttributeStorage& storage, JsonWriter& json, Writer& writer,
                             const std::wstring& nodeFolder) const;

    const std::map<std::wstring, AttributeInfo, util::UTF16Less>& getAttributes() const { return mAttributes; }

private:
    const AttributeSerializer* serializerFor(std::int32_t type) const;

    std::set<std::uint64_t> mSeenFeatureIds;
    std::map<std::wstring, AttributeInfo, util::UTF16Less> mAttributes;
    std::vector<std::unique_ptr<AttributeSerializer>> mSerializers;
    std::unique_ptr<AttributeSerializer> mOidSerializer;
};

class AttributeStorageImpl final : public AttributeManager::AttributeStorage {
public:
    AttributeStorageImpl() = default;
    explicit AttributeStorageImpl(std::vector<Entry> entries) : mEntries(std::move(entries)) {}

    void merge(const AttributeStorage& other) override;
    void remove(std::uint64_t featureId) override;
    void removeAll(const std::unordered_set<std::uint64_t>& featureIds) override;
    std::shared_ptr<AttributeStorage> clone() const override;
    const std::vector<Entry>& getEntries() const override { return mEntries; }

private:
    std::vector<Entry> mEntries;
};

} // namespace i3s
