#pragma once

#include "gnr/Export.h"
#include "gnrx/Content.h"

namespace gnrx {

// The content object of a compiled rule file: what the compiled-rule decoder produces and the
// cache keeps. The loaded rule file inside is the runtime's own business.
class GNR_API SRB : public Content {
public:
    // A new content object holding an empty rule file; the caller owns it.
    static SRB* create();

    ~SRB() override;

protected:
    SRB() = default;
};

} // namespace gnrx
