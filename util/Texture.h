#pragma once

#include "util/Datablock.h"

#include <memory>
#include <string>

namespace util {

// The geometry library's image: a name, a valid flag, a header block holding one TextureHeader
// and a pixel block. Immutable after construction; shared read-only between threads.
class Texture {
public:
    virtual std::shared_ptr<const Datablock> getData() const = 0;
    virtual ~Texture() = default;

    const std::wstring& getName() const { return mName; }
    bool isValid() const { return mValid; }
    const std::shared_ptr<const Datablock>& getHeader() const { return mHeader; }

protected:
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::wstring mName;
    bool mValid = false;
    std::shared_ptr<const Datablock> mHeader;
};

} // namespace util
