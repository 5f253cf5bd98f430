#pragma once

#include "gnr/SimpleOutputCallbacks.h"

#include <cstdint>
#include <string>

namespace gnr {
class AttributeMap;
}

namespace common {

// Scoped owner of one texture output entity: opens it as the encoder's "existingFiles" option
// asks and closes it on destruction. With "SKIP" and an existing entity it stays unopened.
class TextureOutputHandle {
public:
    TextureOutputHandle(gnr::SimpleOutputCallbacks* callbacks, const std::wstring& encoderId,
                        const std::wstring& entityName, const gnr::AttributeMap* options);
    TextureOutputHandle(const TextureOutputHandle&) = delete;
    TextureOutputHandle& operator=(const TextureOutputHandle&) = delete;
    ~TextureOutputHandle();

    bool isOpened() const { return mOpened; }
    // std::runtime_error "Cannot get handle of invalid entity." when not opened.
    std::uint64_t getHandle() const;

private:
    gnr::SimpleOutputCallbacks* mCallbacks;
    std::uint64_t mHandle = 0;
    bool mOpened = false;
};

} // namespace common
