#pragma once

#include "gnr/Export.h"
#include "gnrx/Content.h"

namespace gnrx {

// A compiled rule file as content: what the compiled-rule decoder produces and the data
// backend caches.
class GNR_API SRB : public Content {
public:
    ~SRB() override;

protected:
    SRB();
};

} // namespace gnrx
