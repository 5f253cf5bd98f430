#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/ResolveMap.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace core {

// The runtime's initial shape. The builder fills it; afterwards only the cached key changes.
class InitialShapeImpl final : public gnrx::InitialShape {
public:
    InitialShapeImpl();
    // A copy with a deep copy of the geometry and of an owned attribute map; borrowed pointers
    // and the cached key are copied as they are.
    explicit InitialShapeImpl(const InitialShapeImpl& other);
    InitialShapeImpl& operator=(const InitialShapeImpl&) = delete;
    ~InitialShapeImpl() override;

    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status = nullptr) const override;

    const wchar_t* getRuleFile() const override { return mRuleFile.c_str(); }
    const wchar_t* getStartRule() const override { return mStartRule.c_str(); }
    const wchar_t* getName() const override { return mName.c_str(); }
    int32_t getRandomSeed() const override { return mRandomSeed; }
    const gnr::AttributeMap* getAttributeMap() const override;
    const gnrx::ResolveMap* getResolveMap() const override;
    const wchar_t* getKey() const override;

    std::shared_ptr<gnrx::Geometry> getGeometry() const override { return mGeometry; }
    const std::wstring& getWarnings() const override { return mWarnings; }

    // The resolve map as the caller gave it.
    const gnr::ResolveMap* getGivenResolveMap() const { return mResolveMap; }
    const std::wstring& name() const { return mName; }

    // Builder side.
    void setGeometry(std::shared_ptr<gnrx::Geometry> geometry, const std::wstring& warnings);
    void setAttributes(const std::wstring& ruleFile, const std::wstring& startRule, std::int32_t randomSeed,
                       const std::wstring& name, const gnr::AttributeMap* attributes,
                       const gnr::ResolveMap* resolveMap);
    // Takes over the map and clears the borrowed one.
    void setOwnedAttributes(const gnr::AttributeMap* attributes);

private:
    struct MapDeleter {
        void operator()(const gnr::AttributeMap* map) const {
            if (map != nullptr)
                map->destroy();
        }
    };

    std::shared_ptr<gnrx::Geometry> mGeometry;
    std::wstring mWarnings;
    std::wstring mRuleFile;
    std::wstring mStartRule;
    std::int32_t mRandomSeed = 0;
    std::wstring mName;
    const gnr::ResolveMap* mResolveMap = nullptr;
    const gnr::AttributeMap* mAttributes = nullptr;
    std::unique_ptr<const gnr::AttributeMap, MapDeleter> mOwnedAttributes;
    // Process-wide, never reused: part of the key of a shape without "/cache/key".
    const std::uint64_t mSerial;
    mutable std::mutex mKeyLock;
    mutable std::wstring mKey;
};

} // namespace core
