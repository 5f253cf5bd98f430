#pragma once

#include "cache/TransientBlob.h"

#include <memory>
#include <string>
#include <utility>

namespace core {

// The transient blob that holds decoded content and the warnings its decoding produced. The
// cache deletes the entry when it flushes it; the content lives on with whoever shares it.
template <typename T> class TypedTransientCacheEntry final : public TransientBlob {
public:
    TypedTransientCacheEntry(std::shared_ptr<T> content, std::wstring warnings)
        : mContent(std::move(content)), mWarnings(std::move(warnings)) {}
    ~TypedTransientCacheEntry() override = default;

    // The number of owners of the content; 0 for an empty pointer.
    virtual long getContentUseCount() const { return mContent.use_count(); }

    const std::shared_ptr<T>& getContent() const { return mContent; }
    const std::wstring& getWarnings() const { return mWarnings; }

    // The entry behind a blob pointer of a cache, or null when the blob is of another kind.
    static const TypedTransientCacheEntry* fromBlob(void* blob) {
        return blob == nullptr ? nullptr : dynamic_cast<const TypedTransientCacheEntry*>(TransientBlob::fromBlob(blob));
    }

private:
    std::shared_ptr<T> mContent;
    std::wstring mWarnings;
};

} // namespace core
