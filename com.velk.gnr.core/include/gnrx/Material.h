#pragma once

#include "gnr/Export.h"
#include "gnrx/Content.h"

namespace gnrx {

// A material as decoders and encoders see it: an immutable, shareable set of values addressed by
// the keys of its shader, with its textures.
class GNR_API Material : public ComparableContent {
public:
    ~Material() override;

protected:
    Material();
};

} // namespace gnrx
