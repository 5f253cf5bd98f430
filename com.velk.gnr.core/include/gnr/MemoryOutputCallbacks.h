#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnr/Object.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/Status.h"

#include <cstddef>
#include <cstdint>

namespace gnr {

// Output callbacks that keep every block as a growable byte buffer, read back by index in the
// order the blocks were opened. Closing a block keeps it (it can still be read and written);
// opening a name twice makes two blocks; text blocks get no byte-order mark.
//
// The accessors answer null or 0 for an index not below getNumBlocks. Returned pointers stay
// valid until destroy(), except that writing to a block may move its bytes.
class GNR_API MemoryOutputCallbacks : public SimpleOutputCallbacks, public Object {
public:
    // A non-empty `generateErrorLog` opens that block at once: it becomes block 0.
    static MemoryOutputCallbacks* create(StringEncoding encoding = SE_NATIVE, const wchar_t* generateErrorLog = nullptr,
                                         Status* status = nullptr);

    virtual size_t getNumBlocks() const = 0;
    // The block's bytes, null when it is empty; `size` receives the byte count.
    virtual const std::uint8_t* getBlock(size_t index, size_t* size) const = 0;
    virtual const wchar_t* getBlockEncoderId(size_t index) const = 0;
    virtual ContentType getBlockContentType(size_t index) const = 0;
    // The values given to the last close (possibly none), null while the block was never closed.
    virtual const std::uint64_t* getBlockCloseValues(size_t index) const = 0;
    virtual size_t getBlockCloseValueCount(size_t index) const = 0;
    virtual const wchar_t* getBlockName(size_t index) const = 0;

protected:
    MemoryOutputCallbacks() = default;
    MemoryOutputCallbacks(const MemoryOutputCallbacks&) = default;
    MemoryOutputCallbacks& operator=(const MemoryOutputCallbacks&) = default;
    ~MemoryOutputCallbacks() override;
};

} // namespace gnr
