#pragma once

#include "gnrx/Attributable.h"
#include "gnrx/AttributableSetter.h"
#include "gnrx/URI.h"

#include "util/Texture.h"
#include "util/TextureHeader.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace detail {

// The attribute side of one texture: its URI, its core texture and the metadata read from the
// core texture's header, derived strings and arrays cached on first request. Read-only: every
// setter throws gnrx::StatusException 25.
class TexturePayload final : public gnrx::Attributable, public gnrx::AttributableSetter {
public:
    TexturePayload(std::shared_ptr<gnrx::URI> uri, std::shared_ptr<const util::Texture> texture);
    ~TexturePayload() override;

    const std::vector<std::wstring>& getKeys() const override;
    bool hasKey(const std::wstring& key) const override;
    // std::domain_error for a key that is not a metadata key.
    gnr::Attributable::PrimitiveType getType(const std::wstring& key) const override;
    bool getBool(const std::wstring& key) const override;
    std::int32_t getInt(const std::wstring& key) const override;
    double getFloat(const std::wstring& key) const override;
    const std::wstring& getString(const std::wstring& key) const override;
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const override;
    const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const override;
    const std::vector<double>& getFloatArray(const std::wstring& key) const override;
    const std::vector<std::wstring>& getStringArray(const std::wstring& key) const override;
    // "/core/MD5Hash": the 16 digest bytes inside the header.
    void* getBlindData(const std::wstring& key) const override;

    void setBool(const std::wstring& key, bool value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    void setBlindData(const std::wstring& key, void* value) override;

    // The header's fields (the digest may be zeros); the default record when the core texture
    // carries none (or a short one).
    util::TextureHeader header() const;

    const std::shared_ptr<gnrx::URI>& uri() const { return mURI; }
    const std::shared_ptr<const util::Texture>& coreTexture() const { return mTexture; }
    const std::wstring& name() const { return mName; }

private:
    const std::shared_ptr<gnrx::URI> mURI;
    const std::shared_ptr<const util::Texture> mTexture;
    const std::wstring mName;
    mutable std::mutex mMutex; // guards the caches below
    mutable std::set<const std::wstring*> mFilledStrings;
    mutable std::wstring mFormat;
    mutable std::wstring mUnit;
    mutable std::wstring mProjectionRef;
    mutable std::vector<double> mOffset;
    mutable std::vector<double> mScale;
    mutable std::vector<double> mNoDataValue;
    mutable std::vector<double> mGeoTransform;
};

} // namespace detail
