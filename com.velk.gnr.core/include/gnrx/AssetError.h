#pragma once

#include "gnrx/URI.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gnrx {

// One failure or warning of an asset (or of a rule file or an initial shape): made once, never
// changed, shared. The URI is never null: an empty URI stands for a key that named nothing.
class AssetError {
public:
    enum Level : std::int32_t { LEVEL_ERROR = 0, LEVEL_WARNING = 1 };

    AssetError(std::int32_t level, std::wstring key, URIPtr uri, std::wstring message)
        : mLevel(level), mKey(std::move(key)), mURI(uri ? std::move(uri) : URI::create()),
          mMessage(std::move(message)) {}

    std::int32_t getLevel() const { return mLevel; }
    const std::wstring& getKey() const { return mKey; }
    const URIPtr& getURI() const { return mURI; }
    const std::wstring& getMessage() const { return mMessage; }

private:
    const std::int32_t mLevel;
    const std::wstring mKey;
    const URIPtr mURI;
    const std::wstring mMessage;
};

using AssetErrorPtr = std::shared_ptr<const AssetError>;

} // namespace gnrx
