#pragma once

#include "util/Datablock.h"
#include "util/TextureHeader.h"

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
    // The whole header record, its digest included (a texture that computes the digest on demand
    // does so on the first call).
    const std::shared_ptr<const Datablock>& getHeader() const {
        completeHeader();
        return mHeader;
    }
    // The header's fields for readers of its size, format and metadata: the digest may still be
    // zeros. The default record when the texture carries none (or a short one).
    virtual TextureHeader getHeaderFields() const;

protected:
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Called before the header block is handed out.
    virtual void completeHeader() const {}

    std::wstring mName;
    bool mValid = false;
    std::shared_ptr<const Datablock> mHeader;
};

} // namespace util
