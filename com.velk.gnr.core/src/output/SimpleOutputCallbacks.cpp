/*
 * Supplies the out-of-line destructors of three callback classes and a default logStats that
 * ignores its arguments and returns STATUS_OK, so its caller sees success although nothing is
 * recorded.
 */
#include "gnr/SimpleOutputCallbacks.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnr/MemoryOutputCallbacks.h"

namespace gnr {

SimpleOutputCallbacks::~SimpleOutputCallbacks() = default;
FileOutputCallbacks::~FileOutputCallbacks() = default;
MemoryOutputCallbacks::~MemoryOutputCallbacks() = default;

Status SimpleOutputCallbacks::logStats(std::uint64_t /*handle*/, const std::uint64_t* /*isIndices*/,
                                       size_t /*isIndexCount*/, ContentType /*contentType*/,
                                       const AttributeMap* /*stats*/) {
    return STATUS_OK;
}

} // namespace gnr
