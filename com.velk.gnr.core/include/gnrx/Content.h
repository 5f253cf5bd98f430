#pragma once

#include "gnr/Export.h"

namespace gnrx {

// Base of every decoded content object (geometry, compiled rule file, string, table). Decoders
// hand content out and caches keep it through shared pointers of this type.
class GNR_API Content {
public:
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;
    virtual ~Content();

protected:
    Content() = default;
};

} // namespace gnrx
